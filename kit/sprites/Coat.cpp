/*
 * Decides the colour of a single coat pixel from its body region and position, following the cat's
 * pattern. The constructor prepares the palette, a set of derived shades and a seed from the base
 * colour's text; after that, colour queries only read them. Irregular markings come from a hash of
 * the grid cell instead of a random generator, so the same pixel gets the same colour on every
 * call. The text fold that makes the seed works on Unicode scalars rather than bytes.
 */
#include "kit/sprites/Coat.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace px {

namespace {

// Decodes one UTF-8 sequence; malformed bytes count as U+FFFD, one byte at a time.
char32_t nextScalar(std::string_view s, std::size_t& i) {
    // The cast keeps bytes from 0x80 up positive where char is signed; the mask tests below depend
    // on that.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    int extra = 0;
    char32_t cp = 0;
    // Smallest value the sequence length may encode. It rejects overlong forms: C0 80 decodes to
    // 0, which is below 0x80.
    char32_t min = 0;
    if (c < 0x80) {
        ++i;
        return c;
    } else if ((c & 0xE0) == 0xC0) {
        extra = 1, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3, cp = c & 0x07, min = 0x10000;
    } else {
        ++i;
        return 0xFFFD;
    }
    // The sequence is cut off by the end of the text; checking first keeps the loop below inside
    // the view.
    if (i + extra >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        const unsigned char cc = byte(i + k);
        if ((cc & 0xC0) != 0x80) {
            // Skips only the lead byte, so the byte that broke the sequence is decoded afresh and
            // a valid character there is not lost.
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += extra + 1;
    return cp;
}

// Grid coordinates: the 64 keeps every pixel of a small canvas non-negative.
int grid(double l) {
    // Position -0.5 falls into cell 63 and 0.5 into cell 64, so the two sides of zero do not share
    // a cell.
    return static_cast<int>(std::floor(l + 64));
}

int itrunc(double x) {
    return static_cast<int>(x);
}

} // namespace

// Multiplies and adds scalar by scalar, with the remainder taken each time to keep the value
// small. With start 7, factor 31 and modulus 9973, "#F" goes 7 × 31 + 35 = 252, then 252 × 31 + 70
// = 7882. Empty text returns the start value as it is.
std::int64_t scalarFold(std::string_view text, std::int64_t start, std::int64_t mul, std::int64_t mod) {
    std::int64_t value = start;
    for (std::size_t i = 0; i < text.size();)
        value = (value * mul + nextScalar(text, i)) % mod;
    return value;
}

int scalarFold(std::string_view text, int start) {
    return static_cast<int>(scalarFold(text, start, 31, 9973));
}

// Seeding from the base colour's text gives cats with the same base string the same van spots. The
// text is hashed as written, so "#ff0000" and "#FF0000" differ.
Coat::Coat(const CatAppearance& a) : pal(a), pattern(a.pattern), seed(scalarFold(a.base, 7)) {
    const RGBA B = pal.base, S = pal.second, A = pal.accent;
    // Filled by position, so this order has to follow the fields of the shade struct.
    shade = {B.darker(0.08), B.lighter(0.12), B.lighter(0.18), B.lighter(0.22), B.lighter(0.25),
             B.mix(S, 0.45), A.lighter(0.12), S.darker(0.06),  S.darker(0.08),  S.darker(0.1)};
}

std::int64_t Coat::cellHash(std::int64_t a, std::int64_t b, std::int64_t k) {
    // Wrapping products are done unsigned; the shifts are arithmetic (they copy the sign bit).
    auto mul = [](std::int64_t x, std::int64_t y) {
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(x) * static_cast<std::uint64_t>(y));
    };
    auto add = [](std::int64_t x, std::int64_t y) {
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(x) + static_cast<std::uint64_t>(y));
    };
    // Separate factors for each input keep cell (1, 2) from hashing like (2, 1), and k gives each
    // region its own layout.
    std::int64_t h = add(add(mul(a, 374761393), mul(b, 668265263)), mul(k, 1442695041));
    // Folds high bits into the low ones, on which the small remainders taken by callers depend.
    h ^= h >> 13;
    h = mul(h, 1274126177);
    h ^= h >> 16;
    // |−2^63| does not exist; that one value maps to the largest one.
    if (h == std::numeric_limits<std::int64_t>::min())
        return std::numeric_limits<std::int64_t>::max();
    // Callers compare remainders such as r <= 1, which a negative hash would always satisfy.
    return h < 0 ? -h : h;
}

