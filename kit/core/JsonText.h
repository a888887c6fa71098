#pragma once
#include "kit/core/Error.h"

#include <nlohmann/json.hpp>

#include <string_view>

namespace px::JsonText {

// Deep enough for any file we write; a document nested deeper is refused before it is parsed, since
// copying or writing such a value recurses once per level and would overflow the stack.
inline constexpr int maxDepth = 256;

// Codes of the errors of domain "JsonText".
inline constexpr int errorSyntax = 1;
inline constexpr int errorTooDeep = 2;

// Whether no array or object in `text` lies more than `limit` levels deep (strings are skipped).
bool nestingWithin(std::string_view text, int limit = maxDepth);

// JSON text from outside (a file, an old record stored as text): malformed or too deeply nested
// text is an error, never an exception or a crash.
Result<nlohmann::json> parse(std::string_view text, int limit = maxDepth);

} // namespace px::JsonText
