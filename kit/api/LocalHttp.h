#pragma once
// Plain HTTP/1.1 with a server on this machine: over a Unix socket or to a loopback address, never
// TLS. The user's own account service lives there; speaking to it directly spares the process
// libcurl and the TLS and authentication libraries it loads (several megabytes for as long as the
// process runs), which only a remote https address needs.
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace px::http {

// Where a plain "http://" address on a loopback host points.
struct LocalTarget {
    std::string host; // as written, IPv6 in brackets: the Host header
    int port = 80;
    std::string target; // path and query, "/" at least
};

// The address split up when it is plain http to "localhost", "127.0.0.1" or "::1"; nothing for
// any other address (https, another host, no address).
std::optional<LocalTarget> localTarget(const std::string& url);

struct LocalRequest {
    std::string method;
    LocalTarget to;
    // Connects here instead of to the host and port when set.
    std::string unixSocket;
    std::vector<std::pair<std::string, std::string>> headers;
    // Sent with its length; POST, PUT and PATCH without one say they carry nothing.
    std::optional<std::string> body;
    long timeoutMs = 20'000;
    long connectTimeoutMs = 10'000;
    std::size_t maxAnswerBytes = 32u << 20;
};

struct LocalAnswer {
    int status = 0;
    std::string body;
};

enum class LocalFailure {
    connect,  // nobody listens there
    timeout,  // no answer in time
    broken,   // the connection ended before the whole answer came, or none came
    tooLarge, // the answer is longer than allowed
    malformed // the answer is no HTTP
};

// Sends the request on a connection of its own and waits for the whole answer (blocking; for a
// worker thread).
std::expected<LocalAnswer, LocalFailure> exchange(const LocalRequest& request);

} // namespace px::http
