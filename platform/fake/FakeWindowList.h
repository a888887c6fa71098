#pragma once
#include "platform/WindowList.h"

namespace px {

// Scripted windows: a test sets the list (or takes it away) between refreshes.
class FakeWindowList final : public WindowList {
  public:
    std::optional<WindowListing> list() override {
        ++listings;
        if (!available)
            return std::nullopt;
        return WindowListing{windows, frontmost};
    }
    std::optional<std::int32_t> frontmostPid() override { return frontmost; }

    // An ordinary application window on layer 0.
    static WindowInfo window(std::uint32_t id, std::int32_t pid, Rect bounds) {
        WindowInfo w;
        w.id = id;
        w.pid = pid;
        w.layer = WindowInfo::normalLayer;
        w.bounds = bounds;
        return w;
    }

    std::vector<WindowInfo> windows;
    std::optional<std::int32_t> frontmost;
    // false: the window system answers with no list at all
    bool available = true;
    int listings = 0;
};

} // namespace px
