/*
 * Follows a photo through to a cat's look: it is reduced to a grid, a region is chosen and
 * sampled, a colour cast is removed, the samples are clustered, and the clusters are classified
 * into a pattern with colours and a summary. Each stage is first tested alone with hand-made
 * input, often right at a limit, and then the whole path is run on generated photos. Colours are
 * handled in Lab and turned into hex text at the end. A last test draws random looks, which need
 * no photo.
 */
#include "kit/sprites/CatLooks.h"
#include "kit/core/Random.h"
#include "kit/model/CatPresets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

// In a namespace of its own: the looks' names (Region among them) would meet the coat's where
// sources are compiled together.
namespace px::test::looks {
using namespace px::CatLooks;

namespace {

// Goes through the hex text, so the colour is rounded to whole channels just as a look's colour
// is.
RGBA fromLab(double l, double a, double b) {
    return RGBA::fromHex(toHex(l, a, b));
}

// A photo of `w` × `h` whose pixel colour a function of the position chooses.
PixelCanvas photo(int w, int h, const std::function<RGBA(int, int)>& at) {
    PixelCanvas c(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            c.set(x, y, at(x, y));
    return c;
}

// Lets the tests state a colour by lightness, chroma and hue, which is how the limits between
// kinds are easiest to read. Chroma 16 at 60 degrees becomes a = 8 and b = 13.86.
Lab polar(double l, double chroma, double hueDegrees) {
    const double r = hueDegrees * 3.14159265358979323846 / 180;
    return {l, chroma * std::cos(r), chroma * std::sin(r)};
}

} // namespace

TEST(CatLooks, ColourConversionsMeetAtTheEnds) {
    EXPECT_EQ(toHex(100, 0, 0), "#FFFFFF");
    EXPECT_EQ(toHex(0, 0, 0), "#000000");
    // This grey and the next come back below as the base and accent of an all-white cat.
    EXPECT_EQ(toHex(40, 0, 0), "#5E5E5E");
    EXPECT_EQ(toHex(18, 0, 0), "#2C2C2C");
    // Far outside the gamut the channels are clamped, never wrapped.
    EXPECT_EQ(toHex(50, 300, -300).size(), 7u);
    const Lab white = toLab(255, 255, 255);
    EXPECT_NEAR(white.l, 100, 0.01);
    EXPECT_NEAR(white.a, 0, 0.02);
    EXPECT_NEAR(white.b, 0, 0.02);
    // The way to Lab and back must lose less than half a channel step, or the rounded hex would
    // differ.
    for (const char* hex : {"#D98B3A", "#2E2D33", "#7FB2D9", "#F6E9D2"}) {
        const RGBA c = RGBA::fromHex(hex);
        const Lab lab = toLab(c.r, c.g, c.b);
        EXPECT_EQ(toHex(lab.l, lab.a, lab.b), hex);
    }
}

TEST(CatLooks, GridRowsFollowTheAspect) {
    // The grid is 160 columns wide and the rows follow from the aspect: 160 × 768 / 1024 = 120. At
    // 1600 × 4 the result would be 0.4, so a minimum of one row keeps the grid from being empty.
    EXPECT_EQ(gridRows(1024, 768), 120);
    EXPECT_EQ(gridRows(1600, 40), 4);
    EXPECT_EQ(gridRows(1600, 4), 1);
    const PixelCanvas grid = toGrid(photo(1600, 40, [](int, int) { return RGBA(10, 20, 30, 255); }));
    EXPECT_EQ(grid.width(), 160);
    EXPECT_EQ(grid.height(), 4);
    EXPECT_EQ(grid.at(80, 2), RGBA(10, 20, 30, 255));
    // A small picture is stretched up to the grid; transparent parts read as black.
    const PixelCanvas up = toGrid(photo(2, 2, [](int x, int) { return x ? RGBA::clear : RGBA::white; }));
    EXPECT_EQ(up.height(), 160);
    EXPECT_EQ(up.at(10, 10), RGBA::white);
    EXPECT_EQ(up.at(150, 10), RGBA(0, 0, 0, 0));
}

TEST(CatLooks, OnlyTheCentreIsSampledAndTooFewCellsGiveNothing) {
    // 160 × 120 cells; the centre is columns 32...127 and rows 18...101 from the top.
    const PixelCanvas grid = toGrid(photo(160, 120, [](int x, int y) {
        const bool inside = x >= 32 && x <= 127 && y >= 18 && y <= 101;
        return inside ? RGBA(200, 100, 50, 255) : RGBA(0, 0, 255, 255);
    }));
    // Columns 32 to 127 are 96 and rows 18 to 101 are 84. With one cell per pixel nothing is
    // blended, so a single blue sample would show that the region reaches too far.
    const auto samples = sample(grid, centreRegion);
    EXPECT_EQ(samples.size(), 96u * 84u);
    const Lab orange = toLab(200, 100, 50);
    EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [&](const Lab& s) { return s == orange; }));

