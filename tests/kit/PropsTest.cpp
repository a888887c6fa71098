/*
 * Exercises the props from the household's choice of them down to single pixels. Variant lists and
 * picture strips are looked up in the user and resource folders first, and built-in lists and
 * drawings take over where those have nothing; the frame choice, dirt and litter are then computed
 * from plain numbers. PropArt and PropVariants keep what they have looked up in state shared by
 * the whole process. A test that changes a file after a lookup therefore has to call forget()
 * before it can expect the change to show.
 */
#include "kit/props/DogText.h"
#include "kit/props/PropArt.h"
#include "kit/props/PropDrawing.h"
#include "kit/props/PropLook.h"
#include "kit/props/PropSetup.h"
#include "kit/props/PropVariants.h"
#include "tests/common/ArtSheet.h"
#include "tests/common/SpriteRoots.h"
#include "tests/common/TestShots.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace px;

namespace {

// Our drawn frames, whatever picture folders this machine has.
std::vector<SpriteFramePtr> drawn(const char* name) {
    // The result of PropDrawing::frames is dereferenced unchecked below, so the name must be one
    // it can draw. The 0.15 seconds match what PropArt gives the frames it cuts from strips.
    std::vector<SpriteFramePtr> out;
    auto canvases = PropDrawing::frames(name);
    for (auto& c : *canvases)
        out.push_back(SpriteFrame::make(c, 0.15));
    return out;
}

// Passing nullopt leaves the species unset, which the household table below treats like having no
// pets at all.
CatProfile pet(std::optional<std::string> species) {
    CatProfile p;
    p.species = std::move(species);
    return p;
}

// Gives each test its own pair of props folders and starts and ends it with empty lookups. The
// files a test writes are the pictures it sees, whatever ran before it.
class PropArtFolders : public test::SpriteRoots {
  protected:
    // Initialised while the fixture is constructed, before SetUp runs, so the base class must
    // already know both roots by then.
    std::filesystem::path resProps = resourceRoot / "props";
    std::filesystem::path userProps = userRoot / "props";

    // The base goes first because the folders are created below its roots. Forgetting comes last,
    // so that nothing looked up by an earlier test answers for the new folders.
    void SetUp() override {
        SpriteRoots::SetUp();
        std::filesystem::create_directories(resProps);
        std::filesystem::create_directories(userProps);
        PropArt::forget();
        PropVariants::forget();
    }
    // Drops the lookups before the base cleans up, so that pictures from this test's folders
    // cannot turn up in a later one.
    void TearDown() override {
        PropArt::forget();
        PropVariants::forget();
        SpriteRoots::TearDown();
    }
    // The assertion sits in a helper, so a failed write ends the helper and marks the test as
    // failed, but the calling test runs on.
    static void strip(const std::filesystem::path& path, int w, int h, RGBA colour = {200, 10, 10, 255}) {
        PixelCanvas c(w, h);
        c.fill(colour);
        ASSERT_TRUE(c.writePNG(path));
    }
    static void text(const std::filesystem::path& path, std::string_view body) {
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the caller's next line reads it.
        std::ofstream(path) << body;
    }
};

} // namespace

// In these rows the second and fifth flags come with a dog, the first and fourth with a cat, and
// the third is set throughout. An empty household and a pet without a species both get the cat's
// set.
TEST(PropSetup, HouseholdsGetTheirProps) {
    struct Case {
        std::vector<CatProfile> profiles;
        PropSetup want;
    } cases[] = {
        {{pet("dog")}, {false, true, true, false, true}},
        {{pet("dog"), pet("cat")}, {true, true, true, true, true}},
        {{}, {true, false, true, true, false}},
        {{pet(std::nullopt)}, {true, false, true, true, false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PropSetup::forProfiles(c.profiles), c.want) << c.profiles.size();
}

TEST(PropVariants, DecodingKeepsGoodEntriesAndFallsBackPerKind) {
    // Of the five bowls two survive. The second "blau" is dropped because the first entry with an
    // id wins, "leer" has an empty file, and the last has no id. "ohne" lacks a title and takes
    // its id instead.
    auto map = PropVariants::decode(R"({"catBowl": [
        {"id": "blau", "file": "b1", "title": "Blau"}, {"id": "blau", "file": "b2"},
        {"id": "ohne", "file": "b3"}, {"id": "leer", "file": ""}, {"file": "b4"}],
      "dogBowl": [], "other": 3})");
    ASSERT_TRUE(map);
    ASSERT_EQ(map->count(PropVariantKind::catBowl), 1u);
    EXPECT_EQ(map->at(PropVariantKind::catBowl),
              (std::vector<PropVariant>{{"blau", "b1", "Blau"}, {"ohne", "b3", "ohne"}}));
    // An empty list leaves no key in the map, just like a kind that is not named, so neither can
    // replace the built-in variants with nothing.
    EXPECT_EQ(map->count(PropVariantKind::dogBowl), 0u);
    EXPECT_EQ(map->count(PropVariantKind::fountain), 0u);
    // A top level that is no object, or text that is no JSON, gives no map at all rather than an
    // empty one.
    EXPECT_FALSE(PropVariants::decode("[1, 2]"));
    EXPECT_FALSE(PropVariants::decode("{broken"));
}

