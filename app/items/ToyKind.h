#pragma once

namespace px {

// The toys on the desktop.
enum class ToyKind { box, yarn, cup, ball };

} // namespace px
