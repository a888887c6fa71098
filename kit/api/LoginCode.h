#pragma once
#include <string>
#include <string_view>

namespace px {

// The rules of the six-digit sign-in code that a code field applies.
namespace LoginCode {

inline constexpr std::size_t length = 6;

// The ASCII digits "0" to "9" of the text, in order (other kinds of digits do not count).
std::string digits(std::string_view text);
// The first six of those digits.
std::string pasted(std::string_view text);
// The text that an edit from `old` to `text` put in (empty when it only removed characters).
std::string insertion(std::string_view old, std::string_view text);
// The field's content after an edit: a whole code pasted in one go replaces what was there;
// otherwise the first six digits of the new text.
std::string clean(std::string_view text, std::string_view old);
// Exactly six digits.
bool isComplete(std::string_view text);

} // namespace LoginCode
} // namespace px
