#pragma once
#include "kit/core/Background.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace px {

// A fixed set of threads that run jobs in the order they were given (one thread: strictly one
// after the other). Destroying the pool lets the queued jobs finish first.
class WorkerPool final : public Background {
  public:
    explicit WorkerPool(unsigned threads);
    ~WorkerPool() override;
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void run(std::function<void()> job) override;

    // The program's pool for requests. Never destroyed: a request still waiting for the network
    // when the program ends must not hold up its exit.
    static WorkerPool& shared();

  private:
    void loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace px
