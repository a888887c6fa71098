/*
 * Runs a timer loop in virtual time. Posted work, one-shot timers and repeating timers share one
 * map ordered by due time, and time moves only through advance(), which takes the earliest entry,
 * sets the clock to its due time and then runs it.
 */
#include "kit/core/MainQueue.h"

#include "kit/core/Clock.h"

#include <algorithm>

namespace px {

namespace {
// Not a number counts as no time at all: a NaN due time would break the order of the timers.
double delay(double seconds) {
    return seconds > 0 ? seconds : 0;
}
// The floor also catches zero, negative and NaN periods. A period of 0 marks a one-shot timer, and
// a repeating one that never moved on would keep advance() from ending.
double minPeriod(double seconds) {
    return seconds > 1e-6 ? seconds : 1e-6;
}
} // namespace

void VirtualMainQueue::post(std::function<void()> work) {
    after(0, std::move(work));
}

TimerId VirtualMainQueue::after(double seconds, std::function<void()> work) {
    auto id = next_++;
    timers_.emplace(std::make_pair(now_ + delay(seconds), seq_++), Timer{id, 0, std::move(work)});
    return id;
}

TimerId VirtualMainQueue::every(double seconds, std::function<void()> work) {
    auto id = next_++;
    double period = minPeriod(seconds);
    timers_.emplace(std::make_pair(now_ + period, seq_++), Timer{id, period, std::move(work)});
    return id;
}

void VirtualMainQueue::cancel(TimerId id) {
    std::erase_if(timers_, [id](const auto& kv) { return kv.second.id == id; });
}

void VirtualMainQueue::reschedule(TimerId id, double seconds) {
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->second.id == id && it->second.period > 0) {
            // The due time is part of the key, so the entry has to be taken out and inserted
            // again. The new period counts from now, not from the last firing.
            Timer t = std::move(it->second);
            timers_.erase(it);
            t.period = minPeriod(seconds);
            timers_.emplace(std::make_pair(now_ + t.period, seq_++), std::move(t));
            return;
        }
    }
}

void VirtualMainQueue::setNow(double t) {
    now_ = t;
    if (clock_)
        clock_->set(t);
}

void VirtualMainQueue::advance(double seconds) {
    const double end = now_ + delay(seconds);
    // The first entry is looked up afresh each turn, so work scheduled by a running timer still
    // runs here if it is due by `end`. From time 0, advance(1) fires an every(0.4) timer at 0.4
    // and 0.8, then stops at 1.
    while (!timers_.empty() && timers_.begin()->first.first <= end) {
        auto node = timers_.extract(timers_.begin());
        setNow(std::max(now_, node.key().first));
        Timer t = std::move(node.mapped());
        if (t.period > 0) {
            // Re-arm before running so the work may cancel or reschedule itself.
            auto work = t.work;
            auto key = std::make_pair(now_ + t.period, seq_++);
            timers_.emplace(key, std::move(t));
            work();
        } else {
            t.work();
        }
    }
    setNow(end);
}

} // namespace px
