#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <set>
#include <thread>

namespace px::service {

// Watches every connection the service serves: how long its request may take and how many bytes
// it may send.
//
// The HTTP library reads a request with a timeout per read only and keeps a line of any length and
// any number of header lines: a client that sends a byte every few seconds holds a worker for as
// long as it likes, and one that sends megabytes of headers or of a chunked body makes the
// service keep them all. Here each request's head and body together must come within the time
// limit (the watch cuts the connection on its own thread otherwise), the head within a number of
// bytes and lines, and the body within the bytes the routing hooks allow once they have seen the
// head. A connection that broke a limit is answered and then closed.
//
// The workers are a pool that grows while all of them are busy, up to a maximum: a few hundred
// slow clients each hold one until their limit cuts them, and a request that comes meanwhile gets
// a worker of its own. Time spent waiting for a worker does not count towards a request's limit.
//
// The library hands a connection to a worker without telling the socket, and reads and accepts
// through the C library; the service learns of both by taking the place of those calls (see
// RequestWatch.cpp).
class RequestWatch {
  public:
    struct Limits {
        // How long a request may take to arrive, head and body, however slowly it trickles in; and
        // again how long its answer may take to be written.
        std::chrono::milliseconds request{10000};
        std::size_t workers = 64;     // kept ready
        std::size_t maxWorkers = 512; // serving at once; further connections wait for one
        std::size_t headBytes = 16 * 1024;
        std::size_t headLines = 100;
        // The body bytes a request may send until the routing hooks allow more.
        std::size_t bodyBytes = 64 * 1024;
        // The larger bodies all requests at once may send: what the service holds in memory.
        std::size_t largeBodies = 16 * 1024 * 1024;
    };
    explicit RequestWatch(Limits limits);
    ~RequestWatch();
    RequestWatch(const RequestWatch&) = delete;
    RequestWatch& operator=(const RequestWatch&) = delete;

    // The pool of workers whose connections are watched; for Server::new_task_queue.
    httplib::TaskQueue* makeQueue();

    // On a worker, from the routing hooks, for the request it is serving.
    // The body may be `bytes` long (its transfer coding included).
    void allowBody(std::size_t bytes);
    // Takes `bytes` of the room for larger bodies for the current request until it is answered;
    // false when there is not that much room left.
    bool reserveLargeBody(std::size_t bytes);
    // Answer, then close: the rest of the request is not read (only dropped for a moment).
    void refuse();
    // Which limit the current request broke, if any.
    enum class Broken { none, head, body };
    Broken broken() const;
    // A handler runs: the time limit waits until its answer is ready, which then has the limit
    // for being written.
    void handling(bool running);
    // The answer is written; a kept-alive connection waits for its next head, under the limit again.
    void answered();
    // The answer about to be written has a body: its head waits for it, and both go out together.
    void bodyFollows(bool follows);
    // Whether the other end of the connection is a process of the user this service runs as (only
    // a Unix socket tells).
    bool peerIsThisUser() const;

    // One connection while a worker serves it (defined in RequestWatch.cpp).
    struct Connection;

  private:
    class Queue;
    void begin(Connection& c);
    void releaseLargeBody(Connection& c);
    void end(Connection& c);
    void watch();

    const Limits limits_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::set<Connection*> open_;
    std::size_t largeBodies_ = 0; // reserved by the requests being read
    bool stopping_ = false;
    std::thread watcher_;
};

} // namespace px::service
