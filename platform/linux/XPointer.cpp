#include "platform/linux/XPointer.h"

#include "platform/linux/XReply.h"

#include <xcb/xcbext.h>
#include <xcb/xinput.h>

#include <chrono>
#include <cstdlib>
#include <utility>

namespace px {

namespace {

// How long a pointer may stay where it was last seen without being asked.
constexpr std::chrono::milliseconds unheardMoveLimit{500};

} // namespace

XPointer::XPointer(XConnection& x) : x_(x) {
    const std::string& name = x_.displayName();
    own_ = xcb_connect(name.empty() ? nullptr : name.c_str(), nullptr);
    if (own_ && xcb_connection_has_error(own_)) {
        xcb_disconnect(own_);
        own_ = nullptr;
        return;
    }
    // Raw events reach a root that selects them during grabs as well from version 2.1 on: a pet
    // held in the hand (the overlays grab the pointer) still learns of each move.
    const auto* ext = xcb_get_extension_data(own_, &xcb_input_id);
    if (!ext || !ext->present)
        return;
    XReply<xcb_input_xi_query_version_reply_t> v(
        xcb_input_xi_query_version_reply(own_, xcb_input_xi_query_version(own_, 2, 2), nullptr));
    if (!v || v->major_version < 2 || (v->major_version == 2 && v->minor_version < 1))
        return;
    auto* error = xcb_request_check(own_, selectRawEvents(own_, true));
    hearsEvents_ = !error;
    std::free(error);
    xiOpcode_ = ext->major_opcode;
    // The process's connection may hear them instead (every client states its version first).
    XReply<xcb_input_xi_query_version_reply_t> mv(
        xcb_input_xi_query_version_reply(x_.raw(), xcb_input_xi_query_version(x_.raw(), 2, 2), nullptr));
    mainHears_ = mv && (mv->major_version > 2 || (mv->major_version == 2 && mv->minor_version >= 1));
    // A warp (a program that sets the pointer, xdotool's mousemove) makes no raw event, only the
    // ordinary ones of a move: those over our own windows come on the process's connection. (The
    // root's ordinary motion is not selected here: an XInput 2 selection on a window takes the core
    // events of that window from every other client.)
    coreEvents_ = x_.events().connect([this](const xcb_generic_event_t& e) {
        switch (e.response_type & 0x7f) {
        case XCB_MOTION_NOTIFY:
        case XCB_ENTER_NOTIFY:
        case XCB_LEAVE_NOTIFY:
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE:
            changed_ = true;
            break;
        case XCB_GE_GENERIC:
            if (reinterpret_cast<const xcb_ge_generic_event_t&>(e).extension == xiOpcode_)
                changed_ = true;
            break;
        default:
            break;
        }
    });
}

xcb_void_cookie_t XPointer::selectRawEvents(xcb_connection_t* c, bool on) {
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t bits;
    } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
           on ? XCB_INPUT_XI_EVENT_MASK_RAW_MOTION | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS |
                    XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE
              : 0u};
    return xcb_input_xi_select_events_checked(c, x_.root(), 1, &mask.head);
}

void XPointer::askOnSharedConnection(bool shared) {
    if (shared == shared_)
        return;
    shared_ = shared;
    if (!hearsEvents_ || !mainHears_)
        return;
    // The raw events go where the frames read anyway: on the process's connection while the
    // frames read it, on the own one (which wakes nothing) while its socket wakes the main loop.
    // A move during the switch may be heard on neither: the next call asks.
    selectRawEvents(x_.raw(), shared);
    selectRawEvents(own_, !shared);
    xcb_flush(own_);
    changed_ = true;
}

XPointer::~XPointer() {
    if (asked_)
        xcb_discard_reply(askedOn_, asked_->sequence);
    if (own_)
        xcb_disconnect(own_);
}

void XPointer::dropOwnConnection() {
    if (askedOn_ == own_)
        asked_.reset();
    xcb_disconnect(own_);
    own_ = nullptr;
    hearsEvents_ = false;
}

bool XPointer::mayHaveChanged() {
    if (!hearsEvents_)
        return true;
    // A warp over another program's window tells us nothing: the server is asked now and then
    // all the same.
    const auto now = std::chrono::steady_clock::now();
    if (now - lastAnswer_ >= unheardMoveLimit)
        changed_ = true;
    // The frames' reads hand them on.
    if (shared_ && mainHears_)
        return changed_;
    // One read of the socket; only raw pointer events are selected there.
    xcb_generic_event_t* e = xcb_poll_for_event(own_);
    while (e) {
        changed_ = true;
        std::free(e);
        e = xcb_poll_for_queued_event(own_);
    }
    if (xcb_connection_has_error(own_)) {
        dropOwnConnection();
        return true;
    }
    return changed_;
}

void XPointer::askAhead() {
    if (asked_ || x_.broken())
        return;
    if (!mayHaveChanged()) {
        lookedAhead_ = hearsEvents_;
        return;
    }
    changed_ = false;
    lastAnswer_ = std::chrono::steady_clock::now();
    askedOn_ = conn();
    asked_ = xcb_query_pointer(askedOn_, x_.root());
    if (askedOn_ == own_)
        xcb_flush(own_);
}

PointerState XPointer::state() {
    if (x_.broken())
        return kept();
    // The server is still there for the process's connection: the queries move to it.
    if (own_ && xcb_connection_has_error(own_))
        dropOwnConnection();
    // A frame looked for the events at its end already: the next one does with that. Events that
    // come after an answer asked ahead wait for the next call.
    if (!asked_ && (std::exchange(lookedAhead_, false) ? !changed_ : !mayHaveChanged()))
        return kept();
    if (!asked_) {
        changed_ = false;
        lastAnswer_ = std::chrono::steady_clock::now();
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
    if (!r) {
        changed_ = true;
        return kept();
    }
    root_ = {r->root_x, r->root_y};
    PointerState s;
    if (r->mask & XCB_BUTTON_MASK_1)
        s.buttons |= PointerState::left;
    if (r->mask & XCB_BUTTON_MASK_3)
        s.buttons |= PointerState::right;
    if (r->mask & XCB_BUTTON_MASK_2)
        s.buttons |= PointerState::middle;
    last_ = s;
    return kept();
}

PointerState XPointer::kept() {
    // The world moves under a still pointer when the primary monitor changes.
    if (root_)
        last_.location = x_.pixelToWorld(root_->first, root_->second);
    return last_;
}

} // namespace px
