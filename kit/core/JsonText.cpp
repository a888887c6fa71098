/*
 * Parses JSON only after a linear scan has shown that its nesting stays within the limit, so text
 * that is too deep never reaches the parser.
 */
#include "kit/core/JsonText.h"

namespace px::JsonText {

bool nestingWithin(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            // A backslash hides the next character, so an escaped quote does not end the string
            // and brackets inside it stay uncounted.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With limit 2, "[[]]" passes and a third opening bracket inside it ends the scan.
            if (++depth > limit)
                return false;
        } else if (c == ']' || c == '}') {
            // Unbalanced text is the parser's to refuse.
            --depth;
        }
    }
    return true;
}

Result<nlohmann::json> parse(std::string_view text, int limit) {
    if (!nestingWithin(text, limit))
        return fail("JsonText", errorTooDeep, "nested more than " + std::to_string(limit) + " levels deep");
    // The last argument turns exceptions off; bad text comes back as a discarded value instead.
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded())
        return fail("JsonText", errorSyntax, "not valid JSON");
    return j;
}

} // namespace px::JsonText
