#pragma once

namespace px {

class Intro;
struct AppParts;

// The pets' introduction in the program: built on the desktop's services at its first start,
// with Qt painting the speech bubbles.
namespace IntroApp {

// The launch sequence starts the introduction on the first run (or with "PX_INTRO").
void install(AppParts& parts);
// Starts it (the launch sequence, the end of onboarding).
void start();
Intro& shared();

} // namespace IntroApp

} // namespace px
