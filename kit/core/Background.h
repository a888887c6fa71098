#pragma once
#include <functional>

namespace px {

// Where blocking work (network, keychain) runs so that the main thread never waits for it.
// Results go back to the main thread through MainQueue::post.
class Background {
  public:
    virtual ~Background() = default;
    virtual void run(std::function<void()> job) = 0;
};

// Runs every job at once on the calling thread: for tests that want each step to finish before
// the next line.
class InlineBackground final : public Background {
  public:
    void run(std::function<void()> job) override { job(); }
};

} // namespace px