TEST_F(PropArtFolders, AResourceListReplacesOnlyTheKindsItNames) {
    text(resProps / "variants.json", R"({"catBowl": [{"id": "blau", "file": "blue"}]})");
    EXPECT_EQ(PropVariants::all(PropVariantKind::catBowl),
              (std::vector<PropVariant>{{"blau", "blue", "blau"}}));
    EXPECT_EQ(PropVariants::all(PropVariantKind::dogBowl),
              PropVariants::builtIn().at(PropVariantKind::dogBowl));
    // No choice and a choice that is no longer in the list both resolve to the first variant, so a
    // stale saved id still gives a usable bowl.
    EXPECT_EQ(PropVariants::resolve(PropVariantKind::catBowl, std::nullopt).id, "blau");
    EXPECT_EQ(PropVariants::resolve(PropVariantKind::catBowl, "weg").id, "blau");
    // The chosen picture is missing, so the first variant's file is loaded all the same.
    EXPECT_EQ(PropVariants::file(PropVariantKind::catBowl, "blau"), "blue");
}

TEST_F(PropArtFolders, TheShippedListOffersOurDrawnVariants) {
    // No list or picture has been written yet, so this runs on the built-in variants, and hasArt
    // has to accept a drawing as art.
    for (auto kind : propVariantKind::allCases) {
        auto list = PropVariants::all(kind);
        ASSERT_GE(list.size(), 2u);
        EXPECT_EQ(list.front(), PropVariants::builtIn().at(kind).front());
        for (const auto& v : list) {
            EXPECT_TRUE(PropVariants::hasArt(v.file)) << v.file;
            EXPECT_EQ(PropVariants::file(kind, v.id), v.file);
        }
    }
    // A variant whose picture only the user has is used.
    text(resProps / "variants.json",
         R"({"catBowl": [{"id": "a", "file": "bowl"}, {"id": "eigen", "file": "mine"}]})");
    // The loop above has already looked up the lists, so without this the new variants.json would
    // go unseen.
    PropVariants::forget();
    EXPECT_EQ(PropVariants::file(PropVariantKind::catBowl, "eigen"), "bowl");
    // There is no forget() between the two lookups: a picture found missing must be looked for
    // again, so that one added later is picked up.
    strip(userProps / "mine.png", 30, 15);
    EXPECT_EQ(PropVariants::file(PropVariantKind::catBowl, "eigen"), "mine");
    // A file name that is no safe name never becomes a path.
    EXPECT_FALSE(PropVariants::hasArt("../mine"));
}

TEST_F(PropArtFolders, StripsAreCutIntoFrames) {
    strip(resProps / "square.png", 96, 32);
    strip(resProps / "wide.png", 90, 26);
    strip(resProps / "narrow.png", 20, 26);
    // "square" has no entry and is cut into frames as wide as it is high: 96 / 32 = 3. "wide"
    // gives 90 / 28 = 3 frames with 6 columns left over and dropped. "narrow" has 20 columns, less
    // than one frame, and is still kept as a single frame of 28.
    text(resProps / "props.json", R"({"wide": {"frameWidth": 28}, "narrow": {"frameWidth": 28}})");
    struct Case {
        const char* name;
        std::size_t count;
        int w, h;
    } cases[] = {{"square", 3, 32, 32}, {"wide", 3, 28, 26}, {"narrow", 1, 28, 26}};
    for (const auto& c : cases) {
        const auto& frames = PropArt::frames(c.name);
        ASSERT_EQ(frames.size(), c.count) << c.name;
        EXPECT_EQ(frames[0]->width(), c.w) << c.name;
        EXPECT_EQ(frames[0]->height(), c.h) << c.name;
        EXPECT_DOUBLE_EQ(frames[0]->duration(), 0.15);
    }
    // Beyond a narrow picture the frame is clear.
    EXPECT_EQ(PropArt::frames("narrow")[0]->canvas().at(25, 3), RGBA::clear);

    // A frame-width file with a string anywhere counts for nothing: square frames again.
    PropArt::forget();
    text(resProps / "props.json", R"({"wide": {"frameWidth": 28}, "x": {"note": "y"}})");
    EXPECT_EQ(PropArt::frames("wide").size(), 3u);
    // 90 / 26 also gives 3 frames, so it is the width that shows the entry of 28 was ignored.
    EXPECT_EQ(PropArt::frames("wide")[0]->width(), 26);
}

