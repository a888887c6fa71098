#pragma once

namespace px {

// Scrolling a page never changes a value: a slider, combo box or spin box takes the mouse wheel
// only once the user has clicked or tabbed into it. Until then the wheel scrolls the page around
// it (the nearest scroll area), as if the control were not there. Scroll bars keep the wheel.
namespace WheelGuard {

// Installs the guard on the application once; later calls do nothing. Needs the application
// object.
void install();

} // namespace WheelGuard

} // namespace px
