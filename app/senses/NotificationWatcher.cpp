/*
 * Polls the number of banners on screen from a repeating timer and startles the pets when it has
 * risen since the last look. The last count is the state that decides this: it drops to 0 while
 * watching is off or the count is unavailable. When power is to be saved, some ticks return before
 * the banners are counted.
 */
#include "app/senses/NotificationWatcher.h"

#include "app/core/AppSettings.h"
#include "app/core/EventLog.h"
#include "app/core/Services.h"
#include "app/senses/PetReactions.h"
#include "app/senses/Power.h"
#include "kit/core/Clock.h"
#include "platform/BannerWatch.h"
#include "platform/Screens.h"

#include <string>

namespace px {

NotificationWatcher::NotificationWatcher(Collaborators c)
    : banners_(c.banners), screens_(c.screens), queue_(c.queue), clock_(c.clock), settings_(c.settings),
      power_(std::move(c.power)), note_(std::move(c.note)) {
    if (!note_)
        note_ = [](std::string_view) {};
}

NotificationWatcher::~NotificationWatcher() {
    stop();
}

void NotificationWatcher::stop() {
    if (timer_)
        queue_.cancel(*timer_);
    timer_.reset();
}

NotificationWatcher& NotificationWatcher::shared() {
    auto& s = services();
    static NotificationWatcher instance(Collaborators{*s.bannerWatch, *s.screens, *s.mainQueue, *s.mediaClock,
                                                      AppSettings::shared(),
                                                      [] {
                                                          // Read afresh on each call, so a change of power
                                                          // source takes effect without a restart of the
                                                          // watcher.
                                                          auto& p = PowerMonitor::shared();
                                                          return Power{p.onBattery(), p.lowPower()};
                                                      },
                                                      [](std::string_view t) { EventLog::note(t); }});
    return instance;
}

void NotificationWatcher::start() {
    // The old timer is cancelled first, so a second start does not leave two of them polling.
    if (timer_)
        queue_.cancel(*timer_);
    timer_ = queue_.every(period, [this] { poll(); });
}

bool NotificationWatcher::savingPower() const {
    if (!power_)
        return false;
    auto p = power_();
    // Low power mode counts whatever the settings say; running on battery counts only with
    // saveBattery on.
    return p.lowPower || (p.onBattery && settings_->saveBattery);
}

void NotificationWatcher::poll() {
    double now = clock_.now();
    // After a poll at 0 s the tick at 0.7 s is skipped and the one at 1.4 s runs. A skipped tick
    // leaves lastPoll_ alone, otherwise the gap would never be reached.
    if (lastPoll_ && savingPower() && now - *lastPoll_ < savingGap)
        return;
    lastPoll_ = now;

    if (!settings_->startle || settings_->paused) {
        // banners still on screen count as new when watching resumes
        lastCount_ = 0;
        return;
    }
    auto count = banners_.count();
    if (!count) {
        lastCount_ = 0;
        return;
    }
    if (*count > lastCount_) {
        note_("notification banner (" + std::to_string(*count) + ")");
        // With a work area ending at x = 1920 the startle comes from 1740. Without a main screen
        // or pets the rise is still recorded below, so it is not made up for later.
        if (auto main = screens_.mainScreen(); main && pets_)
            pets_->startle(main->visibleFrame.maxX() - bannerInset);
    }
    lastCount_ = *count;
}

} // namespace px
