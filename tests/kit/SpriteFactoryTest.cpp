#include "kit/sprites/SpriteFactory.h"

#include "tests/common/SpriteRoots.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>

using namespace px;
namespace fs = std::filesystem;

namespace {

// A user root and a resource root in a fresh temporary folder, for one test.
class SpriteFolders : public px::test::SpriteRoots {
  protected:
    // A strip of `frames` frames of w x h, frame i marked with its own colour.
    static PixelCanvas strip(int frames, int w = 32, int h = 32, int extraColumns = 0) {
        PixelCanvas c(frames * w + extraColumns, h);
        for (int i = 0; i < frames; ++i)
            for (int y = h / 4; y < h - 2; ++y)
                for (int x = 2; x < w / 2 + i % 3; ++x)
                    c.set(i * w + x, y, RGBA(std::uint8_t(40 + 30 * i), 90, 20, 255));
        return c;
    }
    static void put(const fs::path& folder, const std::string& name, const PixelCanvas& c) {
        fs::create_directories(folder);
        ASSERT_TRUE(c.writePNG(folder / name));
    }
    static void write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    static CatProfile pet(const std::string& id) {
        CatProfile p = CatProfile::defaults().front();
        p.id = id;
        return p;
    }
};

std::set<AnimKind> kinds(const std::map<AnimKind, SpriteAnimation>& m) {
    std::set<AnimKind> out;
    for (const auto& [k, _] : m)
        out.insert(k);
    return out;
}

} // namespace

TEST(SpriteFactory, GeneratedCatHasEveryKind) {
    const auto set = SpriteFactory::build(CatProfile::defaults().front(), false);
    ASSERT_EQ(set->anims().size(), 37u);
    EXPECT_TRUE(set->customKinds().empty());

    std::size_t drawn = 0;
    for (std::size_t k = 0; k <= 27; ++k)
        drawn += set->anims().at(anim::allCases[k]).frames.size();
    EXPECT_EQ(drawn, 147u);
    for (const auto& [kind, a] : set->anims()) {
        EXPECT_EQ(a.loops, anim::loops(kind)) << anim::toString(kind);
        for (const auto& f : a.frames) {
            EXPECT_EQ(f->width(), 32);
            EXPECT_EQ(f->height(), 32);
        }
    }

    // The hang is the climb, centred and slower.
    const auto& climb = (*set)[AnimKind::climb];
    const auto& hang = (*set)[AnimKind::hang];
    ASSERT_EQ(hang.frames.size(), 8u);
    ASSERT_EQ(climb.frames.size(), 8u);
    for (const auto& f : hang.frames)
        EXPECT_NEAR(f->duration(), 0.168, 1e-12);
    EXPECT_TRUE(hang.loops);

    // Dog-only kinds show the very frames of their fallback.
    EXPECT_EQ((*set)[AnimKind::wag].frames, (*set)[AnimKind::happy].frames);
    EXPECT_EQ((*set)[AnimKind::shake].frames, (*set)[AnimKind::stretch].frames);
    EXPECT_FALSE((*set)[AnimKind::shake].loops);
    EXPECT_FALSE((*set)[AnimKind::catchBall].loops);

    // The climb is the walk turned a quarter counter-clockwise.
    const auto& walk = (*set)[AnimKind::walk];
    EXPECT_EQ(climb.frames[3]->canvas(), walk.frames[3]->canvas().rotatedCCW());
}

TEST(SpriteFactory, HangCentresTheClimb) {
    PixelCanvas c(32, 32);
    for (int y = 10; y < 20; ++y)
        for (int x = 2; x < 9; ++x)
            c.set(x, y, RGBA(200, 10, 10, 255)); // opaque columns 2…8
    c.set(30, 0, RGBA(1, 1, 1, 24));             // not solid: ignored
    SpriteAnimation climb{{SpriteFrame::make(c, 0.1)}, true};
    const auto hang = SpriteFactory::hanging(climb);
    ASSERT_EQ(hang.frames.size(), 1u);
    // 32 / 2 − (2 + 8) / 2 = 11
    EXPECT_EQ(hang.frames[0]->canvas(), c.shifted(11, 0));
    EXPECT_NEAR(hang.frames[0]->duration(), 0.14, 1e-12);

    SpriteAnimation empty{{}, false};
    EXPECT_FALSE(SpriteFactory::hanging(empty).loops);
    SpriteAnimation clear{{SpriteFrame::make(PixelCanvas(32, 32), 0.1)}, false};
    EXPECT_EQ(SpriteFactory::hanging(clear).frames, clear.frames);
}

