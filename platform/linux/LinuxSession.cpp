/*
 * Merges the X server's screen saver notifications and the login manager's events into one stream,
 * and reads the idle time on request. The constructor hooks up the login manager before it looks
 * at X, so its events arrive without an X connection too.
 */
#include "platform/linux/LinuxSession.h"

#include "platform/linux/Logind.h"
#include "platform/linux/XConnection.h"
#include "platform/linux/XReply.h"

#include <xcb/screensaver.h>

namespace px {

LinuxSession::LinuxSession(std::shared_ptr<XConnection> x, Logind* logind) : x_(std::move(x)) {
    if (logind)
        logindEvents_ = logind->events().connect([this](SessionEvent e) { events_.emit(e); });
    if (!x_)
        return;
    auto* c = x_->raw();
    const auto* ext = xcb_get_extension_data(c, &xcb_screensaver_id);
    if (!ext || !ext->present)
        return;
    hasScreenSaver_ = true;
    screenSaverEvent_ = ext->first_event;
    xcb_screensaver_select_input(c, x_->root(), XCB_SCREENSAVER_EVENT_NOTIFY_MASK);
    x_->flush();
    xEvents_ = x_->events().connect([this](const xcb_generic_event_t& e) {
        // The high bit only marks an event another client sent. Extension event numbers are given
        // out by the server, hence the offset from first_event.
        if ((e.response_type & 0x7f) != screenSaverEvent_ + XCB_SCREENSAVER_NOTIFY)
            return;
        const auto& n = reinterpret_cast<const xcb_screensaver_notify_event_t&>(e);
        if (n.state == XCB_SCREENSAVER_STATE_ON)
            events_.emit(SessionEvent::displaysAsleep);
        else if (n.state == XCB_SCREENSAVER_STATE_OFF)
            events_.emit(SessionEvent::displaysAwake);
    });
}

LinuxSession::~LinuxSession() = default;

std::optional<double> LinuxSession::idleSeconds() {
    // hasScreenSaver_ is set only with a connection present, so x_ is not null past this test.
    if (!hasScreenSaver_ || x_->broken())
        return std::nullopt;
    auto* c = x_->raw();
    XReply<xcb_screensaver_query_info_reply_t> r(
        xcb_screensaver_query_info_reply(c, xcb_screensaver_query_info(c, x_->root()), nullptr));
    if (!r)
        return std::nullopt;
    // 1500 ms becomes 1.5.
    return r->ms_since_user_input / 1000.0;
}

} // namespace px
