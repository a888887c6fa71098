#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

namespace px {

class FakeMediaClock;

using TimerId = std::uint64_t;

// The main thread's work queue: posted work runs on a later turn, timers fire on it.
// Everything that owns state runs here; other threads hand results back through post().
class MainQueue {
  public:
    virtual ~MainQueue() = default;
    // Runs `work` on a later turn of the loop. Safe to call from any thread.
    virtual void post(std::function<void()> work) = 0;
    // Runs `work` once after `seconds`.
    virtual TimerId after(double seconds, std::function<void()> work) = 0;
    // Runs `work` every `seconds` until cancelled.
    virtual TimerId every(double seconds, std::function<void()> work) = 0;
    virtual void cancel(TimerId id) = 0;
    // Changes the period of a repeating timer (the frame loop's adaptive rate).
    virtual void reschedule(TimerId id, double seconds) = 0;
};

// A loop in virtual time for tests: nothing runs until the test turns the crank.
class VirtualMainQueue final : public MainQueue {
  public:
    explicit VirtualMainQueue(FakeMediaClock* clock = nullptr) : clock_(clock) {}

    void post(std::function<void()> work) override;
    TimerId after(double seconds, std::function<void()> work) override;
    TimerId every(double seconds, std::function<void()> work) override;
    void cancel(TimerId id) override;
    void reschedule(TimerId id, double seconds) override;

    // Runs every timer that falls due within `seconds`, in order of due time, then moves to the end.
    void advance(double seconds);
    // Runs what is due now (posted work and timers at the current time), including work it posts.
    void runPending() { advance(0); }

    double now() const { return now_; }
    std::size_t pendingCount() const { return timers_.size(); }

  private:
    struct Timer {
        TimerId id;
        double period; // 0 for one-shot
        std::function<void()> work;
    };
    void setNow(double t);

    double now_ = 0;
    TimerId next_ = 1;
    std::uint64_t seq_ = 0;
    // keyed by (due time, sequence) so that ties run in the order they were scheduled
    std::map<std::pair<double, std::uint64_t>, Timer> timers_;
    FakeMediaClock* clock_;
};

} // namespace px
