#include "PetFixture.h"

#include "app/world/CatFlap.h"

#include "app/world/OverlayLevel.h"
#include "kit/props/FlapArt.h"
#include <algorithm>

#include "../common/TempDir.h"

#include <fstream>

namespace px::test {
namespace {

// A strip of `frames` frames of w x h, frame i filled with a grey of 10 * (i + 1).
void writeStrip(const std::filesystem::path& file, int w, int h, int frames) {
    PixelCanvas c(w * frames, h);
    for (int i = 0; i < frames; ++i)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                c.set(i * w + x, y, RGBA{std::uint8_t(10 * (i + 1)), 0, 0, 255});
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(c.writePNG(file));
}

std::uint8_t red(const PixelImagePtr& p) {
    return std::uint8_t(p->pixel(0, 0) >> 16);
}

TEST(FlapArtTest, TheBuiltInSwingIsHalfOpenOpenHalfOpenClosed) {
    FlapArt art;
    EXPECT_DOUBLE_EQ(art.swingTime(), 0.95);
    struct Case {
        double elapsed;
        int state;
    };
    // half open 0.25 s, open 0.55 s, half open 0.15 s, then closed
    for (Case c : {Case{0, 1}, {0.24, 1}, {0.26, 2}, {0.79, 2}, {0.81, 1}, {0.94, 1}, {0.95, 0}, {2, 0}})
        EXPECT_EQ(art.frame(art.swingTime() - c.elapsed), art.image(c.state)) << c.elapsed;
    // each state's picture is made once
    EXPECT_EQ(art.image(1), art.image(1));
    EXPECT_NE(art.image(0), art.image(2));
}

TEST(FlapArtTest, TheBuiltInDrawingHasItsDoorPaneAndGarden) {
    PixelCanvas closed = FlapArt::builtIn(0), open = FlapArt::builtIn(2), half = FlapArt::builtIn(1);
    ASSERT_EQ(closed.width(), 24);
    ASSERT_EQ(closed.height(), 25);
    EXPECT_EQ(closed.at(11, 3), RGBA::fromHex("#E8693F")); // the hinge's pin
    EXPECT_EQ(closed.at(0, 12), RGBA::fromHex("#3E3631")); // the outline
    EXPECT_EQ(closed.at(0, 0).a, 0);                       // the cut corner
    // open: the sky and the grass show below the pane's edge
    EXPECT_EQ(open.at(12, 12), RGBA::fromHex("#A8D8F4"));
    EXPECT_EQ(open.at(4, 18), RGBA::fromHex("#4E9A44")); // 18 + 3 * 4 is divisible by 5
    EXPECT_EQ(open.at(5, 18), RGBA::fromHex("#6DBE5A"));
    // the pane's last row is its darker edge: sky blended with #4D5F6C at 220
    auto mix = [](int sky, int pane) {
        return std::uint8_t(std::lround(sky * (1 - 220.0 / 255) + pane * 220.0 / 255));
    };
    EXPECT_EQ(open.at(12, 8), (RGBA{mix(0xA8, 0x4D), mix(0xD8, 0x5F), mix(0xF4, 0x6C), 255}));
    EXPECT_EQ(half.at(12, 12), (RGBA{mix(0xA8, 0x4D), mix(0xD8, 0x5F), mix(0xF4, 0x6C), 255}));
    EXPECT_EQ(half.at(12, 14), RGBA::fromHex("#A8D8F4"));
    // shut, the pane covers the grass and the cat's head shows on it
    EXPECT_NE(closed.at(7, 18), RGBA::fromHex("#6DBE5A"));
    EXPECT_NE(closed.at(9, 11), closed.at(10, 11));
}

TEST(FlapArtTest, StripsAreCutIntoFramesAndEveryFrameCountsInTheTiming) {
    TempDir bundled("px-flap"), user("px-flap-user");
    auto dir = bundled.path / "props/katzenklappe";
    writeStrip(dir / "opening.png", 24, 25, 4);
    PixelCanvas wide(100, 25); // four frames and four columns left over
    wide.fill(RGBA{1, 2, 3, 255});
    ASSERT_TRUE(wide.writePNG(dir / "closing.png"));
    writeStrip(dir / "open.png", 24, 25, 1);
    writeStrip(dir / "closed.png", 24, 25, 1);
    // the user's closed strip wins; the user's open strip has no frame width
    writeStrip(user.path / "props/katzenklappe/closed.png", 24, 25, 2);
    writeStrip(user.path / "props/katzenklappe/open.png", 24, 25, 1);
    std::ofstream(user.path / "props/katzenklappe/sprite.json") << R"({"frameWidth": 0})";

    FlapArt art = FlapArt::load({bundled.path, user.path});
    ASSERT_EQ(art.strips().at("opening").frames.size(), 4u);
    EXPECT_EQ(art.strips().at("closing").frames.size(), 4u);
    EXPECT_EQ(art.strips().at("closed").frames.size(), 1u); // the user's closed strip was dropped
    // Without durations every frame shows 0.08 s, so user art is always seen.
    EXPECT_DOUBLE_EQ(art.openingTime(), 0.32);
    EXPECT_DOUBLE_EQ(art.closingTime(), 0.32);
    EXPECT_DOUBLE_EQ(art.swingTime(), 0.32 + 0.4 + 0.32);
    // the opening plays its frames in order; half open is its second frame
    EXPECT_EQ(red(art.frame(art.swingTime() - 0.01)), 10);
    EXPECT_EQ(red(art.frame(art.swingTime() - 0.17)), 30);
    EXPECT_EQ(red(art.image(1)), 20);

    std::ofstream(bundled.path / "props/katzenklappe/sprite.json")
        << R"({"durations": {"opening": [0.1, 0.1]}, "frameWidth": 12})";
    FlapArt timed = FlapArt::load({bundled.path});
    // 12 wide: eight frames of which two have a listed time
    ASSERT_EQ(timed.strips().at("opening").frames.size(), 8u);
    EXPECT_DOUBLE_EQ(timed.openingTime(), 0.2 + 6 * 0.08);

    std::ofstream(bundled.path / "props/katzenklappe/sprite.json") << R"({"frameWidth": -3})";
    EXPECT_TRUE(FlapArt::load({bundled.path}).strips().empty());
}

TEST(FlapArtTest, AStripTooLargeForTheBudgetIsNotRead) {
    TempDir root("px-flap");
    writeStrip(root.path / "props/katzenklappe/open.png", 2400, 2500, 1);
    FlapArt art = FlapArt::load({root.path});
    EXPECT_FALSE(art.strips().count("open"));
    EXPECT_EQ(art.image(2)->width, 24); // the built-in picture instead
}

struct Flap : WorldFixture {
    FakeOverlayHost overlays;
    FlapArt art;
    bool waits = false;
    int clicks = 0;
    // the screens a full-screen application covers
    std::vector<Rect> fullScreen;
    CatFlap flap{{overlays, *world, settings, art, [this] { return waits; }, [this] { ++clicks; },
                  [this](Point p) {
                      return std::any_of(fullScreen.begin(), fullScreen.end(),
                                         [&](const Rect& r) { return r.contains(p); });
                  }}};
};

TEST_F(Flap, StandsAtTheBottomRightAndBesideABottomPanel) {
    flap.show();
    EXPECT_EQ(flap.x, 1440 - 12 - 6);
    EXPECT_EQ(flap.floorY, 0);
    ASSERT_NE(flap.window(), nullptr);
    EXPECT_EQ(flap.window()->frame(), (Rect{1440 - 18 - 12, 0, 24, 25}));
    EXPECT_EQ(flap.window()->level(), OverlayLevel::catFlap);
    EXPECT_TRUE(flap.window()->isVisible());

    // a dock-type panel along the bottom reaching the right end: the flap stands beside it, on the floor
    bottomDock({300, 0, 1100, 48});
    world->refresh();
    flap.show();
    EXPECT_EQ(flap.floorY, 0);
    EXPECT_TRUE(flap.x + 18 <= 300 || flap.x - 18 >= 1400) << flap.x;
}

TEST_F(Flap, FadesInAndOutAndTakesTheMouseOnlyWhileAPetWaits) {
    flap.show();
    OverlayWindow& w = *flap.window();
    EXPECT_EQ(w.alpha(), 0);
    flap.tick(0.125);
    EXPECT_DOUBLE_EQ(w.alpha(), 0.5);
    flap.tick(0.2);
    EXPECT_DOUBLE_EQ(w.alpha(), 1);
    EXPECT_TRUE(w.ignoresMouse());
    waits = true;
    flap.tick(0.01);
    EXPECT_FALSE(w.ignoresMouse());
    dynamic_cast<FakeOverlayWindow&>(w).deliver({OverlayMouseEvent::Kind::up, MouseButton::left, {1420, 10}});
    EXPECT_EQ(clicks, 1);
    flap.hideIn = 0.5;
    flap.tick(0.6);
    EXPECT_EQ(flap.targetAlpha, 0);
    for (int i = 0; i < 20; ++i)
        flap.tick(0.05);
    EXPECT_EQ(w.alpha(), 0);
    EXPECT_FALSE(w.isVisible());
}

// Shown before the frame loop's first frame, which moves nothing (no time has passed), the flap
// still fades in with the frames after it: at the start the household may be known that early.
TEST_F(Flap, AFlapShownBeforeTheFirstFrameStillComesIn) {
    flap.permanent = true;
    flap.show();
    OverlayWindow& w = *flap.window();
    flap.tick(0);
    EXPECT_TRUE(w.isVisible());
    for (int i = 0; i < 30; ++i)
        flap.tick(1.0 / 30);
    EXPECT_TRUE(w.isVisible());
    EXPECT_DOUBLE_EQ(w.alpha(), 1);
    // ... and one that fades out still leaves the screen.
    flap.permanent = false;
    flap.hideIn = 0.1;
    for (int i = 0; i < 30; ++i)
        flap.tick(1.0 / 30);
    EXPECT_EQ(w.alpha(), 0);
    EXPECT_FALSE(w.isVisible());
}

// A full-screen application over the flap's screen hides it, also a permanent one and one a dog
// waits at (no click reaches it then); it comes back as it was when the application goes.
TEST_F(Flap, AFullScreenApplicationHidesItUntilItGoes) {
    flap.permanent = true;
    waits = true;
    flap.show();
    flap.tick(0.3);
    OverlayWindow& w = *flap.window();
    ASSERT_EQ(w.alpha(), 1);
    ASSERT_FALSE(w.ignoresMouse());

    fullScreen = {{0, 0, 1440, 900}};
    flap.tick(0.02);
    EXPECT_TRUE(flap.covered());
    EXPECT_EQ(w.alpha(), 0); // shows nothing, takes no click
    flap.tick(3.1);          // the place check of a permanent flap brings it no further
    EXPECT_EQ(w.alpha(), 0);
    EXPECT_TRUE(flap.shown());
    flap.startSwing(); // a pet passing meanwhile
    flap.tick(0.1);
    EXPECT_EQ(w.alpha(), 0);
    flap.show();
    EXPECT_EQ(w.alpha(), 0);

    fullScreen.clear();
    flap.tick(0.02);
    EXPECT_FALSE(flap.covered());
    EXPECT_EQ(w.alpha(), 1);
    EXPECT_TRUE(w.isVisible());

    // covered on another screen only: it shows
    fullScreen = {{1440, 0, 1280, 900}};
    flap.tick(0.02);
    EXPECT_EQ(w.alpha(), 1);
}

TEST_F(Flap, ASecondPassWhileOpenDoesNotPlayTheOpeningAgain) {
    flap.show();
    flap.startSwing();
    EXPECT_DOUBLE_EQ(flap.swing, 0.95);
    flap.tick(0.3);
    flap.startSwing();
    EXPECT_DOUBLE_EQ(flap.swing, 0.95 - 0.25);
}

TEST_F(Flap, APermanentFlapComesBackAndMovesWithinThreeSeconds) {
    flap.permanent = true;
    flap.tick(2.9);
    EXPECT_EQ(flap.window(), nullptr);
    flap.tick(0.2);
    ASSERT_NE(flap.window(), nullptr);
    EXPECT_TRUE(flap.shown());
    bottomDock({700, 0, 740, 48});
    world->refresh();
    flap.tick(3.1);
    EXPECT_EQ(flap.floorY, 0);
    EXPECT_LE(flap.x + 18, 700);
}

} // namespace
} // namespace px::test
