#pragma once
#include "app/world/Support.h"
#include "kit/core/Geometry.h"

#include <optional>

namespace px {

class World;

// An item's body: it falls when dropped or thrown, bounces once on a hard landing, rests on the
// floor, the Dock or a window top and rides along when that window moves.
struct Body {
    static constexpr double gravity = 2600;
    static constexpr double wallRebound = 0.4;
    static constexpr double bounceSpeed = 500;
    static constexpr double bounceKeepX = 0.45;
    static constexpr double bounceKeepY = 0.25;
    static constexpr double bounceLift = 0.5;

    // the bottom centre, in world coordinates
    Point pos;
    // points per second, y up
    Vec vel;
    Support support = Support::air();
    // the frame of the window under the item as last seen; only on a platform
    std::optional<Rect> supportFrame;
    // the one bounce is used up
    bool bounced = false;

    // Moves the body by one frame of `dt` seconds; `halfWidth` is half the item's width.
    void step(double dt, double halfWidth, const World& world);

    // After the screens changed: a body on the floor that no screen holds any more (or only in
    // part, with no screen beyond) is put on the floor of the nearest screen, onto it and beside a
    // Dock there. True when it was moved.
    bool bringOnScreen(double halfWidth, const World& world);

    friend bool operator==(const Body&, const Body&) = default;

  private:
    void loseSupport();
    void fall(double dt, double w, const World& world);
};

} // namespace px
