/*
 * Reduces what is typed or pasted into a code field to at most six ASCII digits. clean() asks
 * insertion() what the edit put in, by comparing old and new text character by character from both
 * ends, and lets a whole code found there replace the field. characters() supplies the units for
 * that comparison.
 */
#include "kit/api/LoginCode.h"

#include <vector>

namespace px::LoginCode {

namespace {

// The text split into characters: a code point with the combining marks that follow it, so an
// accent typed onto a letter counts as a change of that letter.
std::vector<std::string_view> characters(std::string_view s) {
    auto seqLen = [](unsigned char c) -> std::size_t {
        if (c < 0x80)
            return 1;
        if ((c & 0xE0) == 0xC0)
            return 2;
        if ((c & 0xF0) == 0xE0)
            return 3;
        if ((c & 0xF8) == 0xF0)
            return 4;
        return 1;
    };
    auto isCombining = [](std::string_view cp) {
        // U+0300..U+036F (combining diacritical marks) and U+FE0F (variation selector).
        if (cp.size() == 2) {
            auto a = (unsigned char)cp[0], b = (unsigned char)cp[1];
            unsigned v = ((a & 0x1F) << 6) | (b & 0x3F);
            return v >= 0x300 && v <= 0x36F;
        }
        return cp == "\xEF\xB8\x8F";
    };
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        // An invalid lead byte counts as one byte, so the loop always moves on.
        std::size_t n = seqLen((unsigned char)s[i]);
        if (i + n > s.size())
            n = s.size() - i;
        auto cp = s.substr(i, n);
        if (!out.empty() && isCombining(cp)) {
            auto& last = out.back();
            // Both views lie side by side in `s`, so lengthening the first covers the second.
            last = std::string_view(last.data(), last.size() + n);
        } else {
            out.push_back(cp);
        }
        i += n;
    }
    return out;
}

} // namespace

std::string digits(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c >= '0' && c <= '9')
            out.push_back(c);
    return out;
}

std::string pasted(std::string_view text) {
    return digits(text).substr(0, length);
}

std::string insertion(std::string_view old, std::string_view text) {
    auto a = characters(old);
    auto b = characters(text);
    std::size_t p = 0;
    while (p < a.size() && p < b.size() && a[p] == b[p])
        ++p;
    std::size_t s = 0;
    // Bounded by what the prefix left over, so no character counts twice: "11" to "111" has p = 2,
    // s = 0 and inserts "1".
    while (s < a.size() - p && s < b.size() - p && a[a.size() - 1 - s] == b[b.size() - 1 - s])
        ++s;
    std::string out;
    for (std::size_t i = p; i < b.size() - s; ++i)
        out += b[i];
    return out;
}

std::string clean(std::string_view text, std::string_view old) {
    auto typed = digits(insertion(old, text));
    if (typed.size() >= length)
        return typed.substr(0, length);
    // Also covers a paste over "12" that gives "123456": the insertion is just "3456", yet the
    // text holds the whole code.
    return digits(text).substr(0, length);
}

bool isComplete(std::string_view text) {
    return digits(text).size() == length;
}

} // namespace px::LoginCode
