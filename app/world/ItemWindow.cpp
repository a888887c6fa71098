/*
 * Creates an item's window through the host and makes it ignore the mouse.
 */
#include "app/world/ItemWindow.h"

namespace px {

ItemWindow::ItemWindow(OverlayHost& host, Size size, int level) {
    window_ = host.create({0, 0, size.width, size.height}, level);
    window_->setIgnoresMouse(true);
}

} // namespace px
