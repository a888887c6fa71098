#pragma once
#include "app/world/WallSide.h"

#include <cstdint>

namespace px {

// What a pet or an item stands on. Items use only platform, floor, air and held.
struct Support {
    enum class Kind { platform, wall, slide, hang, floor, air, held };

    Kind kind = Kind::air;
    // The window for platform, wall, slide and hang; 0 otherwise.
    std::uint32_t windowID = 0;
    // Only for wall.
    WallSide side = WallSide::left;

    static Support platform(std::uint32_t id) { return {Kind::platform, id}; }
    static Support wall(std::uint32_t id, WallSide side) { return {Kind::wall, id, side}; }
    static Support slide(std::uint32_t id) { return {Kind::slide, id}; }
    static Support hang(std::uint32_t id) { return {Kind::hang, id}; }
    static Support floor() { return {Kind::floor}; }
    static Support air() { return {Kind::air}; }
    static Support held() { return {Kind::held}; }

    // Standing on something: a window's top or the floor.
    bool onGround() const { return kind == Kind::platform || kind == Kind::floor; }

    bool hasWindow() const {
        return kind == Kind::platform || kind == Kind::wall || kind == Kind::slide || kind == Kind::hang;
    }

    // Same case with equal payloads; the side counts only for wall.
    friend bool operator==(const Support& a, const Support& b) {
        if (a.kind != b.kind)
            return false;
        if (a.hasWindow() && a.windowID != b.windowID)
            return false;
        return a.kind != Kind::wall || a.side == b.side;
    }
};

} // namespace px
