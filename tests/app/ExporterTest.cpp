/*
 * Runs an export into a temporary folder and reads the results back: PNG strips, enlarged
 * previews, the overview sheet and the JSON description. Sizes and entries are compared with the
 * list of animation kinds, so a new kind also changes the count 37 used here. Another test makes
 * exports fail through paths that cannot be written and checks that the error comes back to the
 * caller. The icon needs no file: it is drawn in memory and compared at chosen pixels.
 */
#include "app/sprites/Exporter.h"
#include "kit/sprites/AnimKind.h"
#include "kit/sprites/Palette.h"

#include "tests/common/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace px;
namespace fs = std::filesystem;

namespace {

using px::test::TempDir;

// A picture that fails to load is recorded as a failure and becomes an empty canvas, so the
// caller's size checks fail too instead of reading an empty result. EXPECT is used because gtest's
// ASSERT macros cannot return from a function that has a value to return.
PixelCanvas png(const fs::path& p) {
    auto c = PixelCanvas::load(p, 64'000'000);
    EXPECT_TRUE(c) << p;
    return c ? *c : PixelCanvas();
}

} // namespace

TEST(Exporter, TemplatesOfOnePet) {
    TempDir tmp;
    const fs::path folder = tmp.path / "new" / "folder"; // does not exist yet
    const CatProfile& cat = CatProfile::defaults()[1];
    ASSERT_TRUE(Exporter::exportTemplates(cat, folder));

    // Every kind has frames (missing ones fall back to idle), so every kind has a strip.
    for (AnimKind k : anim::allCases) {
        const std::string raw(anim::toString(k));
        EXPECT_TRUE(fs::exists(folder / (raw + ".png"))) << raw;
        EXPECT_TRUE(fs::exists(folder / "preview" / (raw + "@8x.png"))) << raw;
    }
    // A strip puts its 32-pixel frames side by side: 192 / 32 = 6 frames of running. The preview
    // is the same strip with both sides times 8, 1536 by 256, and must match scaled(8) exactly.
    const auto run = png(folder / "run.png");
    EXPECT_EQ(run.width(), 192);
    EXPECT_EQ(run.height(), 32);
    const auto runPreview = png(folder / "preview" / "run@8x.png");
    EXPECT_EQ(runPreview.width(), 1536);
    EXPECT_EQ(runPreview.height(), 256);
    EXPECT_EQ(runPreview, run.scaled(8));

    // 37 strips, the widest of 10 frames, on a light background with a one-pixel margin.
    const auto overview = png(folder / "_overview@4x.png");
    // Each row is 32 pixels plus a margin on both sides, all enlarged four times: (320 + 2) * 4 =
    // 1288 wide and 37 * 34 * 4 = 5032 high.
    EXPECT_EQ(overview.width(), (10 * 32 + 2) * 4);
    EXPECT_EQ(overview.height(), 37 * 34 * 4);
    EXPECT_EQ(overview.at(0, 0), RGBA::fromHex("#F3EBDD"));
    const auto idle = png(folder / "idle.png");
    // Idle is the top row, so its pixel (0, 0) lands at (4, 4), just inside the margin. One pixel
    // of each 4 by 4 block is compared, and transparent ones are skipped because the background
    // shows there.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < idle.width(); ++x)
            if (idle.at(x, y).a) {
                ASSERT_EQ(overview.at(4 * (x + 1), 4 * (y + 1)), idle.at(x, y));
            }

    std::ifstream in(folder / "animations.json");
    const auto doc = nlohmann::json::parse(in);
    EXPECT_EQ(doc["cat"], cat.name);
    EXPECT_EQ(doc["facing"], "right");
    EXPECT_EQ(doc["frameSize"], nlohmann::json::array({32, 32}));
    ASSERT_EQ(doc["animations"].size(), 37u);
    for (AnimKind k : anim::allCases) {
        const auto& e = doc["animations"][std::string(anim::toString(k))];
        EXPECT_EQ(e["loops"], anim::loops(k));
        EXPECT_EQ(e["name"], anim::displayName(k));
        // The duration array holds one entry per frame, so its length has to agree with the frame
        // count.
        EXPECT_EQ(e["frames"], e["duration"].size());
    }
    EXPECT_EQ(doc["animations"]["hang"]["duration"][0], 0.168);
    EXPECT_EQ(doc["animations"]["idle"]["duration"][1], 0.12);
    EXPECT_EQ(doc["animations"]["stretch"]["loops"], false);

    // Keys are sorted in the file.
    std::ifstream again(folder / "animations.json");
    // The order can only be checked in the raw text, because nlohmann::json sorts object keys
    // itself when it parses. The first stream was used up by the parser, hence a second one.
    const std::string text((std::istreambuf_iterator<char>(again)), {});
    EXPECT_LT(text.find("\"animations\""), text.find("\"cat\""));
    EXPECT_LT(text.find("\"arch\""), text.find("\"beg\""));
    EXPECT_LT(text.find("\"duration\""), text.find("\"frames\""));

    // A second export overwrites the first.
    ASSERT_TRUE(Exporter::exportTemplates(cat, folder));
}

