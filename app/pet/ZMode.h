#pragma once
#include <cstdint>
#include <string>

namespace px {

// Where a pet's window sits in the window order: in front of everything (the usual state), or
// among the other applications' windows, directly above the window it stands on (so that a window
// in front hides it) or directly below the window it hides behind.
struct ZMode {
    enum class Kind { behind, on, front };

    Kind kind = Kind::front;
    // The window of behind and on; 0 for front.
    std::uint32_t windowID = 0;

    static ZMode front() { return {}; }
    static ZMode on(std::uint32_t id) { return {Kind::on, id}; }
    static ZMode behind(std::uint32_t id) { return {Kind::behind, id}; }

    bool isFront() const { return kind == Kind::front; }
    bool isOn(std::uint32_t id) const { return kind == Kind::on && windowID == id; }

    friend bool operator==(const ZMode& a, const ZMode& b) {
        return a.kind == b.kind && (a.kind == Kind::front || a.windowID == b.windowID);
    }
};

// "front", "on(12)", "behind(12)".
inline std::string toString(const ZMode& z) {
    switch (z.kind) {
    case ZMode::Kind::front:
        return "front";
    case ZMode::Kind::on:
        return "on(" + std::to_string(z.windowID) + ")";
    case ZMode::Kind::behind:
        return "behind(" + std::to_string(z.windowID) + ")";
    }
    return "front";
}

} // namespace px
