#include "platform/qt/QtMainQueue.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace px {

namespace {
int toMs(double seconds) {
    if (!std::isfinite(seconds))
        return 0;
    return int(std::lround(std::clamp(seconds, 0.0, 1e6) * 1000.0));
}

// A repeating timer of a tenth of a second or more keeps its beat within 5 %, and Qt lets it
// fall on round times: the idle frames and the slow pollers then share their wake-ups instead of
// waking the process each on its own. Faster beats and one-off delays stay exact.
Qt::TimerType typeFor(int ms, bool repeat) {
    return repeat && ms >= 100 ? Qt::CoarseTimer : Qt::PreciseTimer;
}
} // namespace

QtMainQueue::QtMainQueue(QObject* parent) : QObject(parent) {}

QtMainQueue::~QtMainQueue() {
    for (auto& [id, t] : timers_)
        delete t;
}

void QtMainQueue::post(std::function<void()> work) {
    // A worker that finishes while the program ends has nowhere to deliver its result.
    if (QCoreApplication::instance() == nullptr || QCoreApplication::closingDown())
        return;
    // Queued to the object's thread (the main thread), whichever thread posts.
    QMetaObject::invokeMethod(
        this, [w = std::move(work)] { w(); }, Qt::QueuedConnection);
}

TimerId QtMainQueue::start(double seconds, bool repeat, std::function<void()> work) {
    auto id = next_++;
    auto* t = new QTimer(this);
    t->setTimerType(typeFor(toMs(seconds), repeat));
    t->setSingleShot(!repeat);
    t->setInterval(toMs(seconds));
    connect(t, &QTimer::timeout, this, [this, id, repeat, w = std::move(work)] {
        if (!repeat) {
            auto it = timers_.find(id);
            if (it != timers_.end()) {
                it->second->deleteLater();
                timers_.erase(it);
            }
        }
        w();
    });
    timers_[id] = t;
    t->start();
    return id;
}

TimerId QtMainQueue::after(double seconds, std::function<void()> work) {
    return start(seconds, false, std::move(work));
}

TimerId QtMainQueue::every(double seconds, std::function<void()> work) {
    return start(seconds, true, std::move(work));
}

void QtMainQueue::cancel(TimerId id) {
    auto it = timers_.find(id);
    if (it == timers_.end())
        return;
    it->second->stop();
    it->second->deleteLater();
    timers_.erase(it);
}

void QtMainQueue::reschedule(TimerId id, double seconds) {
    auto it = timers_.find(id);
    if (it == timers_.end())
        return;
    // A running timer starts over with its new interval, and with the new type along.
    it->second->setTimerType(typeFor(toMs(seconds), !it->second->isSingleShot()));
    it->second->setInterval(toMs(seconds));
}

} // namespace px