TEST(Exporter, FailuresEndTheExport) {
    TempDir tmp;
    // The temporary stream closes at the end of this statement, so the regular file exists before
    // the export is pointed at it.
    std::ofstream(tmp.path / "file") << "x";
    const auto r = Exporter::exportAll(tmp.path / "file");
    ASSERT_FALSE(r);
    EXPECT_FALSE(r.error().describe().empty());

    // Places nobody can write, not even root: a folder below a regular file, and a strip whose
    // file name is taken by a folder.
    const auto& cat = CatProfile::defaults()[0];
    const auto below = Exporter::exportTemplates(cat, tmp.path / "file" / "cat");
    ASSERT_FALSE(below);
    EXPECT_NE(below.error().describe().find("file"), std::string::npos) << below.error().describe();
    const std::string first(anim::toString(anim::allCases[0]));
    fs::create_directories(tmp.path / "taken" / (first + ".png"));
    EXPECT_FALSE(Exporter::exportTemplates(cat, tmp.path / "taken"));
    // The JSON must not appear after a strip has failed, or a folder with strips missing would
    // look complete.
    EXPECT_FALSE(fs::exists(tmp.path / "taken" / "animations.json"));
}

TEST(Exporter, Icon) {
    const auto icon = Exporter::iconCanvas();
    ASSERT_EQ(icon.width(), 64);
    ASSERT_EQ(icon.height(), 64);
    const RGBA rim = RGBA::fromHex("#7A4B2E");
    // The corners of the tile are rounded: (6, 6) is still clear although the rim runs through row
    // 6 at x = 17 and through column 6 at y = 30. The right edge mirrors this at 57 = 63 - 6.
    EXPECT_EQ(icon.at(6, 6), RGBA::clear);
    EXPECT_EQ(icon.at(0, 0), RGBA::clear);
    EXPECT_EQ(icon.at(63, 63), RGBA::clear);
    EXPECT_EQ(icon.at(57, 6), RGBA::clear);
    EXPECT_EQ(icon.at(17, 6), rim);
    EXPECT_EQ(icon.at(6, 30), rim);
    EXPECT_EQ(icon.at(57, 30), rim);
    // The gradient's floor band and the window's title-bar dots.
    EXPECT_EQ(icon.at(50, 52), RGBA::fromHex("#E6A564"));
    EXPECT_EQ(icon.at(8, 12), RGBA::fromHex("#FFE9C9").mix(RGBA::fromHex("#F7C88A"), 6 / 43.0));
    EXPECT_EQ(icon.at(50, 26), RGBA::fromHex("#D9DEE6"));
    EXPECT_EQ(icon.at(50, 30), RGBA::white);
    // The three cats sit on it: their outlines are there.
    for (const auto& cat : CatProfile::defaults()) {
        // Each cat is recognised by the exact outline colour of its own palette. More than 20 such
        // pixels are asked for, so a few stray ones do not count as a cat.
        const RGBA outline = Palette(cat.appearance).outline;
        int n = 0;
        for (const auto& p : icon.pixels())
            n += p == outline;
        EXPECT_GT(n, 20) << cat.id;
    }
}
