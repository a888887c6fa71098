// Runs the built program's export jobs as a user would.
#include "kit/model/CatProfile.h"
#include "kit/sprites/AnimKind.h"
#include "kit/props/ToyArt.h"
#include "kit/sprites/Glyph.h"
#include "kit/sprites/GlyphCache.h"
#include "kit/sprites/PixelCanvas.h"

#include "tests/cli/Program.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The program's own folder for one test; run() starts it there and waits for its end.
struct Sandbox {
    px::test::TempDir tmp{"px-cli"};
    const fs::path& dir = tmp.path;
    px::test::Run run(std::vector<std::string> args) const {
        return px::test::runProgram(dir, std::move(args));
    }
};

} // namespace

TEST(ExportJobs, SpritesPrintWhereTheyWent) {
    Sandbox box;
    const auto r = box.run({"--export-sprites", "out"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Sprites exportiert nach " + (box.dir / "out").string() + "\n");
    for (const auto& cat : px::CatProfile::defaults()) {
        const fs::path folder = box.dir / "out" / cat.id;
        EXPECT_TRUE(fs::exists(folder / "animations.json")) << cat.id;
        EXPECT_TRUE(fs::exists(folder / "_overview@4x.png")) << cat.id;
        for (auto k : px::anim::allCases) {
            const std::string raw(px::anim::toString(k));
            EXPECT_TRUE(fs::exists(folder / (raw + ".png"))) << raw;
            EXPECT_TRUE(fs::exists(folder / "preview" / (raw + "@8x.png"))) << raw;
        }
    }
}

TEST(ExportJobs, TheSpriteSwitchWinsAndTakesItsDefaultFolderWhenLast) {
    Sandbox box;
    // A plain file where the default folder would go makes the sprite export fail at once, which
    // shows which job ran and where it wrote.
    std::ofstream(box.dir / "sprite-export") << "x";
    const auto r = box.run({"--export-icon", "out.png", "--export-sprites"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.rfind("Export fehlgeschlagen: ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find((box.dir / "sprite-export").string()), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(box.dir / "out.png"));
}

TEST(ExportJobs, IconIs1024Square) {
    Sandbox box;
    auto r = box.run({"--export-icon", "icon.png"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    auto icon = px::PixelCanvas::load(box.dir / "icon.png");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width(), 1024);
    EXPECT_EQ(icon->height(), 1024);

    r = box.run({"--export-icon"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(fs::exists(box.dir / "icon_1024.png"));
}

TEST(ExportJobs, FailuresPrintTheirLineAndEndWithStatusOne) {
    Sandbox box;
    std::ofstream(box.dir / "plain-file") << "x";
    auto r = box.run({"--export-sprites", "plain-file/out"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.rfind("Export fehlgeschlagen: ", 0), 0u) << r.out;
    EXPECT_EQ(r.out.back(), '\n');

    r = box.run({"--export-icon", "no-such-folder/icon.png"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.rfind("Icon-Export fehlgeschlagen: ", 0), 0u) << r.out;
}

TEST(ExportJobs, APathThroughASymbolicLinkGoesWhereTheSystemResolvesIt) {
    Sandbox box;
    fs::create_directories(box.dir / "real" / "sub");
    fs::create_directory_symlink(box.dir / "real" / "sub", box.dir / "lnk");
    const auto r = box.run({"--export-icon", "lnk/../i.png"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(fs::exists(box.dir / "real" / "i.png")); // lnk/.. is real
    EXPECT_FALSE(fs::exists(box.dir / "i.png"));
}

TEST(ExportJobs, MenuPreviewsAreTheSheetAndEightPanelPictures) {
    Sandbox box;
    const auto r = box.run({"--export-menu", "menu"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");

    // The sheet: food glyphs and toys on one baseline, 2 art pixels apart and 1 around, 8 times.
    int w = 0, h = 0;
    auto add = [&](const px::PixelImagePtr& img) {
        ASSERT_TRUE(img);
        w += img->width + 2;
        h = std::max(h, img->height);
    };
    for (px::Glyph g : px::glyph::cravings)
        add(px::GlyphCache::image(g));
    for (const auto* frames : {&px::ToyArt::box(), &px::ToyArt::yarn(), &px::ToyArt::cup()})
        for (std::size_t i = 0; i < 2; ++i)
            add((*frames)[i]->image(true));
    auto sheet = px::PixelCanvas::load(box.dir / "menu" / "hunger-bubbles.png");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->width(), w * 8);
    EXPECT_EQ(sheet->height(), (h + 2) * 8);
    EXPECT_EQ(sheet->at(1, 1), px::RGBA(237, 237, 237, 255));

    std::map<std::string, int> heights;
    for (const char* variant : {"main", "away", "elsewhere", "elsewhere-offline"}) {
        std::optional<px::PixelCanvas> light;
        for (const char* look : {"light", "dark"}) {
            const std::string name = std::string("menu-") + variant + "-" + look + ".png";
            auto pic = px::PixelCanvas::load(box.dir / "menu" / name);
            ASSERT_TRUE(pic) << name;
            EXPECT_EQ(pic->width(), 680) << name;
            EXPECT_EQ(pic->height() % 2, 0) << name;
            heights[variant] = pic->height();
            if (!light)
                light = *pic;
            else
                EXPECT_NE(light->at(340, pic->height() - 4), pic->at(340, pic->height() - 4)) << name;
        }
    }
    // The main panel shows the cards and tiles; away and elsewhere show their own, shorter scenes.
    EXPECT_GT(heights["main"], heights["away"]);
    EXPECT_GT(heights["main"], heights["elsewhere"]);

    // A second run reuses the folder and overwrites the pictures.
    EXPECT_EQ(box.run({"--export-menu", "menu"}).status, 0);
}

TEST(ExportJobs, BubblesAreTheGreetingAndTheHint) {
    Sandbox box;
    const auto r = box.run({"--export-bubbles"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    for (const char* name : {"bubble0.png", "bubble1.png"}) {
        auto pic = px::PixelCanvas::load(box.dir / "bubbles" / name);
        ASSERT_TRUE(pic) << name;
        EXPECT_GE(pic->width(), 60) << name;
        EXPECT_LE(pic->width(), 250 + 20) << name;
        // title, gap, text, padding and the tail
        EXPECT_GT(pic->height(), 2 * 14 + 3 + 20 + 8) << name;
    }
    // The greeting's tail points down: the top row is the body's outline, not empty in the middle;
    // the hint's points up: its top row is empty but for the tip.
    auto greeting = px::PixelCanvas::load(box.dir / "bubbles" / "bubble0.png");
    auto hint = px::PixelCanvas::load(box.dir / "bubbles" / "bubble1.png");
    ASSERT_TRUE(greeting && hint);
    EXPECT_GT(greeting->at(greeting->width() / 4, 1).a, 0);
    EXPECT_EQ(hint->at(hint->width() / 4, 1).a, 0);
    EXPECT_EQ(greeting->at(greeting->width() / 4, greeting->height() - 2).a, 0);
}

TEST(ExportJobs, PictureExportsIntoAnUnwritablePlaceFail) {
    Sandbox box;
    std::ofstream(box.dir / "plain-file") << "x";
    auto r = box.run({"--export-bubbles", "plain-file/out"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.rfind("Bubble-Export fehlgeschlagen: ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("plain-file/out"), std::string::npos) << r.out;

    r = box.run({"--export-menu", "plain-file/out"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("plain-file/out"), std::string::npos) << r.out;

    // A folder that exists but takes no files: the first write fails.
    if (::geteuid() != 0) {
        fs::create_directories(box.dir / "locked");
        fs::permissions(box.dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
        r = box.run({"--export-bubbles", "locked"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out.rfind("Bubble-Export fehlgeschlagen: ", 0), 0u) << r.out;
        r = box.run({"--export-menu", "locked"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find("hunger-bubbles.png"), std::string::npos) << r.out;
        fs::permissions(box.dir / "locked", fs::perms::owner_all);
    }
}
