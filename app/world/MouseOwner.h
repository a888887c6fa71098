#pragma once
#include "kit/core/Geometry.h"
#include "platform/ContextMenus.h"
#include "platform/OverlayWindow.h"

#include <memory>

namespace px {

// What an overlay view hands the mouse to: a pet, a toy, a prop. Locations are the pointer's
// global place in world coordinates, not the place inside the window.
class MouseOwner {
  public:
    virtual ~MouseOwner() = default;
    virtual void mouseDown(Point at) = 0;
    virtual void mouseDragged(Point to) = 0;
    virtual void mouseUp(Point at) = 0;
    // Builds the owner's context menu.
    virtual Menu contextMenu() = 0;
};

// The forwarding every overlay view shares: left button down, drag and up reach the owner's
// handlers; a right press pops up the owner's context menu at the pointer. When the owner is gone
// the event is dropped.
void forwardMouse(const OverlayMouseEvent& e, const std::weak_ptr<MouseOwner>& owner, ContextMenus* menus);

} // namespace px
