#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace px {

// An 8-bit colour with straight (not premultiplied) alpha. The four bytes lie in the order r, g, b, a,
// so a vector of RGBA is exactly the byte layout R, G, B, A.
struct RGBA {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    constexpr RGBA() = default;
    constexpr RGBA(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) : r(r), g(g), b(b), a(a) {}

    // Reads "#RRGGBB" (blanks around it allowed, the number sign optional). Never fails: text that is not
    // a colour gives opaque grey (128, 128, 128, 255). Only the first six characters count, so an
    // alpha pair after them is ignored and alpha is always 255; "FFF" is the number 0xFFF, not a shorthand.
    static RGBA fromHex(std::string_view text);

    // "#RRGGBB" in upper case; alpha is not printed.
    std::string hex() const;

    // Perceived brightness 0...1.
    double luminance() const;

    // Each colour channel becomes self * (1 - t) + other * t, rounded half away from zero and clamped;
    // alpha stays self's.
    RGBA mix(RGBA other, double t) const;
    // A mix toward black, alpha kept.
    RGBA darker(double t) const;
    // A mix toward white, alpha kept.
    RGBA lighter(double t) const;

    constexpr bool isVisible() const { return a != 0; }

    // 0xAARRGGBB with the colour channels premultiplied (rounded half away from zero), as a
    // PixelImage holds it.
    std::uint32_t premultipliedARGB32() const;

    constexpr bool operator==(const RGBA&) const = default;

    static const RGBA clear;
    static const RGBA white;
};

inline constexpr RGBA RGBA::clear{0, 0, 0, 0};
inline constexpr RGBA RGBA::white{255, 255, 255, 255};

static_assert(sizeof(RGBA) == 4, "RGBA must be exactly four bytes");

// The mixing rule of one channel, shared with the renderer's colour rules: s * (1 - t) + o * t in double
// precision, rounded half away from zero, clamped to 0...255.
std::uint8_t mixChannel(double s, double o, double t);

std::size_t hashValue(RGBA c);

} // namespace px

template <> struct std::hash<px::RGBA> {
    std::size_t operator()(px::RGBA c) const { return px::hashValue(c); }
};
