#include "kit/sprites/Coat.h"
#include "kit/sprites/Palette.h"

#include <gtest/gtest.h>

#include <string>

using namespace px;

namespace {

CatAppearance look(CoatPattern pattern, std::string base, std::string secondary, std::string accent) {
    return {pattern, std::move(base), std::move(secondary), std::move(accent), "#C9A43A", "#E8A0AC"};
}

// The coat's colour at a pixel as a role: B, S, A or something else.
char role(const Coat& coat, RGBA c) {
    if (c == coat.pal.base)
        return 'B';
    if (c == coat.pal.second)
        return 'S';
    if (c == coat.pal.accent)
        return 'A';
    return '?';
}

// Roles over a patch of body pixels, which is what a patch layout is.
std::string layout(const Coat& coat, Region region) {
    std::string out;
    for (int y = -6; y < 0; ++y)
        for (int x = -10; x < 10; ++x)
            out += role(coat, coat.color(region, 0, -0.9, x, y, 0));
    return out;
}

} // namespace

TEST(Palette, DarkSolidCatGetsTheFixedOutlineAndPaleLids) {
    auto a = look(CoatPattern::solid, "#3B3A40", "#F2EEE6", "#222126");
    Palette p(a);
    EXPECT_EQ(p.outline, RGBA(14, 12, 16, 255));
    EXPECT_EQ(p.lid, RGBA::fromHex("#3B3A40").lighter(0.45));
    EXPECT_EQ(p.pupil, RGBA(22, 18, 24, 255));
    EXPECT_EQ(p.pink, RGBA(238, 158, 172, 255));
    EXPECT_EQ(p.mouth, RGBA(74, 30, 42, 255));
}

TEST(Palette, OutlineAndLidFollowTheDarkerColour) {
    // Equal luminance (0.4448 both): the accent counts as the darker one.
    Palette tie(look(CoatPattern::solid, "#3C973C", "#FFFFFF", "#C73CA4"));
    EXPECT_EQ(tie.outline, RGBA(76, 23, 62, 255));
    EXPECT_EQ(tie.lid, tie.outline);

    // A pale cat: the darker colour × 0.38 outlines it and closes its eyes.
    Palette pale(look(CoatPattern::solid, "#D98B3A", "#F6E9D2", "#A65A1E"));
    EXPECT_EQ(pale.outline, RGBA::fromHex("#A65A1E").darker(0.62));
    EXPECT_EQ(pale.lid, pale.outline);

    // A base between 0.22 and 0.25: the outline rule as for a pale cat, but lightened lids.
    const RGBA base(60, 60, 60, 255); // luminance 0.235
    ASSERT_GE(base.luminance(), 0.22);
    ASSERT_LT(base.luminance(), 0.25);
    Palette mid(look(CoatPattern::solid, base.hex(), "#FFFFFF", "#FFFFFF"));
    EXPECT_EQ(mid.outline, base.darker(0.62));
    EXPECT_EQ(mid.lid, base.lighter(0.45));

    // Unreadable colours are grey, and still opaque.
    Palette broken(look(CoatPattern::solid, "nonsense", "", "#GG0000"));
    EXPECT_EQ(broken.base, RGBA(128, 128, 128, 255));
}

TEST(Coat, SeedFoldsTheBaseStringAsStored) {
    EXPECT_EQ(Coat(look(CoatPattern::van, "#B86F36", "#FFFFFF", "#000000")).seed, 8766);
    EXPECT_EQ(Coat(look(CoatPattern::van, "#b86f36", "#FFFFFF", "#000000")).seed, 2705);
    EXPECT_EQ(Coat(look(CoatPattern::van, "", "#FFFFFF", "#000000")).seed, 7);
    // Non-ASCII text folds Unicode scalars, not bytes: "é" is one scalar (233).
    EXPECT_EQ(scalarFold("\xC3\xA9", 0), 233);
    EXPECT_EQ(scalarFold("a", 0), 97);
}

TEST(Coat, InnerEarIsPinkExceptForColorpoint) {
    for (auto pattern : coat::allCases) {
        Coat c(look(pattern, "#5B4336", "#EFE3CF", "#3E2C22"));
        const RGBA inner = c.color(Region::earInner, 0, 0, 1, -3, 0);
        if (pattern == CoatPattern::colorpoint)
            EXPECT_EQ(inner, c.pal.base.lighter(0.25));
        else
            EXPECT_EQ(inner, RGBA(238, 158, 172, 255)) << coat::toString(pattern);
    }
}

