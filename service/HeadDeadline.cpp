#include "service/HeadDeadline.h"

#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace {

// The socket the last accept on this thread returned. The library's listening thread accepts and
// then, on the same thread and before it accepts again, gives the connection to the task queue.
thread_local int lastAcceptedSocket = -1;

// The worker's own connection, for the routing hooks that run on it.
thread_local long currentConnection = -1;

} // namespace

// The library calls accept() through the dynamic linker; this definition in the program takes its
// place and only notes the result. accept4 is the kernel's same call under another name.
extern "C" int accept(int socket, sockaddr* address, socklen_t* length) {
    const int accepted = ::accept4(socket, address, length, 0);
    lastAcceptedSocket = accepted;
    return accepted;
}

namespace px::service {

class HeadDeadline::Queue : public httplib::TaskQueue {
  public:
    Queue(HeadDeadline& owner, std::size_t threads) : owner_(owner), pool_(threads) {}

    void enqueue(std::function<void()> fn) override {
        const int socket = lastAcceptedSocket;
        lastAcceptedSocket = -1;
        // The time a connection waits for a free worker counts towards its head's limit.
        const auto accepted = std::chrono::steady_clock::now();
        pool_.enqueue([this, socket, accepted, fn = std::move(fn)] {
            const long id = socket >= 0 ? owner_.begin(socket, accepted) : -1;
            currentConnection = id;
            fn();
            currentConnection = -1;
            if (id >= 0)
                owner_.end(id);
        });
    }
    void shutdown() override { pool_.shutdown(); }

  private:
    HeadDeadline& owner_;
    httplib::ThreadPool pool_;
};

HeadDeadline::HeadDeadline(std::chrono::milliseconds limit) : limit_(limit), watcher_([this] { watch(); }) {}

HeadDeadline::~HeadDeadline() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    watcher_.join();
    for (auto& [id, c] : open_)
        ::close(c.socket);
}

httplib::TaskQueue* HeadDeadline::makeQueue(std::size_t threads) {
    return new Queue(*this, threads);
}

long HeadDeadline::begin(int socket, std::chrono::steady_clock::time_point accepted) {
    const int own = ::dup(socket);
    if (own < 0)
        return -1;
    std::lock_guard lock(mutex_);
    const long id = next_++;
    open_[id] = {own, accepted + limit_, true};
    wake_.notify_all();
    return id;
}

void HeadDeadline::end(long id) {
    std::lock_guard lock(mutex_);
    if (auto it = open_.find(id); it != open_.end()) {
        ::close(it->second.socket);
        open_.erase(it);
    }
}

void HeadDeadline::headRead() {
    std::lock_guard lock(mutex_);
    if (auto it = open_.find(currentConnection); it != open_.end())
        it->second.inHead = false;
}

void HeadDeadline::answered() {
    std::lock_guard lock(mutex_);
    if (auto it = open_.find(currentConnection); it != open_.end()) {
        it->second.inHead = true;
        it->second.deadline = std::chrono::steady_clock::now() + limit_;
    }
    wake_.notify_all();
}

void HeadDeadline::watch() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        auto now = std::chrono::steady_clock::now();
        auto nextCheck = now + limit_;
        for (auto& [id, c] : open_) {
            if (!c.inHead)
                continue;
            if (c.deadline <= now) {
                // The worker's read fails at once and it closes the connection as after a timeout.
                ::shutdown(c.socket, SHUT_RDWR);
                c.inHead = false;
            } else if (c.deadline < nextCheck) {
                nextCheck = c.deadline;
            }
        }
        wake_.wait_until(lock, nextCheck);
    }
}

} // namespace px::service
