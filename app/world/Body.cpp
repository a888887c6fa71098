#include "app/world/Body.h"

#include "app/world/World.h"

#include <algorithm>
#include <cmath>

namespace px {

void Body::step(double dt, double w, const World& world) {
    switch (support.kind) {
    case Support::Kind::platform: {
        auto win = world.window(support.windowID);
        auto plat = world.platforms.find(support.windowID);
        if (!win || plat == world.platforms.end()) {
            loseSupport();
            return;
        }
        // ride along when the window moves sideways
        if (supportFrame && *supportFrame != win->frame)
            pos.x += win->frame.minX() - supportFrame->minX();
        supportFrame = win->frame;
        pos.y = plat->second.y;
        const auto& segments = plat->second.segments;
        bool onTop = std::any_of(segments.begin(), segments.end(),
                                 [this](const XRange& r) { return r.contains(pos.x); });
        // carried past the end of the top, or a window in front now covers the spot
        if (!onTop)
            loseSupport();
        return;
    }
    case Support::Kind::floor:
        // follows the floor: up onto a Dock that grew under it, down when the Dock goes
        pos.y = world.floorY(pos.x, pos.y + 10);
        return;
    case Support::Kind::held:
        return;
    case Support::Kind::wall:
    case Support::Kind::slide:
    case Support::Kind::hang:
        loseSupport();
        return;
    case Support::Kind::air:
        fall(dt, w, world);
        return;
    }
}

void Body::loseSupport() {
    support = Support::air();
    vel = {};
    supportFrame.reset();
    // falling off a window is never a hard landing
    bounced = true;
}

void Body::fall(double dt, double w, const World& world) {
    const Point old = pos;
    vel.dy -= gravity * dt;
    pos.x += vel.dx * dt;
    pos.y += vel.dy * dt;

    // The outer sides of the screens are walls; a neighbouring screen lets the item pass.
    const Rect f = world.screenFor(pos).frame;
    if (pos.x < f.minX() + w && !world.screen(Point{pos.x - w, pos.y})) {
        pos.x = f.minX() + w;
        vel.dx = wallRebound * std::fabs(vel.dx);
    } else if (pos.x > f.maxX() - w && !world.screen(Point{pos.x + w, pos.y})) {
        pos.x = f.maxX() - w;
        vel.dx = -wallRebound * std::fabs(vel.dx);
    }

    // The Dock is a solid block: an item flying into its side is pushed back out. One coming
    // down from above is left to the landing below.
    if (world.dock) {
        const Rect& d = world.dock->rect;
        bool inside =
            d.maxY() - 1 > pos.y && pos.y + w > d.minY() && pos.x + w > d.minX() && pos.x - w < d.maxX();
        if (inside && old.y < d.maxY() - 1) {
            if (old.x + w <= d.minX() + 1) {
                pos.x = d.minX() - w;
                vel.dx = -wallRebound * std::fabs(vel.dx);
            } else if (old.x - w >= d.maxX() - 1) {
                pos.x = d.maxX() + w;
                vel.dx = wallRebound * std::fabs(vel.dx);
            } else {
                switch (world.dock->edge) {
                case DockEdge::bottom:
                    pos.y = d.maxY();
                    vel.dy = std::max(vel.dy, 0.0);
                    break;
                case DockEdge::left:
                    pos.x = d.maxX() + w;
                    vel.dx = wallRebound * std::fabs(vel.dx);
                    break;
                case DockEdge::right:
                    pos.x = d.minX() - w;
                    vel.dx = -wallRebound * std::fabs(vel.dx);
                    break;
                }
            }
        }
    }

    if (vel.dy > 0)
        return;
    auto hit = world.landing(pos.x, old.y, pos.y);
    if (!hit)
        return;
    pos.y = hit->y;
    if (vel.dy < -bounceSpeed && !bounced) {
        bounced = true;
        vel.dx *= bounceKeepX;
        vel.dy *= -bounceKeepY;
        pos.y = hit->y + bounceLift;
        return;
    }
    vel = {};
    support = hit->support;
    supportFrame.reset();
    if (support.kind == Support::Kind::platform) {
        if (auto win = world.window(support.windowID))
            supportFrame = win->frame;
    }
}

bool Body::bringOnScreen(double w, const World& world) {
    if (support.kind != Support::Kind::floor)
        return false;
    // a point just above the floor at both ends of the body, a point inside them
    const double y = pos.y + 1;
    const double inside = std::min(1.0, w);
    if (world.screen(Point{pos.x - w + inside, y}) && world.screen(Point{pos.x + w - inside, y}))
        return false;
    const Screen scr = world.screenFor({pos.x, y});
    pos.x = world.freeFloorX(pos.x, w, scr);
    pos.y = world.floorY(pos.x, scr.frame.maxY());
    vel = {};
    supportFrame.reset();
    return true;
}

} // namespace px
