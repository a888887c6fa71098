/*
 * Carries out one HTTP/1.1 request against a Unix socket or a loopback address and returns the
 * whole answer. exchange() opens a non-blocking connection, sends head and body, and then has a
 * Reader cut the incoming bytes into status line, headers and body. Waiting is done in poll()
 * against absolute deadlines, so a peer that sends single bytes slowly cannot stretch the time.
 * When the Reader stops for a reason of its own it leaves that in failure_, which takes precedence
 * over the general reason exchange() would give.
 */
#include "kit/api/LocalHttp.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

namespace px::http {

namespace {

using Clock = std::chrono::steady_clock;

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Sole owner of a file descriptor, closed with the object; -1 stands for none. The early returns
// in connectTo() rely on this to leave no descriptor open.
class Socket {
  public:
    explicit Socket(int fd = -1) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    Socket(Socket&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    Socket& operator=(Socket&& o) noexcept {
        std::swap(fd_, o.fd_);
        return *this;
    }
    int fd() const { return fd_; }

  private:
    int fd_;
};

// Milliseconds left until `deadline`, 0 at the earliest.
int left(Clock::time_point deadline) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // The lower bound matters: a past deadline would give a negative number, which poll() takes as
    // waiting without end. The upper bound keeps the value within an int.
    return int(std::clamp<long long>(ms, 0, 1'000'000'000));
}

// Waits until `fd` is ready for `events`; false when the time ran out first.
bool await(int fd, short events, Clock::time_point deadline) {
    // After a signal the loop polls again with the time left computed anew, so interruptions do
    // not lengthen the wait.
    for (;;) {
        pollfd p{fd, events, 0};
        int n = ::poll(&p, 1, left(deadline));
        if (n > 0)
            return true;
        if (n == 0)
            return false;
        if (errno != EINTR)
            return true; // the next read or write tells what is wrong
    }
}

// A non-blocking connection to `address`, or the reason there is none.
std::expected<Socket, LocalFailure> connectTo(const sockaddr* address, socklen_t length,
                                              Clock::time_point deadline) {
    // Non-blocking, so that connect, send and recv return at once and await() alone does the
    // waiting; close-on-exec keeps the descriptor out of programs the process starts.
    Socket s(::socket(address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (s.fd() < 0)
        return std::unexpected(LocalFailure::connect);
    if (::connect(s.fd(), address, length) == 0)
        return s;
    if (errno != EINPROGRESS && errno != EAGAIN)
        return std::unexpected(LocalFailure::connect);
    if (!await(s.fd(), POLLOUT, deadline))
        return std::unexpected(LocalFailure::timeout);
    // Being writable only means the attempt is over. SO_ERROR holds its outcome, for example
    // ECONNREFUSED, and 0 when the connection stands.
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(s.fd(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
        return std::unexpected(LocalFailure::connect);
    return s;
}

std::expected<Socket, LocalFailure> open(const LocalRequest& r, Clock::time_point deadline) {
    if (!r.unixSocket.empty()) {
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        // The path needs a closing zero within sun_path: where that holds 108 bytes, as on Linux,
        // 107 characters fit. The zeroed struct supplies the zero.
        if (r.unixSocket.size() >= sizeof a.sun_path)
            return std::unexpected(LocalFailure::connect);
        std::memcpy(a.sun_path, r.unixSocket.data(), r.unixSocket.size());
        return connectTo(reinterpret_cast<const sockaddr*>(&a), sizeof a, deadline);
    }
    const std::string host = lower(r.to.host);
    auto v4 = [&]() -> std::expected<Socket, LocalFailure> {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(std::uint16_t(r.to.port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return connectTo(reinterpret_cast<const sockaddr*>(&a), sizeof a, deadline);
    };
    auto v6 = [&]() -> std::expected<Socket, LocalFailure> {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(std::uint16_t(r.to.port));
        a.sin6_addr = in6addr_loopback;
        return connectTo(reinterpret_cast<const sockaddr*>(&a), sizeof a, deadline);
    };
    if (host == "127.0.0.1")
        return v4();
    if (host == "[::1]")
        return v6();
    // "localhost" is both loopback addresses: the one that answers.
    auto s = v4();
    if (s || s.error() == LocalFailure::timeout)
        return s;
    return v6();
}

bool sendAll(int fd, std::string_view data, Clock::time_point deadline) {
    while (!data.empty()) {
        // Without MSG_NOSIGNAL a peer that has closed the connection would raise SIGPIPE, which
        // ends the process by default.
        ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n > 0) {
            data.remove_prefix(std::size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!await(fd, POLLOUT, deadline))
                return false;
            continue;
        }
        return false;
    }
    return true;
}

// The answer as it comes in: everything read so far, and how it is taken apart.
class Reader {
  public:
    Reader(int fd, Clock::time_point deadline, std::size_t limit)
        : fd_(fd), deadline_(deadline), limit_(limit) {}

    // Reads more; false at the end of the connection, with failure_ set when it was not a clean
    // end.
    bool more() {
        char chunk[16384];
        for (;;) {
            ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n > 0) {
                // Counts unread bytes only. The 64 KiB on top of the limit leave room for head
                // lines and for bytes received ahead; the exact body limit is checked by rest()
                // and exchange().
                if (buffer_.size() - used_ + std::size_t(n) > limit_ + 65536) {
                    failure_ = LocalFailure::tooLarge;
                    return false;
                }
                buffer_.append(chunk, std::size_t(n));
                return true;
            }
            if (n == 0)
                return false;
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (!await(fd_, POLLIN, deadline_)) {
                    failure_ = LocalFailure::timeout;
                    return false;
                }
                continue;
            }
            failure_ = LocalFailure::broken;
            return false;
        }
    }

    // The next line without its CRLF.
    std::optional<std::string> line() {
        for (;;) {
            // used_ marks the start of the unread bytes. The search restarts there after each
            // read, so a CRLF split over two reads is still found.
            auto end = buffer_.find("\r\n", used_);
            if (end != std::string::npos) {
                std::string l = buffer_.substr(used_, end - used_);
                used_ = end + 2;
                return l;
            }
            if (buffer_.size() - used_ > 65536) {
                failure_ = LocalFailure::malformed;
                return std::nullopt;
            }
            if (!more())
                return std::nullopt;
        }
    }

    // Exactly `n` bytes appended to `out`.
    bool take(std::size_t n, std::string& out) {
        while (buffer_.size() - used_ < n)
            if (!more())
                return false;
        out.append(buffer_, used_, n);
        used_ += n;
        compact();
        return true;
    }

    // Everything up to the end of the connection appended to `out`.
    bool rest(std::string& out) {
        for (;;) {
            out.append(buffer_, used_, std::string::npos);
            used_ = buffer_.size();
            compact();
            if (out.size() > limit_) {
                failure_ = LocalFailure::tooLarge;
                return false;
            }
            // With no length given, the end of the connection is the end of the body, so only a
            // recorded failure makes this false.
            if (!more())
                return !failure_;
        }
    }

    std::optional<LocalFailure> failure_;

  private:
    void compact() {
        // Erasing shifts the remaining bytes to the front, so it waits until over 64 KiB are used
        // up instead of running on each small take().
        if (used_ > 65536) {
            buffer_.erase(0, used_);
            used_ = 0;
        }
    }

    int fd_;
    Clock::time_point deadline_;
    std::size_t limit_;
    std::string buffer_;
    std::size_t used_ = 0;
};

std::string trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return std::string(s);
}

std::optional<std::size_t> number(const std::string& s, int base) {
    // An empty text is no zero, and signs or blanks fail below as non-digits, so "-1" gives
    // nothing.
    if (s.empty())
        return std::nullopt;
    std::size_t value = 0;
    for (char c : s) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        // Checked before multiplying: a value of at most 2^48 times 16 plus 15 stays below 2^53,
        // so 64 bits cannot overflow.
        if (value > (std::size_t(1) << 48))
            return std::nullopt;
        value = value * std::size_t(base) + std::size_t(digit);
    }
    return value;
}

} // namespace

std::optional<LocalTarget> localTarget(const std::string& url) {
    constexpr std::string_view scheme = "http://";
    if (url.size() < scheme.size() || lower(std::string_view(url).substr(0, scheme.size())) != scheme)
        return std::nullopt;
    std::string_view rest = std::string_view(url).substr(scheme.size());
    rest = rest.substr(0, rest.find('#'));
    auto slash = rest.find_first_of("/?");
    std::string_view authority = rest.substr(0, slash);
    LocalTarget t;
    t.target = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
    // With "localhost?x=1" after the scheme there is no path; the target becomes "/?x=1", since it
    // has to begin with a slash.
    if (t.target.front() == '?')
        t.target.insert(t.target.begin(), '/');
    std::string_view port;
    // Brackets are handled first because an IPv6 address has colons of its own: "[::1]:8080" gives
    // host "[::1]" and port "8080".
    if (authority.starts_with('[')) {
        auto close = authority.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        t.host = std::string(authority.substr(0, close + 1));
        auto after = authority.substr(close + 1);
        if (!after.empty() && after.front() != ':')
            return std::nullopt;
        port = after.empty() ? after : after.substr(1);
    } else {
        auto colon = authority.find(':');
        t.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos)
            port = authority.substr(colon + 1);
    }
    const std::string host = lower(t.host);
    // Compared as a whole, so a user part as in "user@localhost" or a longer name such as
    // "localhost.example" matches none of them.
    if (host != "localhost" && host != "127.0.0.1" && host != "[::1]")
        return std::nullopt;
    if (!port.empty()) {
        auto p = number(std::string(port), 10);
        if (!p || *p == 0 || *p > 65535)
            return std::nullopt;
        t.port = int(*p);
    }
    return t;
}

std::expected<LocalAnswer, LocalFailure> exchange(const LocalRequest& r) {
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::milliseconds(std::max(0L, r.timeoutMs));
    // Connecting has its own limit but may not outlast the whole: with 20000 ms in all and 10000
    // ms to connect, sending and receiving keep at least 10000.
    const auto connectBy =
        std::min(deadline, start + std::chrono::milliseconds(std::max(0L, r.connectTimeoutMs)));
    auto socket = open(r, connectBy);
    if (!socket)
        return std::unexpected(socket.error());
    // Borrowed: `socket` closes it on return and so has to outlive `in`.
    const int fd = socket->fd();

    std::string head = r.method + " " + r.to.target + " HTTP/1.1\r\nHost: " + r.to.host;
    if (r.to.port != 80) {
        // Appended piece by piece: `":" + std::to_string(...)` draws a false -Wrestrict from GCC 12.
        head += ':';
        head += std::to_string(r.to.port);
    }
    head += "\r\n";
    for (auto& [name, value] : r.headers)
        head += name + ": " + value + "\r\n";
    if (r.body)
        head += "Content-Length: " + std::to_string(r.body->size()) + "\r\n";
    else if (r.method == "POST" || r.method == "PUT" || r.method == "PATCH")
        head += "Content-Length: 0\r\n";
    // Asks the service to close after the answer, which lets a body without a length end; rest()
    // waits for that.
    head += "Connection: close\r\n\r\n";
    // sendAll() does not say why it failed, so the clock decides: past the deadline it is a
    // timeout, before it a broken connection.
    if (!sendAll(fd, head, deadline) || (r.body && !sendAll(fd, *r.body, deadline)))
        return std::unexpected(Clock::now() >= deadline ? LocalFailure::timeout : LocalFailure::broken);

    Reader in(fd, deadline, r.maxAnswerBytes);
    auto failed = [&](LocalFailure otherwise) { return std::unexpected(in.failure_.value_or(otherwise)); };
    LocalAnswer answer;
    // The body's length when the answer gives one.
    std::size_t length = 0;
    bool hasLength = false, chunked = false;
    // Interim answers (100 Continue) come before the real one.
    do {
        auto status = in.line();
        if (!status)
            return failed(LocalFailure::broken);
        // In "HTTP/1.1 200 OK" position 8 is the space and 9 to 11 are the code; twelve characters
        // suffice, as the reason phrase may be missing.
        if (!status->starts_with("HTTP/1.") || status->size() < 12 || (*status)[8] != ' ')
            return failed(LocalFailure::malformed);
        auto code = number(status->substr(9, 3), 10);
        if (!code || *code < 100 || *code > 999)
            return failed(LocalFailure::malformed);
        answer.status = int(*code);
        // Headers of an interim answer must not describe the body of the final one.
        hasLength = chunked = false;
        for (;;) {
            auto header = in.line();
            if (!header)
                return failed(LocalFailure::broken);
            if (header->empty())
                break;
            auto colon = header->find(':');
            if (colon == std::string::npos)
                return failed(LocalFailure::malformed);
            std::string name = lower(std::string_view(*header).substr(0, colon));
            std::string value = trimmed(std::string_view(*header).substr(colon + 1));
            if (name == "content-length") {
                auto n = number(value, 10);
                if (!n)
                    return failed(LocalFailure::malformed);
                length = *n;
                hasLength = true;
            } else if (name == "transfer-encoding") {
                chunked = lower(value).find("chunked") != std::string::npos;
            }
        }
    } while (answer.status < 200);

    // These two have no body, though a 304 may state the length that a 200 would have; reading it
    // would wait for bytes that never come.
    if (answer.status == 204 || answer.status == 304)
        return answer;
    // Checked ahead of the length, so chunked framing wins when an answer gives both.
    if (chunked) {
        for (;;) {
            auto size = in.line();
            if (!size)
                return failed(LocalFailure::broken);
            // Sizes are hexadecimal and may carry an extension after ';': "1a;x=y" means 26 bytes.
            auto n = number(trimmed(size->substr(0, size->find(';'))), 16);
            if (!n)
                return failed(LocalFailure::malformed);
            if (answer.body.size() + *n > r.maxAnswerBytes)
                return std::unexpected(LocalFailure::tooLarge);
            if (*n == 0)
                break;
            std::string crlf;
            // Each chunk's data is followed by a CRLF outside its size; leaving it unread would
            // make the next size line look empty.
            if (!in.take(*n, answer.body) || !in.take(2, crlf))
                return failed(LocalFailure::broken);
            if (crlf != "\r\n")
                return failed(LocalFailure::malformed);
        }
        // Trailers, if any, end with an empty line; the answer is complete without them.
        return answer;
    }
    if (hasLength) {
        if (length > r.maxAnswerBytes)
            return std::unexpected(LocalFailure::tooLarge);
        if (!in.take(length, answer.body))
            return failed(LocalFailure::broken);
        return answer;
    }
    if (!in.rest(answer.body))
        return failed(LocalFailure::broken);
    return answer;
}

} // namespace px::http
