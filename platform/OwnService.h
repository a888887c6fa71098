#pragma once
#include <optional>
#include <string>

namespace px {

// How the user's own account service on this computer is doing, as the program that keeps it
// running sees it.
struct OwnServiceStatus {
    enum class Phase {
        starting,  // started, not answering yet
        answering, // answers on its socket (started here or by another program of the user)
        slow,      // started long ago and still not answering; still waited for
        away,      // the service in use ended; another start follows after `pause`
        failed,    // the last start ended before the service answered; tried again after `pause`
        missing,   // there is no px-service to start
    };
    Phase phase = Phase::starting;
    // How the service ended, as the log says it ("it ended on signal 9").
    std::string reason;
    // The signal it ended on, or its exit status.
    std::optional<int> signal;
    std::optional<int> exitStatus;
    // Seconds from the end to the next start (away, failed).
    double pause = 0;
    // Starts that ended before answering or soon after, in a row.
    int failures = 0;

    bool operator==(const OwnServiceStatus&) const = default;
};

} // namespace px