TEST_F(SpriteFolders, WalkOnlyGivesADerivedClimbAndHang) {
    put(userRoot / "cat1", "walk.png", strip(4));
    const auto set = SpriteFactory::build(pet("cat1"), true);
    EXPECT_EQ(set->customKinds(), (std::set<AnimKind>{AnimKind::walk, AnimKind::climb}));

    const auto& walk = (*set)[AnimKind::walk];
    const auto& climb = (*set)[AnimKind::climb];
    const auto& hang = (*set)[AnimKind::hang];
    ASSERT_EQ(walk.frames.size(), 4u);
    ASSERT_EQ(climb.frames.size(), 4u);
    ASSERT_EQ(hang.frames.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(walk.frames[i]->duration(), 0.1, 1e-12);
        EXPECT_NEAR(climb.frames[i]->duration(), 0.12, 1e-12);
        EXPECT_NEAR(hang.frames[i]->duration(), 0.168, 1e-12);
        EXPECT_EQ(climb.frames[i]->canvas(), walk.frames[i]->canvas().rotatedCCW());
    }
    // The rest is generated.
    EXPECT_EQ((*set)[AnimKind::idle].frames.size(), 9u);
    // The dog-only walk kinds follow the custom walk.
    EXPECT_EQ((*set)[AnimKind::sniff].frames, walk.frames);
}

TEST_F(SpriteFolders, AGivenClimbIsKept) {
    put(userRoot / "cat1", "walk.png", strip(4));
    put(userRoot / "cat1", "climb.png", strip(2));
    const auto set = SpriteFactory::build(pet("cat1"), true);
    EXPECT_EQ((*set)[AnimKind::climb].frames.size(), 2u);
    EXPECT_EQ((*set)[AnimKind::climb].frames[1]->canvas(), strip(2).cropped(32, 0, 32, 32));
    EXPECT_EQ((*set)[AnimKind::hang].frames.size(), 2u);
}

TEST_F(SpriteFolders, LeftoverColumnsAreIgnored) {
    put(userRoot / "cat1", "run.png", strip(3, 32, 32, 4)); // 100 x 32
    const auto custom = SpriteFactory::loadCustom("cat1");
    ASSERT_EQ(custom.at(AnimKind::run).frames.size(), 3u);
    EXPECT_EQ(custom.at(AnimKind::run).frames[2]->canvas(), strip(3, 32, 32, 4).cropped(64, 0, 32, 32));
    // Without "sprite.json" the kind's own rate times the frames.
    EXPECT_NEAR(custom.at(AnimKind::run).frames[0]->duration(), 1.0 / 13, 1e-12);
    // Built without custom strips, the folder is not looked at.
    EXPECT_TRUE(SpriteFactory::build(pet("cat1"), false)->customKinds().empty());
}

