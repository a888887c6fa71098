#include "app/senses/QuietMonitor.h"

#include "app/core/AppSettings.h"
#include "app/core/EventLog.h"
#include "app/core/Services.h"
#include "app/senses/PetReactions.h"
#include "kit/core/Environment.h"
#include "platform/CaptureDevices.h"
#include "platform/Screens.h"
#include "platform/WindowList.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unistd.h>

namespace px {

namespace {

// A window frame counts as a screen's when every edge is within a point of it.
bool sameFrame(const Rect& a, const Rect& b) {
    return std::fabs(a.x - b.x) < 1 && std::fabs(a.y - b.y) < 1 && std::fabs(a.width - b.width) < 1 &&
           std::fabs(a.height - b.height) < 1;
}

} // namespace

QuietMonitor::QuietMonitor(Collaborators c)
    : devices_(c.devices), windowList_(c.windowList), screens_(c.screens), queue_(c.queue),
      settings_(c.settings), environment_(c.environment), myPID_(c.myPID), note_(std::move(c.note)) {
    if (!note_)
        note_ = [](std::string_view) {};
}

QuietMonitor::~QuietMonitor() {
    stop();
}

void QuietMonitor::stop() {
    if (timer_)
        queue_.cancel(*timer_);
    timer_.reset();
}

QuietMonitor& QuietMonitor::shared() {
    auto& s = services();
    static QuietMonitor instance(Collaborators{
        *s.captureDevices, *s.windowList, *s.screens, *s.mainQueue, AppSettings::shared(),
        programEnvironment(), std::int32_t(::getpid()), [](std::string_view t) { EventLog::note(t); }});
    return instance;
}

void QuietMonitor::start() {
    if (timer_)
        queue_.cancel(*timer_);
    poll();
    timer_ = queue_.every(period, [this] { poll(); });
}

bool QuietMonitor::measureCall() {
    if (environment_.isSet("PX_FAKE_CALL"))
        return true;
    // The microphone only when no camera runs: one running device is enough to know.
    return devices_.cameraInUse() || devices_.microphoneInUse();
}

std::vector<Rect> QuietMonitor::measureFullscreen() {
    std::vector<Rect> out;
    if (environment_.isSet("PX_FAKE_FULLSCREEN")) {
        if (auto main = screens_.mainScreen())
            out.push_back(main->frame);
        return out;
    }
    auto listing = windowList_.list();
    if (!listing)
        return out;
    // Each screen goes by its topmost application window: a full-screen one there hides the pets
    // whether its application has the focus or not; one that another window covers in part (the
    // user works over it) does not. This program's own windows neither count nor cover.
    const auto& screens = screens_.screens();
    std::vector<bool> decided(screens.size(), false);
    for (auto& w : listing->windows) {
        if (w.layer != WindowInfo::normalLayer || !w.bounds || w.pid == myPID_)
            continue;
        for (std::size_t i = 0; i < screens.size(); ++i) {
            const Rect& frame = screens[i].frame;
            // a sliver of a point (a window at the next screen's edge) does not reach over
            const Rect common = w.bounds->intersection(frame);
            if (decided[i] || common.width < 1 || common.height < 1)
                continue;
            decided[i] = true;
            // Only a window the window manager shows full screen: on a desktop without panels a
            // maximised window is as large as its monitor too, and the pets must stay for that one.
            if (w.fullScreen && sameFrame(*w.bounds, frame) &&
                std::find(out.begin(), out.end(), frame) == out.end())
                out.push_back(frame);
        }
    }
    return out;
}

void QuietMonitor::poll() {
    bool call = measureCall();
    if (call != inCall_) {
        inCall_ = call;
        note_(std::string("call ") + (call ? "true" : "false"));
        if (call && settings_->quietInCalls && pets_)
            pets_->calmDown();
    }
    auto covered = measureFullscreen();
    if (covered != fullscreen_) {
        fullscreen_ = std::move(covered);
        note_("fullscreen " + std::to_string(fullscreen_.size()));
    }
}

bool QuietMonitor::hides(Point p) const {
    if (!settings_->hideInFullscreen)
        return false;
    for (auto& r : fullscreen_) {
        Rect grown{r.x - 2, r.y - 2, r.width + 4, r.height + 4};
        if (grown.contains(p))
            return true;
    }
    return false;
}

} // namespace px
