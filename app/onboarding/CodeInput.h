#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace px {

// The one rule for a sign-in code field: only ASCII digits count, at most six are kept, and a
// whole code pasted over digits already there replaces them.
namespace CodeInput {

std::string digits(std::string_view text);
// What an edit from `old` to `text` put in: the part between the prefix and suffix they share.
std::string insertion(std::string_view old, std::string_view text);

} // namespace CodeInput

// The change handler of a code field, with the text it accepted last.
class CodeEntry {
  public:
    struct Outcome {
        // The field must be set to this (the handler then runs again with it).
        std::optional<std::string> writeBack;
        // Six digits are in: submit them.
        bool complete = false;
    };

    // Runs on every change of the field with its new text.
    Outcome changed(const std::string& text, bool busy);
    const std::string& last() const { return last_; }

  private:
    std::string last_;
};

} // namespace px
