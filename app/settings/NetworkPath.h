#pragma once

namespace px {

// Whether this computer has a network path it can use: an interface that is up and running. The
// loopback interface counts only for a service on this computer.
namespace NetworkPath {

bool usable(bool loopbackCounts);

} // namespace NetworkPath

} // namespace px
