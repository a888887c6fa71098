#pragma once

namespace px {

// The side of a window a climbing pet holds on to: `left` means the pet is at the window's left
// side, the window to its right.
enum class WallSide { left, right };

} // namespace px
