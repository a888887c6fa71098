/*
 * Runs posted work and timers on the event loop of the thread the object lives in.
 */
#pragma once
#include "kit/core/MainQueue.h"

#include <QObject>

#include <map>

class QTimer;

namespace px {

// The main queue on Qt's event loop.
class QtMainQueue final : public QObject, public MainQueue {
    Q_OBJECT
  public:
    explicit QtMainQueue(QObject* parent = nullptr);
    ~QtMainQueue() override;

    void post(std::function<void()> work) override;
    TimerId after(double seconds, std::function<void()> work) override;
    TimerId every(double seconds, std::function<void()> work) override;
    void cancel(TimerId id) override;
    void reschedule(TimerId id, double seconds) override;

  private:
    TimerId start(double seconds, bool repeat, std::function<void()> work);
    TimerId next_ = 1;
    // The pending timers by id: a one-off leaves the map before its work runs, so cancelling it
    // from there does nothing.
    std::map<TimerId, QTimer*> timers_;
};

} // namespace px
