#pragma once
#include "kit/core/Geometry.h"

#include <functional>
#include <string>
#include <vector>

namespace px {

// One entry of a context menu. Titles are plain text, never markup (pet names come from outside).
struct MenuItem {
    std::string title;
    std::function<void()> action;
    bool enabled = true;
    bool checked = false;
    bool separator = false;
    std::vector<MenuItem> submenu;

    static MenuItem separatorItem() {
        MenuItem m;
        m.separator = true;
        return m;
    }
};

using Menu = std::vector<MenuItem>;

// Pops up context menus over the desktop.
class ContextMenus {
  public:
    virtual ~ContextMenus() = default;
    // Shows `menu` at `at` (world coordinates) and returns; a chosen item's action runs later on the
    // main thread.
    virtual void popUp(Menu menu, Point at) = 0;
};

} // namespace px
