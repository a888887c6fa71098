#pragma once

namespace px {

// The test runs' reach into the program's windows: the timed script's shots of the panel and of
// the account tab, opening the panel, the photo and the pets' introduction.
namespace TestShotApp {

void install();

} // namespace TestShotApp

} // namespace px
