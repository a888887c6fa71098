#include "app/senses/Greeter.h"

#include "app/core/EventLog.h"
#include "app/core/Services.h"
#include "app/senses/PetReactions.h"
#include "kit/core/Clock.h"
#include "kit/core/Environment.h"

#include <cmath>
#include <string>

namespace px {

Greeter::Greeter(Collaborators c)
    : session_(c.session), queue_(c.queue), clock_(c.clock), environment_(c.environment),
      note_(std::move(c.note)) {
    if (!note_)
        note_ = [](std::string_view) {};
}

Greeter::~Greeter() {
    stop();
}

void Greeter::stop() {
    events_.reset();
    if (timer_)
        queue_.cancel(*timer_);
    if (wakeCheck_)
        queue_.cancel(*wakeCheck_);
    timer_.reset();
    wakeCheck_.reset();
}

Greeter& Greeter::shared() {
    auto& s = services();
    static Greeter instance(Collaborators{*s.session, *s.mainQueue, *s.wallClock,
                                          programEnvironment(),
                                          [](std::string_view t) { EventLog::note(t); }});
    return instance;
}

double Greeter::minAway() const {
    // up to a week; anything else is a typo and keeps the usual five minutes
    auto v = environment_.number("PX_GREET_MIN");
    if (!v || *v < 0 || *v > 7 * 24 * 3600)
        return defaultMinAway;
    return *v;
}

void Greeter::start() {
    events_ = session_.events().connect([this](SessionEvent e) { handle(e); });
    if (timer_)
        queue_.cancel(*timer_);
    timer_ = queue_.every(idleCheckPeriod, [this] { checkIdle(); });
}

void Greeter::handle(SessionEvent e) {
    switch (e) {
    case SessionEvent::locked:
        wentAway();
        screenLocked_ = true;
        break;
    case SessionEvent::unlocked:
        // Only an unlock ends a locked absence; whoever unlocks is at the computer, awake.
        screenLocked_ = false;
        asleep_ = false;
        back();
        break;
    case SessionEvent::sleeping:
    case SessionEvent::displaysAsleep:
        wentAway();
        asleep_ = true;
        break;
    case SessionEvent::woke:
    case SessionEvent::displaysAwake:
        woke();
        break;
    }
}

void Greeter::wentAway() {
    if (!awaySince_)
        awaySince_ = clock_.now();
}

void Greeter::woke() {
    if (wakeCheck_)
        queue_.cancel(*wakeCheck_);
    wakeCheck_ = queue_.after(wakeSettle, [this] {
        wakeCheck_.reset();
        auto idle = session_.idleSeconds();
        if (!awaySince_ || !idle || !(*idle < activeIdle))
            return;
        // Somebody woke the displays. At a locked screen that is not yet a return: the unlock is.
        asleep_ = false;
        if (!screenLocked_)
            back();
    });
}

void Greeter::checkIdle() {
    auto idle = session_.idleSeconds();
    if (!idle || !std::isfinite(*idle) || *idle < 0)
        return;
    if (!awaySince_ && *idle >= minAway())
        awaySince_ = clock_.now() - *idle; // the absence began with the last input
    if (!awaySince_ || screenLocked_ || !(*idle < activeIdle))
        return;
    // Input after a sleep proves the displays are on even when no wake was reported (not every
    // desktop tells of the displays coming back); a locked screen still waits for its unlock.
    asleep_ = false;
    back();
}

void Greeter::back() {
    if (!awaySince_)
        return;
    double away = clock_.now() - *awaySince_;
    awaySince_.reset();
    if (!std::isfinite(away) || away < minAway())
        return;
    note_("greeting after " + std::to_string(static_cast<long long>(std::min(away, 1e15))) + " s");
    queue_.after(greetDelay, [this, away] {
        if (pets_)
            pets_->greet(away);
    });
}

} // namespace px
