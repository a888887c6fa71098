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

} // namespace px
