#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace px::service {

// A time limit on each request head. The HTTP library reads a head one line at a time with a
// timeout per read only: a client that sends a header line every few seconds holds one of the
// worker threads for as long as it likes, and a few hundred such clients starve everyone else.
// The watch cuts a connection whose head has not been read within the limit, on its own thread.
//
// The library hands a connection to a worker without telling the socket; the service learns it
// from the accept call the library makes on its listening thread (see HeadDeadline.cpp).
class HeadDeadline {
  public:
    explicit HeadDeadline(std::chrono::milliseconds limit);
    ~HeadDeadline();
    HeadDeadline(const HeadDeadline&) = delete;
    HeadDeadline& operator=(const HeadDeadline&) = delete;

    // A pool of `threads` workers whose connections are watched; for Server::new_task_queue.
    httplib::TaskQueue* makeQueue(std::size_t threads);

    // On a worker, from the routing hooks: the current request's head is in; its answer is sent
    // (a kept-alive connection then waits for the next head, which has the limit again).
    void headRead();
    void answered();

  private:
    class Queue;
    struct Connection {
        int socket = -1; // our own duplicate: a cut never reaches a number reused meanwhile
        std::chrono::steady_clock::time_point deadline;
        bool inHead = true;
    };
    long begin(int socket, std::chrono::steady_clock::time_point accepted);
    void end(long id);
    void watch();

    const std::chrono::milliseconds limit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::map<long, Connection> open_;
    long next_ = 0;
    bool stopping_ = false;
    std::thread watcher_;
};

} // namespace px::service