    // One row of 160 cells can never supply enough samples, so there is no result at all rather
    // than a guess.
    EXPECT_FALSE(analyze(photo(160, 1, [](int, int) { return RGBA::white; })));

    // 200 cells in the measured box are not enough; 201 are.
    auto white = [](int, int) { return RGBA::white; };
    // Both photos are 160 wide, so a cell is a pixel: 100 columns by 2 rows make 200 cells, and 67
    // by 3 make 201.
    const Sighting twoRows{{0, 0, 100.0 / 160, 1}, true};
    const Sighting threeRows{{0, 0, 67.0 / 160, 1}, true};
    EXPECT_EQ(sample(toGrid(photo(160, 2, white)), twoRows.box).size(), 200u);
    EXPECT_FALSE(analyze(photo(160, 2, white), std::span(&twoRows, 1)));
    EXPECT_EQ(sample(toGrid(photo(160, 3, white)), threeRows.box).size(), 201u);
    const auto enough = analyze(photo(160, 3, white), std::span(&threeRows, 1));
    ASSERT_TRUE(enough);
    EXPECT_TRUE(enough->foundCat);
}

TEST(CatLooks, TheRecognisersBiggestCatWinsElseAnyAnimalElseTheCentre) {
    const Sighting dog{{0, 0, 0.9, 0.9}, false};
    const Sighting smallCat{{0.1, 0.1, 0.2, 0.2}, true};
    const Sighting bigCat{{0.5, 0.5, 0.4, 0.4}, true};
    const Sighting sameArea{{0.0, 0.0, 0.4, 0.4}, true};
    // The dog covers 0.81 of the picture but loses to any cat. Two cats tie at 0.16, and the
    // earlier one in the list is kept.
    auto [r1, cat1] = locate(std::vector<Sighting>{dog, smallCat, bigCat, sameArea});
    EXPECT_TRUE(cat1);
    EXPECT_DOUBLE_EQ(r1.x, 0.5);
    auto [r2, cat2] = locate(std::vector<Sighting>{dog});
    // The animal's box is still used for measuring, but the flag stays false because no cat was
    // recognised.
    EXPECT_FALSE(cat2);
    EXPECT_DOUBLE_EQ(r2.width, 0.9);
    auto [r3, cat3] = locate({});
    EXPECT_FALSE(cat3);
    EXPECT_DOUBLE_EQ(r3.y, 0.15);
}

TEST(CatLooks, ACastSeenInTheLightestSamplesIsTakenOut) {
    // The 20 lightest are the one at 100 and 19 of those at 80, so their mean lightness is (100 +
    // 19 × 80) / 20 = 81. The cast is subtracted in proportion to lightness, with the factor held
    // at 1: at 100 a full 4 is taken from a and leaves 0, while 100 / 81 would overshoot to -0.94.
    // The samples are reordered in place.
    std::vector<Lab> samples(20, Lab{80, 4, 12});
    samples.push_back({40, 10, 10});
    samples.push_back({100, 4, 12});
    correctCast(samples);
    // Light to dark; the mean of the 20 lightest is L 81, a 4, b 12.
    ASSERT_EQ(samples.size(), 22u);
    EXPECT_DOUBLE_EQ(samples.front().l, 100);
    EXPECT_NEAR(samples.front().a, 0, 1e-9);
    EXPECT_NEAR(samples.front().b, 0, 1e-9);
    EXPECT_NEAR(samples[1].a, 4 - 80.0 / 81 * 4, 1e-9);
    EXPECT_NEAR(samples.back().a, 10 - 40.0 / 81 * 4, 1e-9);
    EXPECT_NEAR(samples.back().b, 10 - 40.0 / 81 * 12, 1e-9);

    // A strongly coloured or dark top is the coat, not a cast.
    std::vector<Lab> ginger(30, Lab{75, 20, 40});
    correctCast(ginger);
    EXPECT_DOUBLE_EQ(ginger[0].a, 20);
    std::vector<Lab> dark(30, Lab{60, 2, 2});
    correctCast(dark);
    EXPECT_DOUBLE_EQ(dark[0].a, 2);
}

