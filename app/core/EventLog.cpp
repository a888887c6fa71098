/*
 * Puts a fixed prefix before each note and passes it to one debug log, looked up from the
 * environment once per process.
 */
#include "app/core/EventLog.h"

#include "app/core/DebugLog.h"

#include <memory>
#include <string>

namespace px {

DebugLog* EventLog::debugHandle() {
    static std::unique_ptr<DebugLog> handle = DebugLog::fromEnvironment();
    return handle.get();
}

void EventLog::note(std::string_view text) {
    DebugLog* log = debugHandle();
    if (!log)
        return;
    std::string line = "EVENT ";
    line += text;
    log->line(line);
}

} // namespace px
