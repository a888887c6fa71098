/*
 * Puts a prefix and the level tag before each line and writes it to standard error, all three
 * levels through one helper.
 */
#include "kit/core/Log.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace px::log {

namespace {
void write(const char* tag, std::string_view line) {
    static std::mutex m;
    std::lock_guard lock(m);
    std::string s = "purrmanorix ";
    s += tag;
    s += ": ";
    s += line;
    s += '\n';
    // One write under the lock, so lines from different threads cannot mix.
    std::fwrite(s.data(), 1, s.size(), stderr);
}
} // namespace

void info(std::string_view line) {
    write("info", line);
}
void warn(std::string_view line) {
    write("warning", line);
}
void error(std::string_view line) {
    write("error", line);
}

} // namespace px::log
