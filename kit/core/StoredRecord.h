#pragma once
#include <string_view>

namespace px::storedRecord {

// Says in the log that the record stored under `key` (or a part of it, told by `what`) did not
// decode and starts anew from its defaults. Each line is said once a run: stores read their record
// again on every query.
void startsAnew(std::string_view key, std::string_view what);

} // namespace px::storedRecord
