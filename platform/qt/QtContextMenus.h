#pragma once
#include "platform/ContextMenus.h"
#include "platform/OverlayHost.h"

#include <QMenu>
#include <QPointer>

#include <vector>

namespace px {

// Context menus as Qt pop-up menus. World coordinates become Qt's global coordinates through the
// primary screen's geometry.
class QtContextMenus final : public ContextMenus {
  public:
    QtContextMenus() = default;
    // Menus still open go with it.
    ~QtContextMenus() override;
    QtContextMenus(const QtContextMenus&) = delete;
    QtContextMenus& operator=(const QtContextMenus&) = delete;

    // From now on the menus (and their submenus) stay above the overlays below `level`. `host`
    // must outlive this.
    void stackWith(OverlayHost& host, int level) {
        host_ = &host;
        level_ = level;
    }
    void popUp(Menu menu, Point at) override;

  private:
    OverlayHost* host_ = nullptr;
    int level_ = 0;
    std::vector<QPointer<QMenu>> open_;
};

} // namespace px