TEST_F(PropArtFolders, TheUserPictureWinsAndLookupsAreCached) {
    strip(resProps / "bowl.png", 30, 15, {1, 2, 3, 255});
    EXPECT_EQ(PropArt::frames("bowl")[0]->canvas().at(5, 5), (RGBA{1, 2, 3, 255}));
    // The bowl was looked up just above and would be answered from memory, hiding the user's
    // picture written next.
    PropArt::forget();
    strip(userProps / "bowl.png", 30, 15, {9, 8, 7, 255});
    EXPECT_EQ(PropArt::frames("bowl")[0]->canvas().at(5, 5), (RGBA{9, 8, 7, 255}));
    // The counter must stand still over the second lookup, which shows that no file is opened
    // again.
    int read = PropArt::filesRead();
    PropArt::frames("bowl");
    EXPECT_EQ(PropArt::filesRead(), read);
    // Without any picture our own drawing shows, and for unknown names an outlined box.
    PropArt::forget();
    std::filesystem::remove(userProps / "bowl.png");
    std::filesystem::remove(resProps / "bowl.png");
    EXPECT_EQ(PropArt::frames("bowl").size(), 3u);
    EXPECT_EQ(PropArt::frames("ball").size(), 1u);
    EXPECT_EQ(PropArt::frames("cloud").size(), 4u);
    struct Case {
        const char* name;
        int w, h;
    } boxes[] = {{"nothing-here", 30, 16}, {"ball", 10, 10}, {"cloud", 92, 72}};
    // The corner pixel is clear and the outline starts one pixel further on, so the boxes have
    // their corners cut. The cloud's box is 92 wide although its drawn frames are 96.
    for (const auto& c : boxes) {
        SpriteFramePtr box = PropArt::placeholder(c.name);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->width(), c.w);
        EXPECT_EQ(box->height(), c.h);
        EXPECT_EQ(box->canvas().at(0, 0), RGBA::clear);
        EXPECT_EQ(box->canvas().at(1, 0), (RGBA{0x28, 0x22, 0x2C, 255}));
    }
    const auto& nothing = PropArt::frames("nothing-here");
    ASSERT_EQ(nothing.size(), 1u);
    EXPECT_TRUE(nothing[0]->canvas() == PropArt::placeholder("nothing-here")->canvas());
    // The user's own cloud replaces the drawn one.
    PropArt::forget();
    // 180 / 60 gives 3 square frames where the drawing has 4, so the count alone tells the two
    // apart.
    strip(userProps / "cloud.png", 180, 60, {9, 8, 7, 255});
    ASSERT_EQ(PropArt::frames("cloud").size(), 3u);
    EXPECT_EQ(PropArt::frames("cloud")[0]->canvas().at(5, 5), (RGBA{9, 8, 7, 255}));
    EXPECT_EQ(PropArt::placeholder("litter")->width(), 82);
    EXPECT_EQ(PropArt::placeholder("litter")->height(), 20);
}

