#pragma once
#include "kit/core/Geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace px {

// One on-screen window as the window system describes it. Every field that the system may fail
// to tell is optional; the reader decides what to do without it.
struct WindowInfo {
    // Stacking layers: ordinary application windows (normal and dialog) are on layer 0.
    static constexpr int normalLayer = 0;
    static constexpr int floatingLayer = 3;
    static constexpr int dockLayer = 20;
    static constexpr int notificationLayer = 23;
    static constexpr int popupLayer = 101;

    // The window the system stacks: on X11 the top-level frame (the root's child), which is also
    // what another window is ordered above or below.
    std::optional<std::uint32_t> id;
    std::optional<std::int32_t> pid;
    std::optional<int> layer;
    // 0 (invisible) to 1 (opaque); absent when the window sets no opacity.
    std::optional<double> alpha;
    // In world coordinates, the visible window (title bar included, drop shadows not).
    std::optional<Rect> bounds;
    std::string title;
    bool fullScreen = false;

    bool operator==(const WindowInfo&) const = default;
};

struct WindowListing {
    // The windows on the current desktop that are shown, front to back; desktop backgrounds,
    // minimised windows and windows of other desktops are left out.
    std::vector<WindowInfo> windows;
    // The process of the frontmost application; absent when no application is active.
    std::optional<std::int32_t> frontmostPid;
};

class WindowList {
  public:
    virtual ~WindowList() = default;
    // One consistent look at the screen; nothing when the window system gives no list.
    virtual std::optional<WindowListing> list() = 0;
    // Only the frontmost application's process, for callers that need no windows.
    virtual std::optional<std::int32_t> frontmostPid() = 0;
};

} // namespace px