TEST_F(SpriteFolders, Manifests) {
    struct Case {
        const char* name;
        const char* manifest; // nullptr: no file
        std::size_t frames;   // of the 128 x 32 walk strip; 0: skipped
        double first, last;   // durations of the first and last frame
    };
    const Case cases[] = {
        {"none", nullptr, 4, 0.1, 0.1},
        {"frame width 64", R"({"frameWidth": 64})", 2, 0.1, 0.1},
        {"frame width 0 skips", R"({"frameWidth": 0})", 0, 0, 0},
        {"frame width wider than the strip skips", R"({"frameWidth": 129})", 0, 0, 0},
        {"string frame width ignores the file", R"({"frameWidth": "64", "fps": {"walk": 2}})", 4, 0.1, 0.1},
        {"broken JSON ignores the file", R"({"frameWidth": 64,)", 4, 0.1, 0.1},
        {"not an object", R"([1, 2])", 4, 0.1, 0.1},
        {"wrong fps value ignores the file", R"({"frameWidth": 64, "fps": {"walk": "fast"}})", 4, 0.1, 0.1},
        {"fps 0 is raised to 0.1", R"({"fps": {"walk": 0}})", 4, 10, 10},
        {"fps for another kind", R"({"fps": {"idle": 2, "Walk": 2}})", 4, 0.1, 0.1},
        {"short durations list", R"({"fps": {"walk": 4}, "durations": {"walk": [0.5, 0.01]}})", 4, 0.5, 0.25},
        {"durations below the minimum", R"({"durations": {"walk": [0, 0, 0, -1]}})", 4, 0.02, 0.02},
    };
    for (const auto& c : cases) {
        const fs::path folder = userRoot / "cat1";
        fs::remove_all(folder);
        put(folder, "walk.png", strip(4));
        put(folder, "idle.png", strip(2));
        if (c.manifest)
            write(folder / "sprite.json", c.manifest);
        const auto custom = SpriteFactory::loadCustom("cat1");
        if (c.frames == 0) {
            EXPECT_TRUE(custom.empty()) << c.name;
            continue;
        }
        ASSERT_TRUE(custom.contains(AnimKind::walk)) << c.name;
        const auto& frames = custom.at(AnimKind::walk).frames;
        ASSERT_EQ(frames.size(), c.frames) << c.name;
        EXPECT_NEAR(frames.front()->duration(), c.first, 1e-12) << c.name;
        EXPECT_NEAR(frames.back()->duration(), c.last, 1e-12) << c.name;
    }
}

TEST_F(SpriteFolders, UserRootWinsKindByKindWithItsOwnManifest) {
    put(resourceRoot / "cat1", "walk.png", strip(2));
    put(resourceRoot / "cat1", "sleep.png", strip(2));
    write(resourceRoot / "cat1" / "sprite.json", R"({"fps": {"walk": 2, "sleep": 2}})");
    put(userRoot / "cat1", "walk.png", strip(3));

    const auto custom = SpriteFactory::loadCustom("cat1");
    EXPECT_EQ(kinds(custom), (std::set<AnimKind>{AnimKind::walk, AnimKind::sleep}));
    ASSERT_EQ(custom.at(AnimKind::walk).frames.size(), 3u);
    // The resource folder's manifest does not time the user's strip.
    EXPECT_NEAR(custom.at(AnimKind::walk).frames[0]->duration(), 0.1, 1e-12);
    EXPECT_NEAR(custom.at(AnimKind::sleep).frames[0]->duration(), 0.5, 1e-12);
    // A folder cannot change whether a kind loops.
    EXPECT_TRUE(custom.at(AnimKind::sleep).loops);
}

TEST_F(SpriteFolders, BrokenStripsFallBackToGeneratedArt) {
    write(userRoot / "cat1" / "walk.png", "\x89PNG\r\n\x1a\nthis is not a picture");
    const auto png = strip(2).pngData();
    ASSERT_TRUE(png);
    write(userRoot / "cat1" / "idle.png", std::string(png->begin(), png->begin() + long(png->size() / 2)));
    EXPECT_TRUE(SpriteFactory::loadCustom("cat1").empty());
    const auto set = SpriteFactory::build(pet("cat1"), true);
    EXPECT_TRUE(set->customKinds().empty());
    EXPECT_EQ((*set)[AnimKind::walk].frames.size(), 8u);
}

TEST_F(SpriteFolders, IdsThatAreNoPlainFolderNameReadNothing) {
    // Strips one level above each root, where "../x" would reach.
    put(userRoot.parent_path() / "escape", "walk.png", strip(4));
    put(resourceRoot.parent_path() / "escape", "walk.png", strip(4));
    put(userRoot / "ok", "walk.png", strip(4));
    for (const char* id : {"../escape", "ok/../../escape", "..", ".", "", "/tmp", ".hidden", "a/b"})
        EXPECT_TRUE(SpriteFactory::loadCustom(id).empty()) << id;
    EXPECT_FALSE(SpriteFactory::loadCustom("ok").empty());
    EXPECT_TRUE(SpriteFactory::build(pet("../escape"), true)->customKinds().empty());
}

