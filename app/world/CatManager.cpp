/*
 * Writes event lines to an optional log that is looked up once; a failed first lookup is kept too,
 * so later notes return early.
 */
#include "app/world/CatManager.h"

#include "app/world/DebugLog.h"

#include <memory>
#include <string>

namespace px {

DebugLog* CatManager::debugHandle() {
    static std::unique_ptr<DebugLog> handle = DebugLog::fromEnvironment();
    return handle.get();
}

void CatManager::note(std::string_view text) {
    DebugLog* log = debugHandle();
    if (!log)
        return;
    std::string line = "EVENT ";
    line += text;
    log->line(line);
}

} // namespace px
