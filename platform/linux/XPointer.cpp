#include "platform/linux/XPointer.h"

#include "platform/linux/XReply.h"

#include <xcb/xcbext.h>

namespace px {

XPointer::XPointer(XConnection& x) : x_(x) {
    const std::string& name = x_.displayName();
    own_ = xcb_connect(name.empty() ? nullptr : name.c_str(), nullptr);
    if (own_ && xcb_connection_has_error(own_)) {
        xcb_disconnect(own_);
        own_ = nullptr;
    }
}

XPointer::~XPointer() {
    if (asked_)
        xcb_discard_reply(askedOn_, asked_->sequence);
    if (own_)
        xcb_disconnect(own_);
}

void XPointer::askAhead() {
    if (asked_ || x_.broken())
        return;
    askedOn_ = conn();
    asked_ = xcb_query_pointer(askedOn_, x_.root());
    if (askedOn_ == own_)
        xcb_flush(own_);
}

PointerState XPointer::state() {
    if (x_.broken())
        return last_;
    if (own_ && xcb_connection_has_error(own_)) {
        // The server is still there for the process's connection: the queries move to it.
        if (askedOn_ == own_)
            asked_.reset();
        xcb_disconnect(own_);
        own_ = nullptr;
    }
    auto* c = asked_ ? askedOn_ : conn();
    XReply<xcb_query_pointer_reply_t> r;
    if (asked_) {
        // The answer to the question asked ahead has nearly always come by now: taken without
        // waiting, it costs one read instead of a wait for the socket and a read. On the
        // process's connection that read is the frame's own, which hands on the events that came
        // with the answer.
        void* ready = nullptr;
        bool answered = xcb_poll_for_reply(c, asked_->sequence, &ready, nullptr);
        if (!answered && c == x_.raw()) {
            x_.dispatch();
            answered = xcb_poll_for_reply(c, asked_->sequence, &ready, nullptr);
        }
        if (answered)
            r.reset(static_cast<xcb_query_pointer_reply_t*>(ready)); // none when it failed
        else
            r.reset(xcb_query_pointer_reply(c, *asked_, nullptr));
    } else {
        r.reset(xcb_query_pointer_reply(c, xcb_query_pointer(c, x_.root()), nullptr));
    }
    asked_.reset();
    if (c == x_.raw())
        x_.noteRead();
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
