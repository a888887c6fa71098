#include "service/RequestWatch.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace px::service {

struct RequestWatch::Connection {
    int socket = -1; // the library's
    int own = -1;    // our own duplicate: a cut never reaches a number reused meanwhile
    const Limits* limits = nullptr;
    bool peerIsThisUser = false;

    // Guarded by the watch's mutex.
    std::chrono::steady_clock::time_point deadline;
    bool timed = true;

    // Touched by the worker only.
    bool inHead = true;
    std::size_t headBytes = 0;
    std::size_t headLines = 0;
    int endMatched = 0; // how much of the blank line that ends the head the last bytes were
    std::size_t bodyBytes = 0;
    std::size_t bodyAllowed = 0;
    bool refused = false;
    Broken broken = Broken::none;
    bool bodyFollows = false;
    std::size_t largeBody = 0; // reserved of the room for larger bodies

    void nextRequest() {
        inHead = true;
        headBytes = headLines = bodyBytes = 0;
        endMatched = 0;
        bodyAllowed = limits->bodyBytes;
        broken = Broken::none;
    }

    ssize_t breakLimit(Broken what) {
        broken = what;
        refused = true;
        errno = ECONNRESET;
        return -1;
    }

    // After the answer to a refused request: the client may still be sending what it was refused
    // for. Closing a socket with unread bytes resets the connection, and the client would lose
    // the answer; so the rest is read and dropped for a moment first, within bounds. The library
    // then reads the end of the connection and closes it.
    void linger() {
        ::shutdown(socket, SHUT_WR);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        std::size_t dropped = 0;
        char buffer[16 * 1024];
        while (dropped < 8 * 1024 * 1024) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            pollfd p{socket, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0)
                break;
            const ssize_t n = ::recvfrom(socket, buffer, sizeof buffer, 0, nullptr, nullptr);
            if (n <= 0)
                break;
            dropped += std::size_t(n);
        }
        ::shutdown(socket, SHUT_RD);
    }

    // The library's read of the request, counted against its limits.
    ssize_t read(void* buffer, std::size_t size, int flags) {
        if (refused)
            return 0;
        const std::size_t room = inHead ? limits->headBytes - std::min(headBytes, limits->headBytes)
                                        : bodyAllowed - std::min(bodyBytes, bodyAllowed);
        if (room == 0)
            return breakLimit(inHead ? Broken::head : Broken::body);
        const ssize_t n = ::recvfrom(socket, buffer, std::min(size, room), flags, nullptr, nullptr);
        if (n <= 0)
            return n;
        const char* p = static_cast<const char*>(buffer);
        for (ssize_t i = 0; i < n; ++i) {
            if (!inHead) {
                bodyBytes += std::size_t(n - i);
                break;
            }
            ++headBytes;
            static constexpr char blankLine[] = "\r\n\r\n";
            const char c = p[i];
            if (c == '\n' && ++headLines > limits->headLines) {
                // The lines before are the library's to read, so that it can still answer; the
                // next read ends the request.
                broken = Broken::head;
                refused = true;
                return i;
            }
            endMatched = c == blankLine[endMatched] ? endMatched + 1 : c == '\r' ? 1 : 0;
            if (endMatched == 4)
                inHead = false;
        }
        if (!inHead && bodyBytes > bodyAllowed)
            return breakLimit(Broken::body);
        return n;
    }
};

} // namespace px::service

