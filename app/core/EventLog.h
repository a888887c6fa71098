#pragma once
#include <string_view>

namespace px {

class DebugLog;

// The program's event log, which every subsystem writes to from the start, before any pet exists.
namespace EventLog {

// Appends "EVENT " and the text as one line to the debug log when there is one; otherwise the
// note is dropped at no cost.
void note(std::string_view text);
// The debug log file named by "PX_DEBUG_LOG", created empty at its first use; null without the
// variable, for the rest of the process. The frame loop's away line and the status dump go here too.
DebugLog* debugHandle();

} // namespace EventLog

} // namespace px