RGBA Coat::color(Region region, double u, double v, double lx, double ly, double t) const {
    const RGBA B = pal.base, S = pal.second, A = pal.accent;
    const auto X = [&] { return grid(lx); };
    const auto Y = [&] { return grid(ly); };
    const auto calicoPatch = [&](std::int64_t k) {
        // Patches of 4 × 4 cells: of five remainders two give the base, two the accent and one the
        // second colour.
        const auto r = cellHash(X() / 4, Y() / 4, k) % 5;
        return r <= 1 ? B : r <= 3 ? A : S;
    };
    const auto tortieMottle = [&](std::int64_t k) { return cellHash(X() / 2, Y() / 2, k) % 5 < 2 ? B : A; };
    const auto vanSpot = [&](std::int64_t k) {
        // Spots of 5 × 4 cells: half stay in the second colour, three in ten take the base and two
        // in ten the accent.
        const auto r = cellHash(X() / 5, Y() / 4, k) % 10;
        if (r >= 5)
            return S;
        return (r == 0 || r == 3) ? A : B;
    };

    // Settled before the switch, so the default cases of the other patterns never colour the inner
    // ear. Colorpoint has its own shade for it.
    if (region == Region::earInner && pattern != CoatPattern::colorpoint)
        return pal.pink;

    switch (pattern) {
    case CoatPattern::solid:
        switch (region) {
        case Region::body:
        case Region::haunch:
            return v > 0.75 ? shade.baseDark08 : B;
        case Region::muzzle:
            return shade.baseLight12;
        default:
            return B;
        }
    case CoatPattern::tabby:
        switch (region) {
        case Region::body:
        case Region::haunch:
            if (v > 0.5)
                return shade.baseLight22; // pale belly
            // One cell in four is a stripe, and it shifts one cell left every two rows, which
            // slants the stripes.
            return ((X() + Y() / 2) & 3) == 0 ? A : B;
        case Region::head:
            return (v < -0.3 && X() % 3 == 0) ? A : B; // forehead stripes
        case Region::muzzle:
            return S;
        case Region::leg:
            if (t > 0.85)
                return shade.baseLight18;
            // Bands 1 and 4 of eight are dark, t from 0.125 to 0.25 and 0.5 to 0.625. Band 7 lies
            // in the pale foot handled above.
            return itrunc(8 * t) % 3 == 1 ? A : B;
        case Region::tail:
            if (t > 0.85)
                return A; // dark tip
            return itrunc(10 * t) % 3 == 1 ? A : B;
        default:
            return B;
        }
    case CoatPattern::tuxedo:
        switch (region) {
        case Region::body:
            if (v > 0.3 && u > -0.35)
                return S; // belly
            if (u > 0.55 && v > -0.4)
                return S; // chest
            return B;
        case Region::head:
            return (v > 0.4 && std::abs(u) < 0.6) ? S : B; // chin
        case Region::muzzle:
            return S;
        case Region::leg:
            return t > 0.7 ? S : B; // white socks
        default:
            return B;
        }
    case CoatPattern::calico:
        switch (region) {
        case Region::body:
            return (v > 0.2 || u > 0.6) ? S : calicoPatch(1);
        case Region::haunch:
            return v > 0.3 ? S : calicoPatch(2);
        case Region::head:
            if (v > 0.35)
                return S;
            return lx < -0.5 ? A : B; // split down the middle
        case Region::muzzle:
        case Region::leg:
            return S;
        case Region::ear:
            return lx < 0 ? A : B;
        case Region::tail:
            // Quarters alternate, starting with the base at the root; t of exactly 1 gives band 4
            // and so the base again.
            return itrunc(4 * t) % 2 == 0 ? B : A;
        default:
            return B;
        }
    case CoatPattern::tortie:
        switch (region) {
        case Region::leg:
            return t > 0.8 ? A : tortieMottle(3);
        case Region::muzzle:
            return shade.accentLight12;
        case Region::head:
            return tortieMottle(7);
        default:
            return tortieMottle(5);
        }
    case CoatPattern::bicolor:
        switch (region) {
        case Region::body:
            return v > 0.05 ? S : B;
        case Region::haunch:
            return v > 0.25 ? S : B;
        case Region::head:
            return v > 0.3 ? S : B;
        case Region::muzzle:
        case Region::leg:
            return S;
        default:
            return B;
        }
    case CoatPattern::van:
        switch (region) {
        case Region::body:
            // The seed varies the spots from one base colour to another, and the different offsets
            // keep body and haunch from repeating one layout.
            return v < -0.15 ? vanSpot(std::int64_t(seed) + 11) : S;
        case Region::haunch:
            return v < -0.2 ? vanSpot(std::int64_t(seed) + 12) : S;
        case Region::head: {
            if (!(v < -0.05))
                return S;
            if (std::abs(u) < 0.18 && v > -0.6)
                return S; // a blaze down the forehead
            // Each side has its main colour, with every third column in the other one; the sides
            // swap roles at lx 0.
            const bool third = X() % 3 == 0;
            if (lx < 0)
                return third ? B : A;
            return third ? A : B;
        }
        case Region::muzzle:
        case Region::leg:
            return S;
        case Region::ear:
            return lx < 0 ? A : B;
        case Region::tail:
            if (t < 0.15)
                return S;
            // Rings lie at bands 1, 4 and 7 of nine; the first is shortened because the root up to
            // 0.15 is already plain.
            return itrunc(9 * t) % 3 == 1 ? A : B;
        default:
            return B;
        }
    case CoatPattern::colorpoint:
        // The roles turn around: the second colour is the body, the base colour the points.
        switch (region) {
        case Region::body:
        case Region::haunch:
            return v < -0.6 ? shade.secondDark10 : S; // a shaded back line
        case Region::head:
            return v > -0.1 ? B : shade.baseMixSecond45; // the mask
        case Region::muzzle:
        case Region::ear:
            return B;
        case Region::earInner:
            return shade.baseLight25;
        case Region::leg:
            return t > 0.45 ? B : shade.secondDark06;
        case Region::tail:
            return t > 0.25 ? B : shade.secondDark08;
        }
        return B;
    }
    return B;
}

// Gives the colour that color returns for the end of a leg, t near 1, in each pattern. A change to
// a leg case there needs the same change here, or the paws stand out from the legs.
RGBA Coat::pawColor() const {
    switch (pattern) {
    case CoatPattern::solid:
    case CoatPattern::colorpoint:
        return pal.base;
    case CoatPattern::tabby:
        return shade.baseLight18;
    case CoatPattern::tortie:
        return pal.accent;
    default:
        return pal.second;
    }
}

} // namespace px
