#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace px {

// The first `n` characters (code points) of UTF-8 text, never cutting one apart.
inline std::string firstCharacters(std::string_view s, std::size_t n) {
    std::size_t i = 0, count = 0;
    while (i < s.size() && count < n) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
            ++i;
        ++count;
    }
    return std::string(s.substr(0, i));
}

// Replaces every byte that does not belong to a well-formed UTF-8 sequence (a stray continuation
// byte, a sequence cut short, an overlong form, a surrogate, a value past U+10FFFF) with U+FFFD, so
// one bad byte costs one character and not the text around it. Returns how many were replaced.
inline std::size_t repairUtf8(std::string& s) {
    auto byteAt = [&s](std::size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u; };
    auto continuation = [](unsigned c) { return (c & 0xC0) == 0x80; };
    std::string out;
    std::size_t replaced = 0, i = 0;
    while (i < s.size()) {
        const unsigned c = byteAt(i);
        std::size_t length = 0;
        if (c < 0x80) {
            length = 1;
        } else if (c >= 0xC2 && c <= 0xDF) {
            length = continuation(byteAt(i + 1)) ? 2 : 0;
        } else if (c >= 0xE0 && c <= 0xEF) {
            const unsigned c1 = byteAt(i + 1);
            const bool first = c == 0xE0   ? (c1 >= 0xA0 && c1 <= 0xBF)
                               : c == 0xED ? (c1 >= 0x80 && c1 <= 0x9F)
                                           : continuation(c1);
            length = first && continuation(byteAt(i + 2)) ? 3 : 0;
        } else if (c >= 0xF0 && c <= 0xF4) {
            const unsigned c1 = byteAt(i + 1);
            const bool first = c == 0xF0   ? (c1 >= 0x90 && c1 <= 0xBF)
                               : c == 0xF4 ? (c1 >= 0x80 && c1 <= 0x8F)
                                           : continuation(c1);
            length = first && continuation(byteAt(i + 2)) && continuation(byteAt(i + 3)) ? 4 : 0;
        }
        if (length == 0) {
            if (replaced == 0)
                out.assign(s, 0, i);
            out += "\xEF\xBF\xBD";
            ++replaced;
            ++i;
            continue;
        }
        if (replaced > 0)
            out.append(s, i, length);
        i += length;
    }
    if (replaced > 0)
        s = std::move(out);
    return replaced;
}

} // namespace px