TEST_F(SpriteFolders, RootsFollowTheEnvironment) {
    EXPECT_EQ(SpriteFactory::userSpritesRoot(), tmp.path / "data" / "Purrmanorix" / "Sprites");
    EXPECT_EQ(SpriteFactory::bundledSpritesRoot(), resourceRoot);
    ::setenv("XDG_DATA_HOME", "relative/path", 1); // not absolute: ignored
    const char* home = std::getenv("HOME");
    if (home && *home) {
        EXPECT_EQ(SpriteFactory::userSpritesRoot(), fs::path(home) / ".local/share/Purrmanorix/Sprites");
    }
}

// A strip's frame count is bounded, whatever its pixel count: a 1-pixel-high strip of a million
// columns would otherwise make a million frames for walk, climb and hang.
TEST_F(SpriteFolders, StripsOfTooManyFramesAreGeneratedArt) {
    const int most = SpriteFactory::maxStripFrames;
    put(userRoot / "cat1", "walk.png", strip(most + 1, 1, 1));
    put(userRoot / "cat1", "idle.png", strip(most, 1, 1));
    // The same with wide frames cut narrow by the manifest.
    put(userRoot / "cat2", "walk.png", strip(8, 64, 4));
    write(userRoot / "cat2" / "sprite.json", R"({"frameWidth": 1})");
    const auto one = SpriteFactory::loadCustom("cat1");
    EXPECT_EQ(kinds(one), std::set<AnimKind>{AnimKind::idle});
    EXPECT_EQ(one.at(AnimKind::idle).frames.size(), std::size_t(most));
    EXPECT_TRUE(SpriteFactory::loadCustom("cat2").empty());
    EXPECT_EQ((*SpriteFactory::build(pet("cat1"), true))[AnimKind::walk].frames.size(), 8u);
}

// Together the strips of one folder stay within a pixel budget, checked from each PNG's header;
// kinds are read in their fixed order and a strip that would pass the budget is skipped whole.
TEST_F(SpriteFolders, AFolderHoldsAtMostItsPixelBudget) {
    // Two frames of 1999 x 1999 leave 4000 pixels of the budget.
    constexpr int bigW = 4000, bigH = 1999;
    static_assert(SpriteFactory::maxFolderPixels - std::uint64_t(bigW) * bigH == 4000);
    PixelCanvas big(bigW, bigH);
    big.fill(RGBA(200, 100, 50, 255));
    put(userRoot / "cat1", "idle.png", big);
    put(userRoot / "cat1", "walk.png", strip(2));          // 2048 pixels: fits, 1952 left
    put(userRoot / "cat1", "run.png", strip(2));           // 2048 more: skipped
    put(userRoot / "cat1", "sleep.png", strip(1, 16, 16)); // 256: fits again
    const auto custom = SpriteFactory::loadCustom("cat1");
    EXPECT_EQ(kinds(custom), (std::set<AnimKind>{AnimKind::idle, AnimKind::walk, AnimKind::sleep}));
    EXPECT_EQ(custom.at(AnimKind::idle).frames.size(), 2u);
    // Each folder has a budget of its own: the resource folder's run is read.
    put(resourceRoot / "cat1", "run.png", strip(3));
    EXPECT_EQ(SpriteFactory::loadCustom("cat1").at(AnimKind::run).frames.size(), 3u);
}

