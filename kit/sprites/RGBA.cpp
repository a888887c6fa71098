#include "kit/sprites/RGBA.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace px {

namespace {

constexpr RGBA grey{128, 128, 128, 255};

// The length of the white space or line break that `s` starts (or, with `atEnd`, ends) with; 0 for none.
// Besides ASCII blanks this knows the Unicode spaces and line separators, in UTF-8, so a colour pasted
// from a rich-text source still reads.
std::size_t blankLength(std::string_view s, bool atEnd) {
    if (s.empty())
        return 0;
    const char c = atEnd ? s.back() : s.front();
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f')
        return 1;
    static constexpr std::string_view unicodeBlanks[] = {
        "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006",
        "\u2007", "\u2008", "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000"};
    for (std::string_view u : unicodeBlanks)
        if (atEnd ? s.ends_with(u) : s.starts_with(u))
            return u.size();
    return 0;
}

std::optional<unsigned> hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<unsigned>(c - 'A' + 10);
    return std::nullopt;
}

} // namespace

RGBA RGBA::fromHex(std::string_view text) {
    while (std::size_t n = blankLength(text, false))
        text.remove_prefix(n);
    while (std::size_t n = blankLength(text, true))
        text.remove_suffix(n);
    if (!text.empty() && text.front() == '#')
        text.remove_prefix(1);
    text = text.substr(0, 6);
    if (text.empty())
        return grey;
    // Only hexadecimal digits: no blanks, no "0x", no sign. A colour text with any of those is not a
    // colour we wrote, and reading it leniently would turn typos into surprising colours.
    std::uint32_t value = 0;
    for (char c : text) {
        auto d = hexDigit(c);
        if (!d)
            return grey;
        value = value * 16 + *d;
    }
    return RGBA(static_cast<std::uint8_t>((value >> 16) & 0xFF),
                static_cast<std::uint8_t>((value >> 8) & 0xFF), static_cast<std::uint8_t>(value & 0xFF), 255);
}

std::string RGBA::hex() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string s = "#";
    for (std::uint8_t v : {r, g, b}) {
        s += digits[v >> 4];
        s += digits[v & 0xF];
    }
    return s;
}

double RGBA::luminance() const {
    return (0.299 * r + 0.587 * g + 0.114 * b) / 255.0;
}

std::uint8_t mixChannel(double s, double o, double t) {
    double v = std::round(s * (1.0 - t) + o * t);
    // NaN (a weight or channel that is not a number) would make the conversion undefined.
    if (std::isnan(v))
        v = std::isnan(s) ? 0.0 : std::round(s);
    return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
}

RGBA RGBA::mix(RGBA other, double t) const {
    return RGBA(mixChannel(r, other.r, t), mixChannel(g, other.g, t), mixChannel(b, other.b, t), a);
}

RGBA RGBA::darker(double t) const {
    return RGBA(mixChannel(r, 0, t), mixChannel(g, 0, t), mixChannel(b, 0, t), a);
}

RGBA RGBA::lighter(double t) const {
    return RGBA(mixChannel(r, 255, t), mixChannel(g, 255, t), mixChannel(b, 255, t), a);
}

std::size_t hashValue(RGBA c) {
    // Fed in the order r, g, b, a.
    return (static_cast<std::size_t>(c.r) << 24) | (static_cast<std::size_t>(c.g) << 16) |
           (static_cast<std::size_t>(c.b) << 8) | c.a;
}

} // namespace px
