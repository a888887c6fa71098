#pragma once
#include "platform/ContextMenus.h"

#include <vector>

namespace px {

// Records the menus it was asked to show.
class FakeContextMenus final : public ContextMenus {
  public:
    struct Shown {
        Menu menu;
        Point at;
    };
    void popUp(Menu menu, Point at) override { shown.push_back({std::move(menu), at}); }
    std::vector<Shown> shown;
};

} // namespace px
