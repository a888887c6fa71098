/*
 * Grabs a key combination on the root window and calls the stored callback when the X server
 * reports a press. install() looks up the keycode, asks for the four grabs and subscribes to the
 * connection's events only if all were granted; onEvent() then filters what arrives. keycode_ and
 * taken_ together tell the destructor whether there are grabs to release.
 */
#include "platform/linux/XHotKey.h"

#include "kit/core/Log.h"
#include "platform/linux/XConnection.h"

#include <xcb/xcb_keysyms.h>

#include <cstdlib>

namespace px {

namespace {

constexpr std::uint16_t wanted = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
// Caps Lock and (on nearly every keyboard map) Num Lock.
constexpr std::uint16_t locks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
constexpr xcb_keysym_t keysymK = 0x006b;

} // namespace

XHotKey::XHotKey(std::shared_ptr<XConnection> x) : x_(std::move(x)) {}

XHotKey::~XHotKey() {
    if (!x_ || !keycode_ || taken_)
        return;
    for (auto lock : locks)
        xcb_ungrab_key(x_->raw(), keycode_, x_->root(), std::uint16_t(wanted | lock));
    x_->flush();
}

void XHotKey::install(std::function<void()> pressed) {
    pressed_ = std::move(pressed);
    // Once a keycode was found, a later call only replaces the callback, even if the grab was
    // refused; without one it looks again.
    if (!x_ || keycode_)
        return;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(x_->raw());
    if (!symbols)
        return;
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysymK);
    if (codes && codes[0] != XCB_NO_SYMBOL)
        keycode_ = codes[0];
    std::free(codes);
    xcb_key_symbols_free(symbols);
    if (!keycode_) {
        log::warn("hot key: the keyboard map has no K; the away key does nothing");
        return;
    }
    xcb_void_cookie_t cookies[4];
    int i = 0;
    for (auto lock : locks)
        cookies[i++] = xcb_grab_key_checked(x_->raw(), 1, x_->root(), std::uint16_t(wanted | lock), keycode_,
                                            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    for (auto& cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(x_->raw(), cookie)) {
            taken_ = true;
            std::free(error);
        }
    }
    if (taken_) {
        // Another program has the combination: ours simply does nothing, as on any desktop.
        log::warn("hot key: Control+Alt+Super+K is taken by another program; the away key does nothing");
        // Some of the four grabs may have been granted, so all are given back instead of keeping a
        // partial set.
        for (auto lock : locks)
            xcb_ungrab_key(x_->raw(), keycode_, x_->root(), std::uint16_t(wanted | lock));
        x_->flush();
        return;
    }
    events_ = x_->events().connect([this](const xcb_generic_event_t& e) { onEvent(e); });
}

void XHotKey::onEvent(const xcb_generic_event_t& e) {
    if ((e.response_type & 0x7f) != XCB_KEY_PRESS)
        return;
    const auto& key = reinterpret_cast<const xcb_key_press_event_t&>(e);
    // Masking drops the locks: with Caps Lock on, the state is 78, and 78 & 76 is still 76.
    if (key.detail != keycode_ || (key.state & wanted) != wanted)
        return;
    if (pressed_)
        pressed_();
}

} // namespace px