TEST(DogText, LabelsAndCounts) {
    // The limits are those of PropLook::bowlFrame: up to 0.001 counts as empty, up to 0.5 as half
    // full, and anything above as full. Changing one without the other would make label and
    // picture disagree.
    EXPECT_EQ(DogText::bowlLabel(PropVariantKind::dogBowl, 0.001), "Hundenapf, leer");
    EXPECT_EQ(DogText::bowlLabel(PropVariantKind::dogBowl, 0.5), "Hundenapf, halb voll");
    EXPECT_EQ(DogText::bowlLabel(PropVariantKind::catBowl, 0.51), "Katzennapf, voll");
    // Zero bowls take the plural here but the singular in tapProps below, so the two cannot share
    // one rule for the number.
    EXPECT_EQ(DogText::refillBowls(0), "Näpfe auffüllen");
    EXPECT_EQ(DogText::refillBowls(1), "Napf auffüllen");
    EXPECT_EQ(DogText::tapProps(0), "Napf, Brunnen und Klo antippen.");
    EXPECT_EQ(DogText::tapProps(2), "Näpfe, Brunnen und Klo antippen.");
    // The name is inserted as it is, so an empty one leaves two blanks in a row.
    EXPECT_EQ(DogText::letOutHint(""), "Antippen lässt  raus");
    EXPECT_NE(DogText::desktopBallTip.find("\xE2\x80\x93"), std::string_view::npos);
}

TEST(PropLook, FramesFollowLevelsAndTime) {
    struct Bowl {
        double level;
        std::size_t count, frame;
    } bowls[] = {{0.001, 3, 0}, {0.0011, 3, 1}, {0.5, 3, 1}, {0.5001, 3, 2}, {1, 2, 1}, {0, 0, 0}};
    // The upper limit belongs to the lower frame: 0.5 still gives frame 1 and 0.5001 gives frame
    // 2. The result is held to the frames there are, so a full bowl with two frames shows frame 1,
    // and a count of zero gives 0 instead of wrapping below it.
    for (const auto& b : bowls)
        EXPECT_EQ(PropLook::bowlFrame(b.level, b.count), b.frame) << b.level;
    // Frame 0 is the fountain at rest. While it runs the time picks a later frame, starting with 1
    // at time zero; a strip of a single frame has no later one and stays at 0.
    EXPECT_EQ(PropLook::fountainFrame(true, 1.0, 5), 4u);
    EXPECT_EQ(PropLook::fountainFrame(true, 0.0, 5), 1u);
    EXPECT_EQ(PropLook::fountainFrame(false, 1.0, 5), 0u);
    EXPECT_EQ(PropLook::fountainFrame(true, 1.0, 1), 0u);
    EXPECT_EQ(PropLook::fountainDirtLevel(0.29), 0);
    EXPECT_EQ(PropLook::fountainDirtLevel(0.3), 1);
    EXPECT_EQ(PropLook::fountainDirtLevel(0.6), 2);
}

TEST(PropLook, LitterMarksGrowWithTheDirt) {
    // At 0.01 the box still counts as clean; just above it the first spot appears, and a full 1.0
    // gives nine.
    EXPECT_EQ(PropLook::litterSpots(0.01), 0);
    EXPECT_EQ(PropLook::litterSpots(0.0101), 1);
    EXPECT_EQ(PropLook::litterSpots(0.56), 6);
    EXPECT_EQ(PropLook::litterSpots(1.0), 9);
    // On the 86 x 40 reference box: spots 0, 1, 3, 4 are clumps of 8 pixels, 2 and 5 wet patches of 10.
    auto marks = PropLook::litterMarks(0.56, 86, 40);
    // Marks are listed spot by spot, so spots 0 and 1 take indexes 0 to 15 and spot 2 begins at
    // 16. Six spots make 32 + 20 = 52 marks.
    EXPECT_EQ(marks.size(), 4 * 8 + 2 * 10u);
    const RGBA wet{156, 128, 87, 255};
    EXPECT_EQ(marks[16].colour, wet); // the first mark of spot 2
    EXPECT_EQ(marks[16].column, 38);
    EXPECT_EQ(marks[16].row, 18);
    EXPECT_EQ(marks[0].column, 25); // spot 0's light top pixel at (x0 + 1, y0)
    EXPECT_EQ(marks[0].row, 15);
}

TEST(PropLook, DirtyWaterTurnsGreenOnlyInTheBasin) {
    auto clean = drawn("fountain");
    ASSERT_EQ(clean.size(), 5u);
    auto dirty = PropLook::dirtyFrames(clean, 2);
    ASSERT_EQ(dirty.size(), clean.size());
    int changed = 0;
    const auto& a = clean[1]->canvas();
    const auto& b = dirty[1]->canvas();
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!(a.at(x, y) == b.at(x, y))) {
                ++changed;
                // Cross-multiplied to compare fractions without rounding: x must be at least 8/34
                // of the width and y at most 20/32 of the height. For a frame of 30 x 28 that
                // means columns from 8 and rows up to 17.
                EXPECT_GE(x * 34, 8 * a.width());
                EXPECT_LE(y * 32, 20 * a.height());
                // Pixels that change must have been clearly bluer than red in the clean frame,
                // which keeps the tint off the housing.
                EXPECT_GE(int(a.at(x, y).b) - int(a.at(x, y).r), 46);
            }
    // Without this the test would also pass if nothing were tinted, since the checks above run for
    // changed pixels alone.
    EXPECT_GT(changed, 20);
    EXPECT_DOUBLE_EQ(dirty[1]->duration(), clean[1]->duration());
}

