/*
 * Keeps the away period as one optional end time, mirrored in the defaults so that it outlives a
 * restart. Starting a period sets it, while coming back or the per-frame check clears it, and the
 * roster is told after each such change. The start at launch restores or discards the stored
 * value.
 */
#include "app/world/AwayController.h"

#include "app/world/Whereabouts.h"
#include "kit/core/Clock.h"
#include "kit/core/MainQueue.h"
#include "platform/Defaults.h"
#include "platform/HotKey.h"

#include <cmath>

namespace px {

AwayController::AwayController(Collaborators c) : c_(std::move(c)) {}

void AwayController::setUntil(std::optional<double> value) {
    until = value;
    if (until)
        c_.defaults.set(untilKey, *until);
    else
        c_.defaults.remove(untilKey);
}

// A missing, zero or negative stored length gives the default of 30.
double AwayController::lastMinutes() const {
    auto m = c_.defaults.number(minutesKey);
    return m && *m > 0 ? *m : defaultMinutes;
}

// An unknown status or an empty list of places counts as somebody being here, so it does not block
// a period.
bool AwayController::nobodyHere() const {
    auto status = c_.places.status();
    return status && !status->places.empty() && status->here().empty();
}

void AwayController::start(HotKey* hotKey) {
    double stored = c_.defaults.number(untilKey).value_or(0);
    double now = c_.clock.now();
    if (std::isfinite(stored) && stored > now) {
        // A period stored by a clock far ahead (or an edited file) never keeps the pets out for
        // longer than a period may last.
        setUntil(std::min(stored, now + maxMinutes * 60));
        if (c_.updateAway)
            c_.updateAway(false);
    } else {
        // Removes an expired or unusable end from the defaults too.
        setUntil(std::nullopt);
    }
    if (hotKey)
        hotKey->install([this] {
            // The key arrives in the middle of the event dispatch: the work waits for the main loop.
            c_.queue.post([this] { toggle(); });
        });
}

void AwayController::toggle() {
    if (isAway())
        comeBack();
    else
        send(lastMinutes());
}

void AwayController::send(double minutes) {
    if (nobodyHere())
        return;
    if (!std::isfinite(minutes) || minutes <= 0)
        minutes = lastMinutes();
    // The length is remembered uncapped and only the end is limited: 2000 minutes are stored as
    // 2000, but the period ends after 1440.
    c_.defaults.set(minutesKey, minutes);
    setUntil(c_.clock.now() + std::min(minutes, maxMinutes) * 60);
    // Play ends before the roster sends the pets out.
    if (c_.stopPlay)
        c_.stopPlay();
    if (c_.updateAway)
        c_.updateAway(true);
}

void AwayController::sendAway(std::optional<double> minutes) {
    send(minutes ? *minutes : lastMinutes());
}

void AwayController::comeBack() {
    if (!until)
        return;
    setUntil(std::nullopt);
    if (c_.updateAway)
        c_.updateAway(true);
}

void AwayController::check() {
    if (until && c_.clock.now() >= *until)
        comeBack();
}

// Minutes are rounded up, so 61 seconds read as 2 minutes and 5400 as "noch 1 Std. 30 Min.".
std::string AwayController::remainingText(double seconds) {
    double m = std::ceil(seconds / 60);
    // Written as a negation so that NaN becomes 0 as well as a negative value; the text then shows
    // 1 minute.
    if (!(m >= 0))
        m = 0;
    auto whole = [](double v) { return std::to_string(static_cast<long long>(v)); };
    if (m < 60)
        return "noch " + whole(m < 2 ? 1 : m) + " Min.";
    if (m < 120)
        return "noch 1 Std. " + whole(m - 60) + " Min.";
    // From two hours on only rounded hours are shown: 150 minutes are 2.5 and read as 3.
    return "noch " + whole(std::round(m / 60)) + " Std.";
}

std::optional<std::string> AwayController::remainingText() const {
    if (!until)
        return std::nullopt;
    return remainingText(*until - c_.clock.now());
}

} // namespace px