TEST(Coat, ThresholdsAreStrict) {
    Coat tabby(look(CoatPattern::tabby, "#D98B3A", "#F6E9D2", "#A65A1E"));
    // v = 0.5 is not the pale belly; at X = Y = 64 the stripe rule gives the accent.
    EXPECT_EQ(tabby.color(Region::body, 0, 0.5, 0, 0, 0), tabby.pal.accent);
    EXPECT_EQ(tabby.color(Region::body, 0, 0.51, 0, 0, 0), tabby.pal.base.lighter(0.22));
    EXPECT_EQ(tabby.color(Region::body, 0, 0, 1, 0, 0), tabby.pal.base);

    struct Case {
        CoatPattern pattern;
        Region region;
        double u, v, lx, t;
        char expected;
    };
    const Case cases[] = {
        {CoatPattern::tuxedo, Region::leg, 0, 0, 0, 0.7, 'B'}, // socks start after 0.7
        {CoatPattern::tuxedo, Region::leg, 0, 0, 0, 0.71, 'S'},
        {CoatPattern::tuxedo, Region::body, 0.56, -0.39, 0, 0, 'S'}, // chest
        {CoatPattern::tuxedo, Region::body, -0.35, 0.31, 0, 0, 'B'}, // u must be above -0.35
        {CoatPattern::van, Region::head, 0.5, -0.05, 0, 0, 'S'},     // v ≥ −0.05 is white
        {CoatPattern::van, Region::head, 0.1, -0.5, 0, 0, 'S'},      // the blaze
        {CoatPattern::van, Region::tail, 0, 0, 0, 0.14, 'S'},
        {CoatPattern::bicolor, Region::body, 0, 0.05, 0, 0, 'B'},
        {CoatPattern::bicolor, Region::body, 0, 0.06, 0, 0, 'S'},
        {CoatPattern::calico, Region::head, 0, 0, -0.6, 0, 'A'}, // the head is split down the middle
        {CoatPattern::calico, Region::head, 0, 0, -0.5, 0, 'B'},
        {CoatPattern::calico, Region::tail, 0, 0, 0, 0.3, 'A'},      // trunc(1.2) = 1 is odd
        {CoatPattern::colorpoint, Region::head, 0, -0.1, 0, 0, '?'}, // base mixed with the second
        {CoatPattern::colorpoint, Region::leg, 0, 0, 0, 0.46, 'B'},
    };
    for (const auto& c : cases) {
        Coat coat(look(c.pattern, "#6E6A73", "#F5F2EC", "#2A2320"));
        EXPECT_EQ(role(coat, coat.color(c.region, c.u, c.v, c.lx, 0, c.t)), c.expected)
            << coat::toString(c.pattern) << " u=" << c.u << " v=" << c.v << " lx=" << c.lx << " t=" << c.t;
    }
}

TEST(Coat, PatchLayoutsDependOnTheColourOnlyForVan) {
    const auto a = [](CoatPattern p, const char* base) { return Coat(look(p, base, "#F1ECE3", "#2A2320")); };
    for (auto p : {CoatPattern::calico, CoatPattern::tortie}) {
        const auto one = layout(a(p, "#B86F36"), Region::body);
        EXPECT_EQ(one, layout(a(p, "#6E6A73"), Region::body)) << coat::toString(p);
        EXPECT_NE(one.find('A'), std::string::npos);
        EXPECT_NE(one.find('B'), std::string::npos);
    }
    EXPECT_NE(layout(a(CoatPattern::van, "#C9824A"), Region::body),
              layout(a(CoatPattern::van, "#D59A5E"), Region::body));
}

TEST(Coat, TortieMuzzleAndPaws) {
    Coat c(look(CoatPattern::tortie, "#C9742E", "#F1E6D6", "#2E2623"));
    EXPECT_EQ(c.color(Region::muzzle, 0, 0, 0, 0, 0), c.pal.accent.lighter(0.12));
    EXPECT_EQ(c.pawColor(), c.pal.accent);
    EXPECT_EQ(Coat(look(CoatPattern::tabby, "#D98B3A", "#F6E9D2", "#A65A1E")).pawColor(),
              RGBA::fromHex("#D98B3A").lighter(0.18));
    EXPECT_EQ(Coat(look(CoatPattern::van, "#D98B3A", "#F6E9D2", "#A65A1E")).pawColor(),
              RGBA::fromHex("#F6E9D2"));
}

TEST(Coat, CellHashIsNonNegativeForExtremeInputs) {
    for (std::int64_t a : {std::int64_t(0), std::int64_t(-1), std::int64_t(1) << 62, INT64_MIN, INT64_MAX})
        for (std::int64_t k : {std::int64_t(1), std::int64_t(9984)})
            EXPECT_GE(Coat::cellHash(a, a / 3, k), 0);
}
