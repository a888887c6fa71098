#pragma once
#include <cstdint>
#include <string>

namespace px {

// A failed call to the web service: a German message shown as it is, and the HTTP status
// (0: no answer arrived; -1: the answer could not be read).
struct APIError {
    std::string message;
    int status = 0;
    // Which token the request carried (APIClient::tokenTag), 0 for none. A 401 ends the session
    // only when it answers the token still in use; the token itself never travels in an error.
    std::uint64_t tokenTag = 0;
    // The failure is that of the user's own service on this machine, not of the network: the
    // message names that service.
    bool localService = false;

    static constexpr int offline = 0;
    static constexpr int unreadable = -1;

    static APIError unreadableAnswer() { return {"Die Antwort des Servers war nicht lesbar.", unreadable}; }
};

} // namespace px
