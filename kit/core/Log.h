#pragma once
#include <string_view>

namespace px::log {

// The system log: one English line on standard error, with a level tag.
void info(std::string_view line);
void warn(std::string_view line);
void error(std::string_view line);

} // namespace px::log
