/*
 * Feeds a shared queue to a set of threads that sleep until a job or the stop flag arrives; one
 * mutex guards both.
 */
#include "kit/core/WorkerPool.h"

namespace px {

WorkerPool::WorkerPool(unsigned threads) {
    if (threads == 0)
        threads = 1;
    for (unsigned i = 0; i < threads; ++i)
        threads_.emplace_back([this] { loop(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_)
        t.join();
}

void WorkerPool::run(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void WorkerPool::loop() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Tests the queue and not the flag: after a stop, the remaining jobs still run, and a
            // thread ends only once none is left.
            if (jobs_.empty())
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Runs without the lock, so other threads can take jobs meanwhile and a job may call run()
        // itself.
        job();
    }
}

WorkerPool& WorkerPool::shared() {
    static auto* pool = new WorkerPool(4);
    return *pool;
}

} // namespace px
