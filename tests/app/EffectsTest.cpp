#include "PetFixture.h"

#include "app/pet/Meeting.h"
#include "app/roster/CatManager.h"
#include "app/senses/PetSounds.h"
#include "app/world/ClawMarks.h"
#include "app/world/FightCloud.h"
#include "app/world/OverlayLevel.h"
#include "kit/props/PropArt.h"

#include <cmath>

namespace px::test {
namespace {

PixelImagePtr solid(int w, int h, std::uint32_t argb) {
    auto img = std::make_shared<PixelImage>();
    img->width = w;
    img->height = h;
    img->argb.assign(std::size_t(w) * h, argb);
    return img;
}

struct Effects : ::testing::Test {
    FakeOverlayHost host;
    ScriptedRandom random;
    SoundRecorder sounds;
    FakeOverlayWindow& window(std::size_t i = 0) { return *host.windows().at(i); }
};

TEST_F(Effects, ACloudAnimatesShakesAroundItsCentreThudsOnceAndGoes) {
    // scale 6: k = 2, a 10 x 8 picture makes a 20 x 16 window standing 8 below the centre
    std::vector<PixelImagePtr> frames{solid(10, 8, 0xff111111), solid(10, 8, 0xff222222),
                                      solid(10, 8, 0xff333333)};
    FightCloud cloud(host, random, &sounds, 6, {100, 200}, 2.6, frames);
    FakeOverlayWindow& w = window();
    EXPECT_EQ(w.level(), OverlayLevel::fightClouds);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.ignoresMouse());
    EXPECT_EQ(w.frame(), (Rect{90, 192, 20, 16}));
    ASSERT_EQ(sounds.played.size(), 1u);
    EXPECT_EQ(sounds.played[0], (std::pair<std::string, float>{"Funk", 1.0f}));

    struct Tick {
        double dt;
        double dx, dy; // unit draws: 0 is the far left or bottom, 1 the far right or top
        Rect frame;
        std::uint32_t colour;
        bool lives;
    };
    const Tick ticks[] = {
        {0.1, 0.5, 0.5, {90, 192, 20, 16}, 0xff111111, true},  // t 0.1: picture 0
        {0.02, 0, 1, {84, 196, 20, 16}, 0xff222222, true},     // t 0.12: picture 1, 3 k left, 2 k up
        {0.12, 1, 0, {96, 188, 20, 16}, 0xff333333, true},     // t 0.24: picture 2
        {0.12, 0.5, 0.5, {90, 192, 20, 16}, 0xff111111, true}, // t 0.36: round again
        {2.2, 0.5, 0.5, {90, 192, 20, 16}, 0xff333333, true},  // t 2.56
        {0.1, 0.5, 0.5, {90, 192, 20, 16}, 0, false},          // past 2.6: over
    };
    for (const auto& t : ticks) {
        random.script({t.dx, t.dy});
        EXPECT_EQ(cloud.tick(t.dt), t.lives) << cloud.age();
        host.flush();
        EXPECT_EQ(w.frame(), t.frame) << cloud.age();
        if (t.lives) {
            ASSERT_TRUE(w.image()) << cloud.age();
            EXPECT_EQ(w.image()->argb.front(), t.colour) << cloud.age();
        }
    }
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(sounds.played.size(), 1u);
}

TEST_F(Effects, ACloudWithoutArtShowsThePlaceholderBox) {
    FightCloud cloud(host, random, nullptr, 3, {500, 300}, 2.6);
    host.flush();
    FakeOverlayWindow& w = window();
    EXPECT_EQ(w.frame(), (Rect{454, 296, 92, 72}));
    ASSERT_TRUE(w.image());
    EXPECT_EQ(w.image()->pixel(46, 36), 0xffd8d0c4u); // the box
    EXPECT_EQ(w.image()->pixel(0, 36), 0xff28222cu);  // its outline
    EXPECT_EQ(w.image()->pixel(0, 0), 0u);            // corners stay clear
}

TEST_F(Effects, ClawMarksStayWhileTheSlideLastsThenFade) {
    ClawMarks marks(host, PetId{1}, 300, 500, 3);
    FakeOverlayWindow& w = window();
    EXPECT_EQ(w.level(), OverlayLevel::clawMarks);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.frame(), (Rect{289, 499, 22, 1})); // at least a point high from the start
    marks.update(380.4);
    EXPECT_EQ(w.frame(), (Rect{289, 380, 22, 120}));
    ASSERT_TRUE(w.image());
    EXPECT_NE(w.image()->pixel(3, 60), 0u); // the first scratch, one art pixel wide
    EXPECT_EQ(w.image()->pixel(1, 60), 0u);
    marks.update(600); // a bottom above the top
    EXPECT_EQ(w.frame().height, 1);

    // However long the slide, the marks stay as they are.
    EXPECT_TRUE(marks.fade(100));
    EXPECT_EQ(w.alpha(), 1);
    marks.release();
    marks.release(); // twice is once
    struct Step {
        double dt, alpha;
        bool remains;
    };
    for (auto s : {Step{1.1, 1, true}, Step{0.1, 1, true}, Step{0.75, 0.5, true},
                   Step{0.7, 1 - 1.45 / 1.5, true}, Step{0.1, 0, false}}) {
        EXPECT_EQ(marks.fade(s.dt), s.remains);
        EXPECT_NEAR(w.alpha(), s.alpha, 1e-9);
    }
    EXPECT_FALSE(w.isVisible());
}

// ---------------------------------------------------------------- in the roster

// A full-screen window over the right half of the desktop.
struct RightHalfCovered final : PetMonitors {
    bool covered = false;
    bool hides(Point at) override { return covered && at.x > 720; }
};

