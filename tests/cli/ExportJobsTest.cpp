// Runs the built program's export jobs as a user would.
#include "kit/model/CatProfile.h"
#include "kit/sprites/AnimKind.h"
#include "kit/sprites/PixelCanvas.h"

#include "tests/cli/Program.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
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

TEST(ExportJobs, JobsNotAvailableYetSaySoAndFail) {
    Sandbox box;
    const std::vector<std::vector<std::string>> runs{{"--export-bubbles", "bubbles"},
                                                     {"--export-menu", "menu"}};
    for (const auto& args : runs) {
        px::test::Program p(box.dir, args);
        EXPECT_EQ(p.wait(), 1) << args[0];
        EXPECT_EQ(p.out(), "") << args[0];
        EXPECT_EQ(p.err(), "„" + args[0] + "“ ist in dieser Version noch nicht verfügbar.\n");
    }
    EXPECT_FALSE(fs::exists(box.dir / "bubbles"));
    EXPECT_FALSE(fs::exists(box.dir / "menu"));
}
