/*
 * Counts the notification windows found by a window scan, which this object either owns or
 * borrows; a borrowed one must outlive it.
 */
#include "platform/linux/XBannerWatch.h"

#include <algorithm>

namespace px {

XBannerWatch::XBannerWatch(XConnection& x)
    : own_(std::make_unique<XWindowScan>(x)), scan_(*own_),
      notification_(x.atom("_NET_WM_WINDOW_TYPE_NOTIFICATION")) {}

XBannerWatch::XBannerWatch(XConnection& x, XWindowScan& shared)
    : scan_(shared), notification_(x.atom("_NET_WM_WINDOW_TYPE_NOTIFICATION")) {}

std::optional<int> XBannerWatch::count() {
    auto scan = scan_.scan({.struts = false, .titles = false});
    // No value means the scan failed, which differs from a count of zero.
    if (!scan)
        return std::nullopt;
    return int(std::count_if(scan->windows.begin(), scan->windows.end(),
                             [this](const XTopLevel& t) { return t.hasType(notification_); }));
}

} // namespace px
