#pragma once
#include "kit/core/MainQueue.h"

#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace px::script {

// A test script that runs by itself on the main queue: it starts at once, suspends at its pauses
// and its awaited calls, and its frame goes when it returns. Nobody waits for it or cancels it; a
// pause still pending when the queue stops is never resumed.
struct Task {
    struct promise_type {
        Task get_return_object() noexcept { return {}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }
    };
};

// `co_await script::pause(queue, seconds)`: resumes on the queue once the seconds are over.
struct Pause {
    MainQueue& queue;
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const {
        queue.after(seconds > 0 ? seconds : 0, [h] { h.resume(); });
    }
    void await_resume() const noexcept {}
};
inline Pause pause(MainQueue& queue, double seconds) {
    return {queue, seconds};
}

// `co_await script::answer<T>(start)`: `start` is given the callback of an asynchronous call; the
// script goes on with the value that callback is given (on the main thread, as every answer of
// the program's calls arrives).
template <class T> struct Answer {
    std::function<void(std::function<void(T)>)> start;
    std::optional<T> value;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) {
        start([this, h](T v) {
            value.emplace(std::move(v));
            h.resume();
        });
    }
    T await_resume() { return std::move(*value); }
};
template <class T> Answer<T> answer(std::function<void(std::function<void(T)>)> start) {
    return Answer<T>{std::move(start), std::nullopt};
}

// `co_await script::waitWhile(queue, holds, interval, sleeps)`: tests `holds`; while it holds,
// sleeps `interval` and tests again, at most `sleeps` times. True once it no longer holds; false
// when it still held at the last sleep (it is not tested after that one).
struct WaitWhile {
    MainQueue& queue;
    std::function<bool()> holds;
    double interval;
    int sleeps;
    bool timedOut = false;

    bool await_ready() const { return !holds(); }
    void await_suspend(std::coroutine_handle<> h) { sleep(h, 1); }
    bool await_resume() const noexcept { return !timedOut; }

  private:
    void sleep(std::coroutine_handle<> h, int n) {
        queue.after(interval, [this, h, n] {
            if (n >= sleeps)
                timedOut = true;
            else if (holds())
                return sleep(h, n + 1);
            h.resume();
        });
    }
};
inline WaitWhile waitWhile(MainQueue& queue, std::function<bool()> holds, double interval, int sleeps) {
    return WaitWhile{queue, std::move(holds), interval, sleeps};
}

} // namespace px::script