// What is not a regular file of a sane size is not read: a FIFO would block the caller in open(),
// a link to /dev/zero or a huge sparse file would be read without end.
TEST_F(SpriteFolders, SpecialAndOversizedFilesAreNotRead) {
    const fs::path folder = userRoot / "cat1";
    put(folder, "idle.png", strip(2));
    ASSERT_EQ(::mkfifo((folder / "walk.png").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", folder / "run.png");
    ASSERT_EQ(::mkfifo((folder / "sprite.json").c_str(), 0600), 0);
    auto custom = SpriteFactory::loadCustom("cat1");
    EXPECT_EQ(kinds(custom), std::set<AnimKind>{AnimKind::idle});
    EXPECT_EQ(custom.at(AnimKind::idle).frames.size(), 2u); // no manifest: square frames

    fs::remove(folder / "sprite.json");
    fs::create_symlink("/dev/zero", folder / "sprite.json");
    EXPECT_EQ(SpriteFactory::loadCustom("cat1").at(AnimKind::idle).frames.size(), 2u);

    // A 10 GB sprite.json that takes no disk space: refused from its size, not read.
    fs::remove(folder / "sprite.json");
    write(folder / "sprite.json", R"({"frameWidth": 16})");
    fs::resize_file(folder / "sprite.json", 10ull << 30);
    EXPECT_EQ(SpriteFactory::loadCustom("cat1").at(AnimKind::idle).frames.size(), 2u);
    // A strip as large on disk is refused the same way.
    fs::remove(folder / "walk.png");
    const auto png = strip(2).pngData();
    write(folder / "walk.png", std::string(png->begin(), png->end()));
    fs::resize_file(folder / "walk.png", 10ull << 30);
    EXPECT_FALSE(SpriteFactory::loadCustom("cat1").contains(AnimKind::walk));
}

TEST_F(SpriteFolders, ADeeplyNestedManifestIsUnreadable) {
    put(userRoot / "cat1", "idle.png", strip(2, 16, 16));
    write(userRoot / "cat1" / "sprite.json",
          R"({"frameWidth": 8, "durations": {"idle": )" + std::string(100000, '[') + "]}}");
    EXPECT_EQ(SpriteFactory::loadCustom("cat1").at(AnimKind::idle).frames.size(), 2u);
}

// All the user's folders together hold at most their budget while their frames are in use; a walk
// counts three times (its climb and hang are made from it). A folder past what is left gets
// generated art, the resource folders are not counted, and what a released set held is free again.
TEST_F(SpriteFolders, AllUserFoldersTogetherStayWithinOneBudget) {
    const std::uint64_t before = SpriteFactory::userPixelsHeld();
    constexpr int side = 1600; // 2.56 Mpx, 7.68 Mpx with climb and hang
    constexpr std::uint64_t cost = 3ull * side * side;
    const int fit = int((SpriteFactory::maxUserPixels - before) / cost);
    ASSERT_GE(fit, 2);
    PixelCanvas big(side, side);
    big.fill(RGBA(120, 80, 40, 255));
    const int pets = fit + 2;
    for (int i = 0; i < pets; ++i)
        put(userRoot / ("cat" + std::to_string(i)), "walk.png", big);
    put(resourceRoot / "shipped", "walk.png", big);

    std::vector<SpriteSetPtr> sets;
    for (int i = 0; i < pets; ++i)
        sets.push_back(SpriteFactory::build(pet("cat" + std::to_string(i)), true));
    for (int i = 0; i < pets; ++i)
        EXPECT_EQ(sets[std::size_t(i)]->customKinds().contains(AnimKind::walk), i < fit) << i;
    EXPECT_EQ(SpriteFactory::userPixelsHeld(), before + std::uint64_t(fit) * cost);
    EXPECT_LE(SpriteFactory::userPixelsHeld(), SpriteFactory::maxUserPixels);
    EXPECT_TRUE(SpriteFactory::build(pet("shipped"), true)->customKinds().contains(AnimKind::walk));

    // The same folder built again (the panel's preview, a new coat colour) shares its frames.
    const auto again = SpriteFactory::build(pet("cat0"), true);
    EXPECT_EQ((*again)[AnimKind::walk].frames.front(), (*sets[0])[AnimKind::walk].frames.front());
    EXPECT_EQ(SpriteFactory::userPixelsHeld(), before + std::uint64_t(fit) * cost);
    // Changed on disk, it is read anew.
    PixelCanvas small = big.cropped(0, 0, 64, 64);
    put(userRoot / "cat0", "walk.png", small);
    const auto changed = SpriteFactory::build(pet("cat0"), true);
    EXPECT_EQ((*changed)[AnimKind::walk].frames.front()->width(), 64);

    // Released sets give their pixels back: the pet refused before now gets its strip.
    sets.clear();
    EXPECT_EQ(SpriteFactory::userPixelsHeld(), before + 3 * 64 * 64 + 3ull * side * side);
    EXPECT_TRUE(SpriteFactory::build(pet("cat" + std::to_string(pets - 1)), true)
                    ->customKinds()
                    .contains(AnimKind::walk));
}