TEST(CatLooks, ClusteringCopesWithEqualSamplesAndMergesOnlyBelowTen) {
    // Equal samples leave nothing to tell several centres apart. The result must be one cluster
    // with the whole share, with no empty or duplicate ones beside it.
    const std::vector<Lab> same(300, Lab{50, 10, 10});
    const auto one = cluster(same);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_DOUBLE_EQ(one[0].share, 1);

    std::vector<Lab> two(300, Lab{20, 0, 0});
    // Adds 100 light samples to the 300 dark ones, so the dark share is 300 / 400 = 0.75, and that
    // cluster is expected first.
    two.resize(400, Lab{80, 0, 0});
    const auto c = cluster(two);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_DOUBLE_EQ(c[0].share, 0.75);
    EXPECT_DOUBLE_EQ(c[0].lab.l, 20);

    // The second colour lies 9.9 from the first and joins it; the third lies exactly 10 away and
    // stays. The merged colour is weighted by share: 9.9 × 0.3 / 0.9 = 3.3.
    const auto merged = merge({{{50, 0, 0}, 0.6}, {{50, 9.9, 0}, 0.3}, {{50, 0, 10}, 0.1}});
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_DOUBLE_EQ(merged[0].share, 0.9);
    EXPECT_NEAR(merged[0].lab.a, 3.3, 1e-9);
    EXPECT_DOUBLE_EQ(merged[1].lab.b, 10);
}

