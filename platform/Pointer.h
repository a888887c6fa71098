#pragma once
#include "kit/core/Geometry.h"

#include <cstdint>

namespace px {

// Where the mouse pointer is and which of its buttons are held.
struct PointerState {
    // Bits of `buttons`.
    static constexpr std::uint32_t left = 1u << 0;
    static constexpr std::uint32_t right = 1u << 1;
    static constexpr std::uint32_t middle = 1u << 2;

    Point location; // world coordinates
    std::uint32_t buttons = 0;

    bool leftDown() const { return buttons & left; }
    friend bool operator==(const PointerState&, const PointerState&) = default;
};

// The global mouse pointer, asked for on demand (once a frame at most: each call asks the window
// system). Main thread only.
class Pointer {
  public:
    virtual ~Pointer() = default;
    virtual PointerState state() = 0;
    // The next state() will do with the state as of now: the window system may be asked already,
    // so that the answer is there when it is wanted (a frame loop asks at the end of a frame for
    // the next one). Does nothing where asking costs no wait.
    virtual void askAhead() {}

    Point location() { return state().location; }
    bool leftButtonDown() { return state().leftDown(); }
};

} // namespace px