namespace {

using px::service::RequestWatch;

// The socket the last accept on this thread returned, with the watch's own duplicate. The
// library's listening thread accepts and then, on the same thread and before it accepts again,
// gives the connection to the task queue.
struct Accepted {
    int socket = -1;
    int own = -1;
};
thread_local Accepted lastAccepted;

// The connection the worker on this thread serves.
thread_local RequestWatch::Connection* currentConnection = nullptr;

// How long the listening thread waits before it tries again after running out of descriptors
// or memory; it grows while the shortage lasts.
thread_local std::chrono::milliseconds acceptPause{0};

bool transientAcceptError(int e) {
    // accept(2): errors of the new connection itself, or a connection given up before it was
    // taken; the next one is fine.
    switch (e) {
    case ECONNABORTED:
    case EINTR:
    case EAGAIN:
    case EPROTO:
    case EPERM:
    case ENETDOWN:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case EOPNOTSUPP:
    case ENETUNREACH:
        return true;
    default:
        return false;
    }
}

bool shortageAcceptError(int e) {
    return e == EMFILE || e == ENFILE || e == ENOBUFS || e == ENOMEM;
}

int acceptWatched(int socket, sockaddr* address, socklen_t* length) {
    int accepted = ::accept4(socket, address, length, 0);
    if (accepted >= 0) {
        const int own = ::fcntl(accepted, F_DUPFD_CLOEXEC, 0);
        if (own >= 0) {
            // Answers go out at once instead of waiting for the client's acknowledgement of the
            // last one (a Unix socket has no such delay and refuses the option).
            int yes = 1;
            ::setsockopt(accepted, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            lastAccepted = {accepted, own};
            acceptPause = std::chrono::milliseconds(0);
            return accepted;
        }
        // Without a descriptor of its own the watch could not limit this connection: it is
        // closed rather than served without a limit.
        const int e = errno;
        ::close(accepted);
        errno = e;
    }
    const int e = errno;
    if (transientAcceptError(e)) {
        // The library gives up on the listening socket for any error but this one, and then
        // tries again.
        errno = EMFILE;
        return -1;
    }
    if (shortageAcceptError(e)) {
        // Out of descriptors or memory, the waiting connection stays readable: without a pause
        // the library would try again at once, hundreds of times a second. Connections wait in
        // the backlog meanwhile.
        if (acceptPause.count() == 0)
            std::fprintf(stderr, "px-service: cannot take a connection: %s; trying again\n",
                         std::strerror(e));
        acceptPause =
            std::clamp(acceptPause * 2, std::chrono::milliseconds(10), std::chrono::milliseconds(200));
        std::this_thread::sleep_for(acceptPause);
        errno = EMFILE;
        return -1;
    }
    errno = e;
    return -1;
}

} // namespace

// The library calls accept(), recv() and send() through the dynamic linker; these definitions in
// the program take their place. accept4, recvfrom and sendto are the kernel's same calls under
// other names.
extern "C" int accept(int socket, sockaddr* address, socklen_t* length) {
    return acceptWatched(socket, address, length);
}

extern "C" ssize_t send(int socket, const void* buffer, size_t size, int flags) {
    auto* c = currentConnection;
    if (c && socket == c->socket && c->bodyFollows && size >= 4 &&
        std::memcmp(static_cast<const char*>(buffer) + size - 4, "\r\n\r\n", 4) == 0) {
        // The library writes an answer's head and its body in two sends; the head waits for the
        // body, so that a small answer is one segment.
        c->bodyFollows = false;
        flags |= MSG_MORE;
    }
    return ::sendto(socket, buffer, size, flags, nullptr, 0);
}

extern "C" ssize_t recv(int socket, void* buffer, size_t size, int flags) {
    auto* c = currentConnection;
    if (!c || socket != c->socket || (flags & MSG_PEEK))
        return ::recvfrom(socket, buffer, size, flags, nullptr, nullptr);
    return c->read(buffer, size, flags);
}

namespace px::service {

// A pool of workers that grows while all are busy and shrinks back once the rush is over.
class RequestWatch::Queue : public httplib::TaskQueue {
  public:
    explicit Queue(RequestWatch& owner) : owner_(owner) {
        std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < owner_.limits_.workers; ++i)
            spawn();
    }
    ~Queue() override { shutdown(); }

    void enqueue(std::function<void()> fn) override {
        Job job{std::move(fn), lastAccepted};
        lastAccepted = {};
        std::vector<std::thread> gone;
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
            if (jobs_.size() > idle_ && threads_.size() < std::max<std::size_t>(1, owner_.limits_.maxWorkers))
                spawn();
            gone.swap(finished_);
        }
        ready_.notify_one();
        for (auto& t : gone)
            t.join();
    }

    void shutdown() override {
        std::vector<std::thread> all;
        {
            std::lock_guard lock(mutex_);
            if (stopping_ && threads_.empty() && finished_.empty())
                return;
            stopping_ = true;
            for (auto& [id, t] : threads_)
                all.push_back(std::move(t));
            threads_.clear();
            for (auto& t : finished_)
                all.push_back(std::move(t));
            finished_.clear();
        }
        ready_.notify_all();
        for (auto& t : all)
            t.join();
    }

  private:
    struct Job {
        std::function<void()> fn;
        Accepted accepted;
    };

    // Under the mutex.
    void spawn() {
        const long id = nextId_++;
        threads_.emplace(id, std::thread([this, id] { work(id); }));
    }

