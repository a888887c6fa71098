/*
 * Applies LoginCode's rules to a code field. Text that cleaning alters is written back, and only a
 * call whose text is already clean can report a complete code.
 */
#include "app/onboarding/CodeInput.h"

#include "kit/api/LoginCode.h"

namespace px {

namespace CodeInput {

std::string digits(std::string_view text) {
    return LoginCode::digits(text);
}

std::string insertion(std::string_view old, std::string_view text) {
    return LoginCode::insertion(old, text);
}

} // namespace CodeInput

CodeEntry::Outcome CodeEntry::changed(const std::string& text, bool busy) {
    auto next = LoginCode::clean(text, last_);
    last_ = next;
    Outcome out;
    // While busy, a full code is kept but not reported.
    if (next == text)
        out.complete = next.size() == LoginCode::length && !busy;
    else
        out.writeBack = next;
    return out;
}

} // namespace px