// Every prop in every variant and state on one sheet, written next to the tests for a look.
TEST(PropLook, SheetOfEveryPropAndState) {
    std::vector<std::vector<PixelCanvas>> rows;
    // Food is recognised by this exact colour, so a new kibble colour in the drawing has to be
    // entered here as well.
    const RGBA kibble = RGBA::fromHex("#8B5A2B");
    for (const char* name : {"bowl", "bowl-rosa", "dogbowl-steel", "dogbowl-red"}) {
        auto frames = PropDrawing::frames(name);
        ASSERT_TRUE(frames);
        ASSERT_EQ(frames->size(), 3u) << name;
        // Empty shows no food; full heaps it above the rim.
        auto count = [&](const PixelCanvas& c) {
            return std::count(c.pixels().begin(), c.pixels().end(), kibble);
        };
        EXPECT_EQ(count((*frames)[0]), 0) << name;
        EXPECT_GT(count((*frames)[1]), 0) << name;
        EXPECT_GT(count((*frames)[2]), count((*frames)[1])) << name;
        rows.push_back(*frames);
    }
    for (const char* name : {"fountain", "fountain-mint"}) {
        auto frames = drawn(name);
        ASSERT_EQ(frames.size(), 5u);
        EXPECT_EQ(frames[0]->width(), 30);
        EXPECT_EQ(frames[0]->height(), 28);
        EXPECT_FALSE(frames[0]->canvas() == frames[1]->canvas());
        for (int level : {0, 1, 2}) {
            // Level 0 takes the clean frames as they are, so each fountain adds three rows to the
            // sheet.
            auto list = level ? PropLook::dirtyFrames(frames, level) : frames;
            std::vector<PixelCanvas> row;
            for (auto& f : list)
                row.push_back(f->canvas());
            rows.push_back(row);
        }
    }
    auto litter = drawn("litter");
    ASSERT_EQ(litter.size(), 1u);
    EXPECT_EQ(litter[0]->width(), 86);
    std::vector<PixelCanvas> litterRow;
    for (double dirt : {0.0, 0.3, 0.56, 1.0})
        litterRow.push_back(PropLook::withLitter(litter[0]->canvas(), dirt));
    // Index 3 is the box at dirt 1.0. Row 15 of the 40-row reference scales to 15 x 26 / 40 =
    // 9.75, hence row 10; the width is the reference's 86, so column 25 stays.
    EXPECT_EQ(litterRow[3].at(25, 10), (RGBA{148, 107, 69, 255})); // spot 0's light top at 26 rows
    rows.push_back(litterRow);

    // The ball, and the fight cloud whose frames differ one from the next, so that it churns.
    auto ball = drawn("ball");
    ASSERT_EQ(ball.size(), 1u);
    EXPECT_EQ(ball[0]->width(), 10);
    EXPECT_EQ(ball[0]->canvas().at(4, 4), RGBA::fromHex("#C8423C"));
    auto cloud = drawn("cloud");
    ASSERT_EQ(cloud.size(), 4u);
    std::vector<PixelCanvas> cloudRow{ball[0]->canvas()};
    for (std::size_t i = 0; i < cloud.size(); ++i) {
        EXPECT_EQ(cloud[i]->width(), 96);
        EXPECT_EQ(cloud[i]->height(), 72);
        // The modulo also compares the last frame with the first, because the animation wraps
        // around there.
        EXPECT_FALSE(cloud[i]->canvas() == cloud[(i + 1) % cloud.size()]->canvas()) << i;
        cloudRow.push_back(cloud[i]->canvas());
    }
    rows.push_back(cloudRow);

    // The sheet is written when a folder for test pictures is given; the checks above do not
    // depend on it.
    if (auto dir = test::testShotsFolder()) {
        ASSERT_TRUE(test::artSheet(rows).writePNG(*dir / "prop-sheet.png"));
    }
}
