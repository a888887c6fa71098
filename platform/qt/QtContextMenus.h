#pragma once
#include "platform/ContextMenus.h"

namespace px {

// Context menus as Qt pop-up menus. World coordinates become Qt's global coordinates through the
// primary screen's geometry.
class QtContextMenus final : public ContextMenus {
  public:
    void popUp(Menu menu, Point at) override;
};

} // namespace px
