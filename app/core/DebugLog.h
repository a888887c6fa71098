#pragma once
#include <memory>
#include <string>
#include <string_view>

namespace px {

// The debug log: a file of lines that tests and debugging read (event lines, the away line, the
// status dump). It exists only when the environment names it in "PX_DEBUG_LOG". Each line goes to
// the file at once, in one write, so a crash loses nothing and lines never interleave.
class DebugLog {
  public:
    // Creates the file empty (replacing one that is there) and opens it; null when it cannot.
    static std::unique_ptr<DebugLog> open(const std::string& path);
    // The log that "PX_DEBUG_LOG" asks for; null without the variable.
    static std::unique_ptr<DebugLog> fromEnvironment();

    ~DebugLog();
    DebugLog(const DebugLog&) = delete;
    DebugLog& operator=(const DebugLog&) = delete;

    // Writes the text and a line feed. Control characters in the text are escaped ("\n" becomes
    // the two characters \ and n, others \xNN), so one call is always exactly one line and text
    // from outside (a pet's name, say) can never forge a line of its own.
    void line(std::string_view text);

    // The text as line() writes it, without the line feed.
    static std::string escaped(std::string_view text);

  private:
    explicit DebugLog(int fd) : fd_(fd) {}
    int fd_;
};

} // namespace px