struct RosterEffects : WorldFixture {
    FakeOverlayHost overlays;
    Random random{7};
    SoundRecorder sounds;
    RightHalfCovered monitors;
    std::unique_ptr<CatManager> roster;
    bool awayMode = false;

    RosterEffects() {
        CatManager::Collaborators c{*world, settings, queue, clock, random, overlays};
        c.spritesFor = [](const CatProfile&) { return tinySprites(); };
        c.sounds = &sounds;
        c.monitors = &monitors;
        c.awayMode = [this] { return awayMode; };
        roster = std::make_unique<CatManager>(std::move(c));
        std::vector<CatProfile> cats{PetFixture::profile("Mia"), PetFixture::profile("Tom")};
        settings.set(&SettingsValues::cats, cats);
        roster->sync();
    }
    void frames(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += 1.0 / 30) {
            clock.advance(1.0 / 30);
            roster->tick();
        }
    }
    std::vector<FakeOverlayWindow*> atLevel(int level) {
        std::vector<FakeOverlayWindow*> out;
        for (auto* w : overlays.windows())
            if (w->level() == level && w->isVisible())
                out.push_back(w);
        return out;
    }
};

TEST_F(RosterEffects, ABrawlShowsOneCloudOverBothPetsUntilItIsOver) {
    frames(3); // both drop in and land
    auto m = std::make_shared<Meeting>();
    m->center = {700, 0};
    for (auto& c : roster->cats()) {
        ASSERT_EQ(c->support, Support::floor());
        c->interrupt({step::Brawl{m}});
    }
    frames(0.5);
    EXPECT_EQ(roster->clouds().size(), 1u);
    EXPECT_EQ(atLevel(OverlayLevel::fightClouds).size(), 1u);
    EXPECT_EQ(
        std::count(sounds.played.begin(), sounds.played.end(), std::pair<std::string, float>{"Funk", 1.0f}),
        1);
    for (auto& c : roster->cats())
        EXPECT_EQ(c->window()->alpha(), 0);
    EXPECT_EQ(roster->rate(), 30);
    frames(2.3);
    EXPECT_TRUE(roster->clouds().empty());
    EXPECT_TRUE(atLevel(OverlayLevel::fightClouds).empty());
    for (auto& c : roster->cats()) {
        EXPECT_EQ(c->window()->alpha(), 1);
        EXPECT_FALSE(c->inBrawl);
    }
}

TEST_F(RosterEffects, ASecondSlideReleasesTheFirstMarksAndAwayModeTakesThemAll) {
    PetId mia = roster->cats()[0]->id, tom = roster->cats()[1]->id;
    roster->startClaws(mia, 100, 500);
    roster->startClaws(tom, 300, 500);
    roster->startClaws(mia, 200, 400);
    ASSERT_EQ(roster->claws().size(), 3u);
    EXPECT_FALSE(roster->claws()[0]->growing());
    EXPECT_TRUE(roster->claws()[1]->growing());
    EXPECT_TRUE(roster->claws()[2]->growing());
    roster->clawsFollow(mia, 300);
    EXPECT_EQ(roster->claws()[2]->window().frame().minY(), 300);
    EXPECT_EQ(roster->claws()[0]->window().frame().minY(), 499); // released marks stay put
    frames(2.8);
    EXPECT_EQ(roster->claws().size(), 2u); // the released one faded out
    roster->clawsRemoved(tom);
    EXPECT_EQ(roster->claws().size(), 1u);
    roster->showFightCloud({500, 500}, 2.6);
    awayMode = true;
    roster->updateAway(true);
    EXPECT_TRUE(roster->claws().empty());
    EXPECT_TRUE(roster->clouds().empty());
}

// The cloud of a brawl shows the drawn dust cloud (or the user's own), not the stand-in box.
TEST_F(RosterEffects, ABrawlsCloudShowsTheCloudArt) {
    settings.set(&SettingsValues::scale, 3.0); // a point to each pixel of the art
    roster->showFightCloud({700, 100}, 2.6);
    overlays.flush();
    auto clouds = atLevel(OverlayLevel::fightClouds);
    ASSERT_EQ(clouds.size(), 1u);
    const auto& art = PropArt::frames("cloud");
    ASSERT_GT(art.size(), 1u);
    ASSERT_TRUE(clouds[0]->image());
    EXPECT_EQ(clouds[0]->image()->width, art.front()->width());
    EXPECT_NE(clouds[0]->image()->width, FightCloud::placeholder()->width);
    EXPECT_EQ(clouds[0]->image()->argb, art.front()->image(true)->argb);
}

// Claw marks, growing or fading, are hidden where a full-screen window covers the desktop, as the
// items are, and show again when it goes.
TEST_F(RosterEffects, ClawMarksHideUnderAFullScreenWindow) {
    PetId mia = roster->cats()[0]->id, tom = roster->cats()[1]->id;
    roster->startClaws(mia, 1000, 500); // under the window, still growing
    roster->startClaws(tom, 300, 500);  // beside it
    monitors.covered = true;
    frames(1.0 / 30);
    EXPECT_EQ(roster->claws()[0]->window().alpha(), 0);
    EXPECT_EQ(roster->claws()[1]->window().alpha(), 1);
    roster->clawsLeft(mia);
    frames(1.5); // fading, still hidden
    EXPECT_EQ(roster->claws()[0]->window().alpha(), 0);
    monitors.covered = false;
    frames(1.0 / 30);
    EXPECT_GT(roster->claws()[0]->window().alpha(), 0.5);
    EXPECT_LT(roster->claws()[0]->window().alpha(), 1);
}

} // namespace
} // namespace px::test
