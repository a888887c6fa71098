#include "platform/linux/XPointer.h"

#include "platform/linux/XReply.h"

namespace px {

XPointer::~XPointer() {
    if (asked_)
        xcb_discard_reply(x_.raw(), asked_->sequence);
}

void XPointer::askAhead() {
    if (!asked_ && !x_.broken())
        asked_ = xcb_query_pointer(x_.raw(), x_.root());
}

PointerState XPointer::state() {
    auto* c = x_.raw();
    if (x_.broken())
        return last_;
    auto cookie = asked_ ? *asked_ : xcb_query_pointer(c, x_.root());
    asked_.reset();
    XReply<xcb_query_pointer_reply_t> r(xcb_query_pointer_reply(c, cookie, nullptr));
    if (!r)
        return last_;
    PointerState s;
    s.location = x_.pixelToWorld(r->root_x, r->root_y);
    if (r->mask & XCB_BUTTON_MASK_1)
        s.buttons |= PointerState::left;
    if (r->mask & XCB_BUTTON_MASK_3)
        s.buttons |= PointerState::right;
    if (r->mask & XCB_BUTTON_MASK_2)
        s.buttons |= PointerState::middle;
    last_ = s;
    return s;
}

} // namespace px
