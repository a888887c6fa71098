// The tail preview job as a user runs it from the command line.
#include "kit/model/CatProfile.h"
#include "kit/sprites/PixelCanvas.h"

#include "tests/cli/Program.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using px::test::TempDir;

// Runs the program in `dir` (with an empty data folder of its own, so no custom sprites of the
// machine get in).
px::test::Run run(const fs::path& dir, std::vector<std::string> args) {
    return px::test::runProgram(dir, std::move(args));
}

} // namespace

TEST(ExportTails, WritesTheSheetOnPaleGreen) {
    TempDir dir;
    auto r = run(dir.path, {"--export-tails", "tails.png"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    auto sheet = px::PixelCanvas::load(dir.path / "tails.png");
    ASSERT_TRUE(sheet) << sheet.error().describe();
    // Three default cats, walk and run in four moods each: 24 rows of 32-pixel frames.
    EXPECT_EQ(sheet->height(), 24 * 32);
    EXPECT_EQ(sheet->width() % 32, 0);
    EXPECT_EQ(sheet->at(0, 0), (px::RGBA{205, 222, 205, 255}));
    EXPECT_EQ(sheet->at(sheet->width() - 1, sheet->height() - 1), (px::RGBA{205, 222, 205, 255}));
    // Each mood row differs from the plain row above it: the tails were found and moved.
    auto row = [&](int r) { return sheet->cropped(0, r * 32, sheet->width(), 32); };
    for (int block = 0; block < 6; ++block)
        for (int mood = 1; mood < 4; ++mood)
            EXPECT_NE(row(block * 4 + mood), row(block * 4)) << "row " << block * 4 + mood;
}

TEST(ExportTails, DefaultsToTailsPngInTheCurrentFolder) {
    TempDir dir;
    EXPECT_EQ(run(dir.path, {"--export-tails"}).status, 0);
    EXPECT_TRUE(fs::exists(dir.path / "tails.png"));
}

TEST(ExportTails, AnUnwritablePathPrintsTheErrorAndFails) {
    TempDir dir;
    auto r = run(dir.path, {"--export-tails", "no/such/folder/tails.png"});
    EXPECT_EQ(r.status, 1);
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.back(), '\n');
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line: " << r.out;
    EXPECT_EQ(r.out.rfind("Export", 0), std::string::npos) << "the error alone, no prefix: " << r.out;
    EXPECT_FALSE(fs::exists(dir.path / "no"));
}

// Large custom frames make a sheet larger than any picture of ours: the job fails with its one
// line and status 1 before drawing, instead of overflowing its size arithmetic and aborting.
TEST(ExportTails, ASheetTooLargeFailsWithItsLine) {
    TempDir dir;
    const fs::path folder =
        dir.path / ".data" / "Purrmanorix" / "Sprites" / px::CatProfile::defaults().front().id;
    fs::create_directories(folder);
    px::PixelCanvas walk(2000, 2000);
    walk.fill(px::RGBA{120, 80, 40, 255});
    ASSERT_TRUE(walk.writePNG(folder / "walk.png"));
    auto r = run(dir.path, {"--export-tails", "tails.png"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line: " << r.out;
    EXPECT_NE(r.out.find("zu groß"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir.path / "tails.png"));
}

// A line feed in the export name is printed escaped, so the failure stays one line.
TEST(ExportTails, ALineFeedInTheNameIsPrintedEscaped) {
    TempDir dir;
    auto r = run(dir.path, {"--export-tails", "no\nfolder/tails.png"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line: " << r.out;
    EXPECT_NE(r.out.find("no\\nfolder/tails.png"), std::string::npos) << r.out;
}