    void work(long id) {
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle_;
            const bool woken = ready_.wait_for(lock, std::chrono::seconds(30),
                                               [this] { return stopping_ || !jobs_.empty(); });
            --idle_;
            if (!jobs_.empty()) {
                Job job = std::move(jobs_.front());
                jobs_.pop_front();
                lock.unlock();
                run(job);
                lock.lock();
                continue;
            }
            if (stopping_)
                return;
            if (!woken && threads_.size() > owner_.limits_.workers) {
                // Idle for a while beyond the ready ones: this worker ends; the next enqueue (or the
                // shutdown) joins it.
                auto it = threads_.find(id);
                finished_.push_back(std::move(it->second));
                threads_.erase(it);
                return;
            }
        }
    }

    void run(Job& job) {
        Connection c;
        c.socket = job.accepted.socket;
        c.own = job.accepted.own;
        c.limits = &owner_.limits_;
        const bool watched = c.own >= 0;
        if (watched) {
            c.nextRequest();
            owner_.begin(c);
            currentConnection = &c;
        }
        job.fn();
        currentConnection = nullptr;
        if (watched)
            owner_.end(c);
    }

    RequestWatch& owner_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Job> jobs_;
    std::map<long, std::thread> threads_;
    std::vector<std::thread> finished_;
    std::size_t idle_ = 0;
    long nextId_ = 0;
    bool stopping_ = false;
};

RequestWatch::RequestWatch(Limits limits) : limits_(limits), watcher_([this] { watch(); }) {}

RequestWatch::~RequestWatch() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    watcher_.join();
}

httplib::TaskQueue* RequestWatch::makeQueue() {
    return new Queue(*this);
}

void RequestWatch::begin(Connection& c) {
    // Only a Unix socket knows the user at its other end; a TCP socket reports a made-up one.
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    ucred peer{};
    socklen_t peerLength = sizeof peer;
    c.peerIsThisUser = ::getsockname(c.socket, reinterpret_cast<sockaddr*>(&local), &length) == 0 &&
                       local.ss_family == AF_UNIX &&
                       ::getsockopt(c.socket, SOL_SOCKET, SO_PEERCRED, &peer, &peerLength) == 0 &&
                       peer.uid == ::getuid();
    std::lock_guard lock(mutex_);
    // The limit starts when a worker takes the connection, not while it waited for one.
    c.deadline = std::chrono::steady_clock::now() + limits_.request;
    c.timed = true;
    open_.insert(&c);
    wake_.notify_all();
}

void RequestWatch::end(Connection& c) {
    std::lock_guard lock(mutex_);
    largeBodies_ -= c.largeBody;
    c.largeBody = 0;
    open_.erase(&c);
    ::close(c.own);
}

void RequestWatch::allowBody(std::size_t bytes) {
    if (auto* c = currentConnection)
        c->bodyAllowed = bytes;
}

bool RequestWatch::reserveLargeBody(std::size_t bytes) {
    auto* c = currentConnection;
    if (!c)
        return true;
    std::lock_guard lock(mutex_);
    largeBodies_ -= c->largeBody;
    c->largeBody = 0;
    if (largeBodies_ + bytes > limits_.largeBodies)
        return false;
    largeBodies_ += bytes;
    c->largeBody = bytes;
    return true;
}

void RequestWatch::releaseLargeBody(Connection& c) {
    std::lock_guard lock(mutex_);
    largeBodies_ -= c.largeBody;
    c.largeBody = 0;
}

void RequestWatch::refuse() {
    if (auto* c = currentConnection)
        c->refused = true;
}

RequestWatch::Broken RequestWatch::broken() const {
    auto* c = currentConnection;
    return c ? c->broken : Broken::none;
}

void RequestWatch::bodyFollows(bool follows) {
    if (auto* c = currentConnection)
        c->bodyFollows = follows;
}

bool RequestWatch::peerIsThisUser() const {
    auto* c = currentConnection;
    return c && c->peerIsThisUser;
}

void RequestWatch::handling(bool running) {
    auto* c = currentConnection;
    if (!c)
        return;
    std::lock_guard lock(mutex_);
    c->timed = !running;
    c->deadline = std::chrono::steady_clock::now() + limits_.request;
    wake_.notify_all();
}

void RequestWatch::answered() {
    auto* c = currentConnection;
    if (!c)
        return;
    if (c->refused)
        c->linger();
    c->nextRequest();
    releaseLargeBody(*c);
    std::lock_guard lock(mutex_);
    c->timed = true;
    c->deadline = std::chrono::steady_clock::now() + limits_.request;
    wake_.notify_all();
}

void RequestWatch::watch() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        auto now = std::chrono::steady_clock::now();
        auto nextCheck = now + limits_.request;
        for (auto* c : open_) {
            if (!c->timed)
                continue;
            if (c->deadline <= now) {
                // The worker's read or write fails at once and it closes the connection as after
                // a timeout.
                ::shutdown(c->own, SHUT_RDWR);
                c->timed = false;
            } else if (c->deadline < nextCheck) {
                nextCheck = c->deadline;
            }
        }
        wake_.wait_until(lock, nextCheck);
    }
}

} // namespace px::service
