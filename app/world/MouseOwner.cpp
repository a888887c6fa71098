/*
 * Turns overlay mouse events into calls on their owner. Irrelevant events are discarded before the
 * weak pointer is locked, and the lock then keeps the owner alive until its handler returns.
 */
#include "app/world/MouseOwner.h"

namespace px {

void forwardMouse(const OverlayMouseEvent& e, const std::weak_ptr<MouseOwner>& weak, ContextMenus* menus) {
    using Kind = OverlayMouseEvent::Kind;
    bool left = e.button == MouseButton::left;
    bool relevant = (e.kind == Kind::down && (left || e.button == MouseButton::right)) ||
                    (e.kind == Kind::up && left) || e.kind == Kind::dragged;
    if (!relevant)
        return;
    auto owner = weak.lock();
    if (!owner)
        return;
    switch (e.kind) {
    case Kind::down:
        // A press that is not left is a right one here; without menus it does nothing.
        if (left) {
            owner->mouseDown(e.location);
        } else if (menus) {
            menus->popUp(owner->contextMenu(), e.location);
        }
        break;
    case Kind::dragged:
        owner->mouseDragged(e.location);
        break;
    case Kind::up:
        owner->mouseUp(e.location);
        break;
    default:
        break;
    }
}

} // namespace px