TEST(CatLooks, KindsOfClusters) {
    struct Case {
        Lab lab;
        Kind kind;
    };
    // Neighbouring rows sit on either side of a limit, such as chroma 15.9 and 16 or hue 35 and
    // 36. Darkness outranks colour: at lightness 25.9 even a chroma of 40 is black. Changing a
    // limit in the code means changing its pair here.
    const Case cases[] = {
        {polar(75, 15.9, 60), Kind::white}, {polar(75, 16, 60), Kind::cream},
        {polar(25.9, 40, 60), Kind::black}, {polar(26, 5, 60), Kind::gray},
        {polar(60, 25, 35), Kind::brown},   {polar(75, 25, 35), Kind::cream},
        {polar(60, 25, 36), Kind::ginger},  {polar(71, 25, 60), Kind::cream},
        {polar(63, 5, 200), Kind::white},   {polar(50, 15, 200), Kind::brown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kindOf(c.lab), c.kind) << c.lab.l << " " << c.lab.a << " " << c.lab.b;
}

TEST(CatLooks, PatternsFromClusters) {
    // The two browns have hues 355 and 5, which are 10 degrees apart. A plain subtraction would
    // give 350 and miss the tabby.
    const Lab white{95, 0, 2}, black{15, 0, 0}, ginger = polar(55, 45, 60), cream = polar(78, 25, 70),
                                                brown = polar(40, 30, 355), lightBrown = polar(60, 30, 5),
                                                grey{45, 0, 0}, lightGrey{60, 0, 0};
    struct Case {
        const char* what;
        std::vector<Cluster> clusters;
        CoatPattern pattern;
    };
    // The clusters are given directly, so a failure here points to the rules and not to sampling
    // or clustering. White of 0.62 and 0.22 must already count, which fixes both limits as
    // inclusive. A second colour of 0.1 is too small for a tabby, and hues 100 degrees apart are
    // not shades of one coat.
    const std::vector<Case> cases = {
        {"solid black", {{black, 1}}, CoatPattern::solid},
        {"grey tabby", {{grey, 0.6}, {lightGrey, 0.4}}, CoatPattern::tabby},
        {"red-brown tabby across 0 degrees", {{brown, 0.6}, {lightBrown, 0.4}}, CoatPattern::tabby},
        {"tuxedo", {{black, 0.6}, {white, 0.4}}, CoatPattern::tuxedo},
        {"calico", {{white, 0.4}, {ginger, 0.3}, {black, 0.3}}, CoatPattern::calico},
        {"tortie", {{ginger, 0.5}, {black, 0.5}}, CoatPattern::tortie},
        {"van at exactly 0.62 white", {{white, 0.62}, {ginger, 0.38}}, CoatPattern::van},
        {"bicolour at exactly 0.22 white", {{grey, 0.78}, {white, 0.22}}, CoatPattern::bicolor},
        {"colour point", {{cream, 0.5}, {brown, 0.3}, {white, 0.2}}, CoatPattern::colorpoint},
        {"two hues far apart", {{polar(40, 30, 150), 0.6}, {polar(60, 30, 250), 0.4}}, CoatPattern::solid},
        {"second colour too small", {{grey, 0.9}, {lightGrey, 0.1}}, CoatPattern::solid},
    };
    for (const Case& c : cases)
        EXPECT_EQ(classify(c.clusters, false).look.pattern, c.pattern) << c.what;
}

TEST(CatLooks, ColoursAndNamesOfTheLook) {
    // Only white: van without a coloured cluster, grey base of L 40 and its darkened accent.
    const PhotoResult van = classify({{{95, 0, 0}, 1}}, false);
    EXPECT_EQ(van.look.pattern, CoatPattern::van);
    EXPECT_EQ(van.look.base, "#5E5E5E");
    EXPECT_EQ(van.look.accent, "#2C2C2C");
    EXPECT_EQ(van.look.eyes, "#B9B04A");
    EXPECT_EQ(van.look.nose, "#E8A0AC");
    EXPECT_EQ(van.summary, "Weiß mit Flecken (Van) · Weiß 100 %");

    // One black cluster: dark eyes and nose, the accent 22 darker but not below 0.
    const PhotoResult black = classify({{{15, 0, 0}, 1}}, true);
    EXPECT_EQ(black.look.pattern, CoatPattern::solid);
    EXPECT_EQ(black.look.eyes, "#E3B843");
    EXPECT_EQ(black.look.nose, "#4A3A3E");
    EXPECT_EQ(black.look.accent, "#000000");
    EXPECT_EQ(black.look.secondary, toHex(50, 0, 0));
    EXPECT_TRUE(black.foundCat);

    // A tabby's base is the lighter colour, boosted; the accent the darker.
    const Lab dark = polar(40, 20, 60), light = polar(60, 20, 60);
    // The lighter colour has the smaller share, which shows that base and accent are ordered by
    // lightness and not by size. Only a and b are multiplied by 1.3; lightness is left alone.
    const PhotoResult tabby = classify({{dark, 0.8}, {light, 0.2}}, false);
    EXPECT_EQ(tabby.look.pattern, CoatPattern::tabby);
    EXPECT_EQ(tabby.look.base, toHex(60, light.a * 1.3, light.b * 1.3));
    EXPECT_EQ(tabby.look.accent, toHex(40, dark.a * 1.3, dark.b * 1.3));
    EXPECT_EQ(tabby.look.secondary, toHex(95, 0.52 * light.a, 0.52 * light.b));

    // With white the light parts are the white's, tinted.
    const PhotoResult tux = classify({{{15, 0, 0}, 0.6}, {{90, 4, 6}, 0.4}}, false);
    EXPECT_EQ(tux.look.secondary, toHex(93, 0.6, 0.15 * 6 + 2));

    // Summary: up to three kinds of at least 5 %, rounded half away from zero.
    const PhotoResult parts = classify(
        {{{15, 0, 0}, 0.5}, {{50, 0, 0}, 0.326}, {{95, 0, 0}, 0.125}, {polar(55, 45, 60), 0.049}}, false);
    // Looks only at the text from the separator on, so the pattern's name does not matter here.
    // Without a separator substr would throw and fail the test.
    EXPECT_EQ(parts.summary.substr(parts.summary.find(" · ")), " · Schwarz 50 %, Grau 33 %, Weiß 13 %");
}

TEST(CatLooks, PhotosOfMadeUpCats) {
    auto rgb = [](const Lab& l) { return fromLab(l.l, l.a, l.b); };
    struct Case {
        const char* what;
        std::function<RGBA(int, int)> at;
        CoatPattern pattern;
        std::string startsWith;
    };
    const Lab black{15, 0, 0}, white{96, 0, 1}, ginger = polar(55, 45, 60);
    // No sightings are passed, so only the centre is measured, about x 60 to 240 and y 30 to 170.
    // There the tuxedo is about 57 % black and 43 % white, and the calico about 39 % white, 22 %
    // ginger and 39 % black. Moving a border between colours changes these shares and can change
    // the pattern.
    const std::vector<Case> cases = {
        {"solid black", [&](int, int) { return rgb(black); }, CoatPattern::solid,
         "Einfarbig · Schwarz 100 %"},
        {"grey tabby stripes",
         [&](int x, int) {
             // Six of every ten columns are dark. The photo is wider than the grid, so cells on a
             // stripe's edge may hold a blend of both greys.
             return x % 10 < 6 ? rgb({45, 0, 0}) : rgb({60, 0, 0});
         },
         CoatPattern::tabby, "Getigert (Tabby)"},
        {"red-brown tabby across 0 degrees",
         [&](int x, int) { return x % 10 < 6 ? rgb(polar(40, 30, 352)) : rgb(polar(60, 30, 8)); },
         CoatPattern::tabby, "Getigert (Tabby)"},
        {"tuxedo: black back, white chest", [&](int, int y) { return y < 110 ? rgb(black) : rgb(white); },
         CoatPattern::tuxedo, "Smoking (Tuxedo)"},
        {"calico patches",
         [&](int x, int) { return x < 130   ? rgb(white)
                                  : x < 170 ? rgb(ginger)
                                            : rgb(black); },
         CoatPattern::calico, "Glückskatze (Calico)"},
    };
    for (const Case& c : cases) {
        const auto result = analyze(photo(300, 200, c.at));
        ASSERT_TRUE(result) << c.what;
        EXPECT_EQ(result->look.pattern, c.pattern) << c.what << ": " << result->summary;
        EXPECT_TRUE(result->summary.starts_with(c.startsWith)) << c.what << ": " << result->summary;
        EXPECT_FALSE(result->foundCat);
        // Reading the text and writing it again must give the same text, so each colour is in the
        // standard upper-case form.
        for (const std::string* hex : {&result->look.base, &result->look.secondary, &result->look.accent})
            EXPECT_EQ(RGBA::fromHex(*hex).hex(), *hex);
    }
}

TEST(CatLooks, RandomLooksComeFromThePresets) {
    // A fixed seed makes the 200 draws the same on each run, so the checks on the collected sets
    // cannot fail by chance.
    Random random(7);
    std::set<std::string> eyes;
    std::set<std::string> bases;
    for (int i = 0; i < 200; ++i) {
        const CatAppearance look = CatLooks::random(random);
        eyes.insert(look.eyes);
        bases.insert(look.base);
        const auto& presets = CatPresets::all();
        // Only pattern, secondary colour and nose are compared, since eyes and base are varied and
        // need not match the preset.
        const bool fromPreset = std::any_of(presets.begin(), presets.end(), [&](const CatPresets::Preset& p) {
            return p.look.pattern == look.pattern && p.look.secondary == look.secondary &&
                   p.look.nose == look.nose;
        });
        EXPECT_TRUE(fromPreset);
    }
    // Equality works both ways: no other eye colour may appear, and each of the six must have been
    // drawn at least once.
    EXPECT_EQ(eyes,
              (std::set<std::string>{"#C9A227", "#B9B04A", "#7FB2D9", "#E3B843", "#8FBF5A", "#D8A83A"}));
    // Bases must differ widely between draws; picking from a short fixed list would not reach this
    // number.
    EXPECT_GT(bases.size(), 50u);
}

} // namespace px::test::looks
