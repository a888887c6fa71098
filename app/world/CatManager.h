#pragma once
#include <string_view>

namespace px {

class DebugLog;

// The pet roster. For now only its event log, which every subsystem writes to from the start,
// before any roster exists.
class CatManager {
  public:
    // Appends "EVENT " and the text as one line to the debug log when there is one; otherwise the
    // note is dropped at no cost.
    static void note(std::string_view text);

    // The debug log file named by "PX_DEBUG_LOG", created empty at its first use; null without the
    // variable, for the rest of the process. The frame loop's away line and the status dump go here too.
    static DebugLog* debugHandle();
};

} // namespace px
