/*
 * Builds the warning first and uses the whole line as the key of a set, so a different key or
 * reason is still logged.
 */
#include "kit/core/StoredRecord.h"

#include "kit/core/Log.h"

#include <mutex>
#include <set>
#include <string>

namespace px::storedRecord {

void startsAnew(std::string_view key, std::string_view what) {
    static std::mutex lock;
    static std::set<std::string, std::less<>> said;
    std::string line = "stored record " + std::string(key) + " did not decode (" + std::string(what) +
                       "); it starts anew from its defaults";
    {
        std::lock_guard guard(lock);
        // insert() reports false for a known line. The lock is released before logging.
        if (!said.insert(line).second)
            return;
    }
    log::warn(line);
}

} // namespace px::storedRecord
