#include "PetFixture.h"

#include "app/core/DebugLog.h"
#include "app/pet/Meeting.h"
#include "app/roster/CatManager.h"
#include "kit/core/Numbers.h"
#include "kit/core/Random.h"
#include "kit/sprites/Dogs.h"
#include "kit/sprites/PixelCanvas.h"
#include "kit/sprites/SpriteFactory.h"

#include "../common/MovePlan.h"
#include "../common/TempDir.h"

#include <cmath>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace px::test {
namespace {

struct Roster : WorldFixture {
    FakeOverlayHost overlays;
    Random random{7};
    std::unique_ptr<CatManager> roster;
    // The program's own sprites, read from the sprite folders, instead of one tiny set for all.
    bool realSprites = false;

    void make(DebugLog* log = nullptr) {
        CatManager::Collaborators c{*world, settings, queue, clock, random, overlays};
        if (!realSprites)
            c.spritesFor = [](const CatProfile&) { return tinySprites(); };
        c.debugLog = log;
        roster = std::make_unique<CatManager>(std::move(c));
    }
    void household(int n) {
        std::vector<CatProfile> cats;
        for (int i = 0; i < n; ++i)
            cats.push_back(PetFixture::profile("Pet" + std::to_string(i)));
        settings.set(&SettingsValues::cats, cats);
    }
    void frame(double dt) {
        clock.advance(dt);
        roster->tick();
    }
};

TEST_F(Roster, TheTimeStepIsHeldBetweenNoStepAndAFifthOfASecond) {
    household(1);
    make();
    roster->sync();
    Cat& c = *roster->cats()[0];
    // The first frame, however late after the start, shows the pet where it appeared.
    const Point appeared = c.pos;
    frame(3);
    EXPECT_EQ(c.clock, 0);
    EXPECT_EQ(c.pos, appeared);
    frame(1.0 / 30);
    double before = c.clock;
    frame(5); // a stall
    EXPECT_NEAR(c.clock - before, 0.22, 1e-12);
    before = c.clock;
    clock.advance(-3); // a clock that went back
    roster->tick();
    EXPECT_EQ(c.clock, before);
}

TEST_F(Roster, RatesFollowWhatMoves) {
    household(2);
    make();
    roster->start();
    EXPECT_EQ(roster->rate(), 30);
    // falling and landing keep the rate up, and so does a walk; once everybody sits still for
    // 1.5 s it drops
    for (int i = 0; i < 30 * 4; ++i)
        frame(1.0 / 30);
    roster->cats()[0]->current = step::Walk{10, false};
    frame(1.0 / 30);
    EXPECT_EQ(roster->rate(), 30);
    for (auto& c : roster->cats())
        c->current = step::Pose{AnimKind::sleep, 1000};
    for (int i = 0; i < 30; ++i)
        frame(1.0 / 30);
    EXPECT_EQ(roster->rate(), 30);
    for (int i = 0; i < 20; ++i)
        frame(1.0 / 30);
    EXPECT_EQ(roster->rate(), 10);
    // the first activity brings it back at once
    roster->cats()[0]->current = step::Walk{10, false};
    frame(0.1);
    EXPECT_EQ(roster->rate(), 30);
}

// Each pose ends with a frame in which the pet has no step yet (the next one starts in its tick).
// That gap is no movement: pets going from pose to pose let the rate drop, and a pet whose gap
// follows a walk still counts as moving.
TEST_F(Roster, TheGapBetweenTwoPosesIsNoMovement) {
    household(5);
    make();
    roster->start();
    auto run = [&](double seconds) {
        std::set<double> rates;
        for (double t = 0; t < seconds; t += 1 / roster->rate()) {
            frame(1 / roster->rate());
            rates.insert(roster->rate());
        }
        return rates;
    };
    run(8); // dropping in, landing, stretching
    for (auto& c : roster->cats()) {
        ASSERT_EQ(c->support.kind, Support::Kind::floor) << c->profile.name;
        c->interrupt(Plan(5, step::Pose{AnimKind::idle, 3}));
    }
    run(2); // whatever they were doing before is over
    // ten seconds of idle poses, each 3 s, one after another
    EXPECT_EQ(run(10), std::set<double>{10});

    // a gap after a still pose: the stillness goes on
    Cat& pet = *roster->cats()[0];
    double still = roster->stillFor();
    pet.current.reset();
    frame(0.1);
    EXPECT_GT(roster->stillFor(), still);
    // a gap after a walk: the pet was moving
    pet.current = step::Walk{pet.pos.x + 400, false};
    frame(0.1);
    pet.current.reset();
    frame(1.0 / 30);
    EXPECT_EQ(roster->stillFor(), 0);
    EXPECT_EQ(roster->rate(), 30);
}

TEST_F(Roster, AMovingWindowWithARiderRunsAtTheDisplaysRateHeldTo60To120) {
    struct Case {
        double display, rate;
    };
    for (auto c : {Case{144, 120}, Case{30, 60}, Case{90, 90}}) {
        screens.list[0].maxRefreshRate = c.display;
        show({win(1, {200, 100, 400, 300})});
        household(1);
        make();
        roster->sync();
        Cat& pet = *roster->cats()[0];
        pet.support = Support::platform(1);
        pet.pos = {300, 400};
        pet.supportFrame = Rect{200, 100, 400, 300};
        pet.current = step::Pose{AnimKind::sleep, 1000};
        show({win(1, {210, 100, 400, 300})}); // moved just now
        frame(0.02);
        EXPECT_EQ(roster->rate(), c.rate) << c.display;
        // the same move without a rider does not raise the rate
        pet.support = Support::floor();
        show({win(1, {220, 100, 400, 300})});
        frame(0.02);
        EXPECT_NE(roster->rate(), c.rate == 30 ? -1 : c.rate) << c.display;
    }
}

// A change of the displays or of the workspace drops every pet standing on a window top straight
// down, once for a burst of announcements; a pet hanging under a window or on the floor stays.
TEST_F(Roster, ADisplayChangeDropsThePetsOnWindowTops) {
    settings.set(&SettingsValues::allowClimbing, true);
    household(3);
    make();
    roster->start();
    for (int i = 0; i < 30 * 3; ++i)
        frame(1.0 / 30);
    show({win(1, {200, 300, 600, 200})}); // top at 500, underside at 300
    Cat& top = *roster->cats()[0];
    Cat& under = *roster->cats()[1];
    Cat& floor = *roster->cats()[2];
    top.support = Support::platform(1);
    top.pos = {400, 500};
    top.supportFrame = Rect{200, 300, 600, 200};
    under.support = Support::hang(1);
    under.pos = {600, 300 - 29};
    under.supportFrame = Rect{200, 300, 600, 200};
    for (Cat* c : {&top, &under, &floor}) {
        c->plan.clear();
        c->current = step::Pose{AnimKind::idle, 1000};
    }
    for (int i = 0; i < 3; ++i)
        screens.changed.emit();
    EXPECT_EQ(top.support, Support::platform(1)); // on the next turn, when the layout can be read
    queue.runPending();
    EXPECT_EQ(top.support, Support::air());
    EXPECT_TRUE(top.plan.empty());
    EXPECT_FALSE(top.current);
    for (int i = 0; i < 30 && top.support == Support::air(); ++i)
        frame(1.0 / 30);
    // The window stayed where it was: the pet lands on its top again rather than dropping through.
    EXPECT_EQ(top.support, Support::platform(1));
    EXPECT_DOUBLE_EQ(top.pos.x, 400);
    EXPECT_DOUBLE_EQ(top.pos.y, 500);
    EXPECT_EQ(under.support, Support::hang(1));
    EXPECT_EQ(floor.support, Support::floor());
}

TEST_F(Roster, OnADenseScreenThePetsGrowByItsScaleAndStandOnTheSameFloor) {
    household(2);
    settings.set(&SettingsValues::scale, 1.0);
    settings.setScreenScale(2);
    make();
    roster->start();
    for (int i = 0; i < 30 * 4; ++i)
        frame(1.0 / 30);
    for (auto& c : roster->cats()) {
        EXPECT_DOUBLE_EQ(c->view().pixelScale(), 2);
        EXPECT_DOUBLE_EQ(c->window().frame().width, 32 * 2);
        EXPECT_DOUBLE_EQ(c->window().frame().height, 44 * 2);
        ASSERT_EQ(c->support, Support::floor());
        EXPECT_DOUBLE_EQ(c->pos.y, 0);
    }
    // The user's scale multiplies the screen's; the pets are resized where they stand.
    settings.set(&SettingsValues::scale, 3.0);
    queue.runPending();
    roster->sync();
    for (auto& c : roster->cats()) {
        EXPECT_DOUBLE_EQ(c->view().pixelScale(), 6);
        EXPECT_DOUBLE_EQ(c->window().frame().width, 32 * 6);
        EXPECT_DOUBLE_EQ(c->window().frame().height, 44 * 6);
        EXPECT_DOUBLE_EQ(c->pos.y, 0);
    }
}

// Breed art in a sprite folder of the test's own, for a roster that builds real sprites.
struct RosterDogArt : Roster {
    TempDir tmp{"px-roster-dogs"};
    std::optional<std::string> oldData;

    void SetUp() override {
        if (const char* d = std::getenv("XDG_DATA_HOME"))
            oldData = d;
        ::setenv("XDG_DATA_HOME", (tmp.path / "data").c_str(), 1);
        SpriteFactory::bundledSpritesOverride() = tmp.path / "res" / "Sprites";
        Dogs::forgetSprites();
    }
    void TearDown() override {
        Dogs::forgetSprites();
        SpriteFactory::bundledSpritesOverride().reset();
        if (oldData)
            ::setenv("XDG_DATA_HOME", oldData->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }
    void idleStrip(int frames) {
        auto folder = tmp.path / "res" / "Sprites" / "balu";
        std::filesystem::create_directories(folder);
        PixelCanvas c(frames * 32, 32);
        for (int i = 0; i < frames; ++i)
            for (int y = 8; y < 30; ++y)
                for (int x = 4; x < 28; ++x)
                    c.set(i * 32 + x, y, RGBA{120, std::uint8_t(30 * i), 90, 255});
        ASSERT_TRUE(c.writePNG(folder / "idle.png"));
    }
};

TEST_F(RosterDogArt, ReloadingTheSpritesReadsTheDogsStripsAgain) {
    idleStrip(2);
    settings.set(&SettingsValues::cats,
                 std::vector<CatProfile>{Dogs::profile("dog-1", "Rex", std::nullopt, "balu", std::nullopt)});
    realSprites = true;
    make();
    roster->start();
    ASSERT_EQ(roster->cats().size(), 1u);
    Cat& dog = *roster->cats()[0];
    ASSERT_TRUE(dog.isDog);
    EXPECT_EQ((*dog.sprites)[AnimKind::idle].frames.size(), 2u);

    idleStrip(3);
    roster->reloadSprites();
    EXPECT_EQ((*dog.sprites)[AnimKind::idle].frames.size(), 3u);
}

TEST_F(Roster, TwoProfilesWithOneIdMakeOnePetAndOneNote) {
    auto a = PetFixture::profile("Mia");
    auto b = PetFixture::profile("Bello", true);
    b.id = a.id;
    settings.set(&SettingsValues::cats, std::vector<CatProfile>{a, b});
    make();
    roster->sync();
    roster->sync();
    ASSERT_EQ(roster->cats().size(), 1u);
    EXPECT_EQ(roster->cats()[0]->profile.name, "Mia");
    EXPECT_FALSE(roster->cats()[0]->isDog);
}

TEST_F(Roster, PetIdsAreNeverReused) {
    household(2);
    make();
    roster->sync();
    PetId second = roster->cats()[1]->id;
    household(1);
    roster->sync();
    household(2);
    roster->sync();
    ASSERT_EQ(roster->cats().size(), 2u);
    EXPECT_NE(roster->cats()[1]->id, second);
    EXPECT_EQ(roster->find(second), nullptr);
}

TEST_F(Roster, TheStateLineHasTheCountsAndASegmentPerPet) {
    TempDir dir;
    auto path = dir.path / "debug.log";
    auto log = DebugLog::open(path.string());
    show({win(1, {200, 100, 400, 300}), win(2, {700, 100, 400, 300})});
    household(2);
    make(log.get());
    roster->sync();
    for (int i = 0; i < 45; ++i)
        frame(1.0 / 30);
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);)
        if (l.rfind("EVENT ", 0) != 0) // the pets' notes go to the same log
            lines.push_back(l);
    ASSERT_EQ(lines.size(), 3u); // at 0.033 s, 0.533 s and 1.033 s
    for (auto& l : lines) {
        EXPECT_EQ(l.rfind("t=", 0), 0u) << l;
        EXPECT_NE(l.find(" hz=30 windows=2 platforms=2 hangs="), std::string::npos) << l;
        EXPECT_NE(l.find(" | Pet0 "), std::string::npos) << l;
        EXPECT_NE(l.find(" | Pet1 "), std::string::npos) << l;
        EXPECT_NE(l.find(" z=front aff="), std::string::npos) << l;
        EXPECT_NE(l.find(" bowl=0.00 fountain=false/0.00 dirt=0.00 laser=false toys= props= treats="),
                  std::string::npos)
            << l;
    }
}

TEST_F(Roster, TheStateLineOfAnEmptyRoster) {
    make();
    clock.set(12.34);
    EXPECT_EQ(roster->stateLine(12.34), "t=12.3 hz=30 windows=0 platforms=0 hangs=0 bowl=0.00 "
                                        "fountain=false/0.00 dirt=0.00 laser=false toys= "
                                        "props= treats=");
}

// Pets on two screens while windows open, move, resize and close at random: what must hold for
// every pet in every frame, whatever it does.
struct Soak : Roster {
    std::mt19937 rng{1234};
    std::vector<WindowInfo> windows;
    std::uint32_t nextWindow = 1;
    std::vector<double> airborne = std::vector<double>(5, 0);
    // The user's hand: the pet it holds, how many frames it still carries it, where it is.
    struct Hand {
        std::optional<std::size_t> pet;
        int frames = 0;
        Point at;
    } hand;

    double uni(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); }

    void twoScreensAndFivePets() {
        screens.list = {screenAt({0, 0, 1440, 900}), screenAt({1440, -100, 1280, 1024})};
        makeWorld();
        settings.set(&SettingsValues::allowClimbing, true);
        household(5);
    }
    // Every 40 frames a window may open, move, change its size or close.
    void churnWindows(int f) {
        if (f % 40 != 0)
            return;
        double r = uni(0, 1);
        if (r < 0.3 && windows.size() < 12) {
            windows.insert(windows.begin(),
                           win(nextWindow++, {uni(-100, 2600), uni(-50, 900), uni(120, 900), uni(50, 700)}));
        } else if (r < 0.55 && !windows.empty()) {
            auto& b = *windows[std::size_t(uni(0, double(windows.size()) - 0.01))].bounds;
            b.x += uni(-200, 200);
            b.y += uni(-150, 150);
        } else if (r < 0.7 && !windows.empty()) {
            auto& b = *windows[std::size_t(uni(0, double(windows.size()) - 0.01))].bounds;
            b.width = uni(120, 1000);
            b.height = uni(50, 800);
        } else if (r < 0.85 && !windows.empty()) {
            windows.erase(windows.begin() + std::ptrdiff_t(uni(0, double(windows.size()) - 0.01)));
        }
        windowList.windows = windows;
    }
    FakeOverlayWindow& overlayOf(std::size_t i) {
        return static_cast<FakeOverlayWindow&>(roster->cats()[i]->window().overlay());
    }
    // Now and then the hand presses on a pet, carries it about for a while and lets go, resting
    // first or with a flick, or gives up with Escape; short presses are pettings.
    void useHand(int f) {
        using K = OverlayMouseEvent::Kind;
        if (!hand.pet) {
            if (f % 70 != 20 || uni(0, 1) < 0.4)
                return;
            std::size_t i = std::size_t(uni(0, 4.99));
            Cat& c = *roster->cats()[i];
            // an outside pet's overlay is not on the desktop to be pressed
            if (c.isOutside)
                return;
            hand.pet = i;
            hand.at = {c.pos.x, c.pos.y + 10};
            hand.frames = uni(0, 1) < 0.2 ? 0 : int(uni(2, 120));
            overlayOf(i).deliver({K::down, MouseButton::left, hand.at});
            return;
        }
        // A pet that went out meanwhile took its overlay off the desktop: the hand is empty.
        if (roster->cats()[*hand.pet]->isOutside) {
            hand.pet.reset();
            return;
        }
        if (hand.frames-- > 0) {
            // anywhere over the two screens, mostly in small steps, now and then in one leap
            double k = uni(0, 1) < 0.1 ? 1 : 0.05;
            hand.at = {hand.at.x + (uni(0, 2720) - hand.at.x) * k,
                       hand.at.y + (uni(30, 880) - hand.at.y) * k};
            overlayOf(*hand.pet).deliver({K::dragged, MouseButton::left, hand.at});
            return;
        }
        if (uni(0, 1) < 0.1) {
            overlays.mouse = hand.at;
            overlays.pressEscape();
        } else {
            overlayOf(*hand.pet).deliver({K::up, MouseButton::left, hand.at});
        }
        hand.pet.reset();
    }
    // Nobody leaves the screens, nobody hangs in the air, nothing piles up, nobody stays hidden.
    void checkPets(int f) {
        for (std::size_t i = 0; i < roster->cats().size(); ++i) {
            Cat& c = *roster->cats()[i];
            if (c.isOutside) {
                // Outside a pet holds nothing: no gift, no box, no prop; it is not drawn.
                ASSERT_FALSE(c.carrying || c.inBox || c.usingProp || c.current)
                    << "pet " << i << " frame " << f;
                ASSERT_FALSE(c.window().overlay().isVisible()) << "pet " << i << " frame " << f;
                airborne[i] = 0;
                continue;
            }
            ASSERT_TRUE(std::isfinite(c.pos.x) && std::isfinite(c.pos.y)) << f;
            // A pet that rides a window goes where the window goes, partly off screen too; one in
            // flight may pass the corner where one screen ends lower than the other, or drop from a
            // window that was moved below the floor (it lands on the floor the next frame). A long
            // jump arcs up to about 430 points above where it starts, past a screen's top.
            bool flying = c.support.kind == Support::Kind::air;
            // A pet in the hand hangs 69 points below the pointer, which may be at a screen's edge.
            bool held = c.support.kind == Support::Kind::held;
            double m = flying ? 200 : held ? 80 : 1;
            double above = flying ? 500 : 1;
            bool onScreen = c.support.hasWindow();
            for (auto& s : screens.list)
                onScreen |= c.pos.x >= s.frame.minX() - m && c.pos.x <= s.frame.maxX() + m &&
                            c.pos.y >= s.frame.minY() - std::max(m, 40.0) &&
                            c.pos.y <= s.frame.maxY() + above;
            ASSERT_TRUE(onScreen) << "frame " << f << " pet " << i << " at " << c.pos.x << "," << c.pos.y;
            airborne[i] = c.support.kind == Support::Kind::air ? airborne[i] + 1 : 0;
            ASSERT_LT(airborne[i], 30 * 10) << "pet " << i << " stuck in the air at frame " << f;
            ASSERT_LE(c.particles.size(), 50u);
            // Only the hand holds a pet, and the overlay keeps the pointer exactly while it does.
            ASSERT_TRUE(c.support.kind != Support::Kind::held || c.dragging) << "pet " << i << " frame " << f;
            ASSERT_TRUE(!c.dragging || (hand.pet == i)) << "pet " << i << " frame " << f;
            ASSERT_EQ(overlayOf(i).holdsPointer(), c.dragging) << "pet " << i << " frame " << f;
            ASSERT_LE(c.plan.size(), 20u);
            // Hidden or faded only while a brawl, a fade-in or a flap pass runs; behind a window only
            // while the plan still brings the pet to the front.
            bool fades = step::is<step::Brawl>(c.current) || step::is<step::FadeIn>(c.current) ||
                         step::is<step::ThroughFlap>(c.current);
            ASSERT_TRUE(fades || c.window().overlay().alpha() == 1) << "pet " << i << " frame " << f;
            ASSERT_TRUE(!c.inBrawl || step::is<step::Brawl>(c.current)) << "pet " << i << " frame " << f;
            bool comesOut =
                std::any_of(c.plan.begin(), c.plan.end(), [](const Step& s) { return step::is<step::Z>(s); });
            ASSERT_TRUE(c.zMode.kind != ZMode::Kind::behind || comesOut) << "pet " << i << " frame " << f;
        }
    }
};

// The moves over windows given from outside, every three seconds one pet, for 100 000 frames,
// while the user's hand picks pets up, carries, throws and drops them at random moments.
TEST_F(Soak, PlansGivenFromOutside) {
    twoScreensAndFivePets();
    make();
    roster->sync();
    // A plan of a random kind: the moves over windows, a brawl with the next pet, hiding behind a
    // window, fading in.
    auto givePlan = [&](std::size_t i) {
        Cat& c = *roster->cats()[i];
        bool ground = c.support.kind == Support::Kind::floor || c.support.kind == Support::Kind::platform;
        if (c.support.kind == Support::Kind::hang) {
            c.interrupt(c.hangPlan());
            return;
        }
        if (!ground)
            return;
        std::optional<Plan> p;
        int kind = int(uni(0, 9.99));
        switch (kind) {
        case 7:
            if (!windows.empty())
                p = Plan{step::Z{ZMode::behind(*windows.front().id)}, step::Pose{AnimKind::loaf, 4},
                         step::Z{ZMode::front()}};
            break;
        case 8: {
            Cat& other = *roster->cats()[(i + 1) % roster->cats().size()];
            auto m = std::make_shared<Meeting>();
            m->center = c.pos;
            other.interrupt({step::Brawl{m}});
            p = Plan{step::Brawl{m}};
            break;
        }
        case 9:
            p = Plan{step::FadeIn{}};
            break;
        default:
            p = movePlan(c, kind);
            break;
        }
        if (p)
            c.interrupt(*p);
    };
    for (int f = 0; f < 100000; ++f) {
        if (f % 90 == 45) {
            givePlan(std::size_t(f / 90) % roster->cats().size());
            // now and then one brings something home
            if (Cat& c = *roster->cats()[std::size_t(uni(0, 4.99))]; uni(0, 1) < 0.2 && !c.isOutside)
                c.carrying = true;
        }
        if (f % 700 == 350) {
            // Presence sends some of them elsewhere and calls them back at random moments, walking
            // or at once.
            std::optional<std::set<std::string>> here;
            if (uni(0, 1) < 0.6) {
                here.emplace();
                for (auto& c : roster->cats())
                    if (uni(0, 1) < 0.5)
                        here->insert(c->profile.id);
            }
            roster->setHere(here, uni(0, 1) < 0.7);
        }
        // the user's hand, banners and the user's return in between
        useHand(f);
        if (f % 1700 == 800)
            roster->startle(uni(0, 2700));
        if (f % 2900 == 1500)
            roster->greet(uni(0, 20000));
        churnWindows(f);
        frame(f % 500 == 0 ? 0.3 : 1.0 / 30);
        checkPets(f);
        if (HasFatalFailure())
            return;
    }
    // one overlay a pet, the flap's, and those of the effects still on the desktop; none left behind
    EXPECT_EQ(overlays.windows().size(),
              5u + (roster->catFlap().window() ? 1 : 0) + roster->clouds().size() + roster->claws().size());
}

// The pets left to themselves for a whole day squeezed into 100 000 frames (the hour moves 24
// times as fast as the frames, through the night's crazies and the morning): the same holds, and
// every pet decides something new every few minutes.
TEST_F(Soak, PetsDecidingThroughADay) {
    TempDir dir;
    auto path = dir.path / "debug.log";
    auto log = DebugLog::open(path.string());
    twoScreensAndFivePets();
    FakeMonitors day;
    CatManager::Collaborators c{*world, settings, queue, clock, random, overlays};
    c.spritesFor = [](const CatProfile&) { return tinySprites(); };
    c.debugLog = log.get();
    c.monitors = &day;
    roster = std::make_unique<CatManager>(std::move(c));
    roster->sync();
    const int frames = 100000;
    for (int f = 0; f < frames; ++f) {
        double hours = 20 + 24.0 * f / frames; // from 8 pm to 8 pm
        day.hourNow = std::fmod(hours, 24);
        day.day = hours < 24 ? "day 1" : "day 2";
        churnWindows(f);
        frame(f % 500 == 0 ? 0.3 : 1.0 / 30);
        checkPets(f);
        if (HasFatalFailure())
            return;
    }
    EXPECT_EQ(overlays.windows().size(), 5u + (roster->catFlap().window() ? 1 : 0));

    // When each pet decided, on the clock of the state lines between its notes.
    std::ifstream in(path);
    std::map<std::string, std::vector<double>> decided;
    std::set<std::string> kinds;
    std::optional<double> start;
    double t = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("t=", 0) == 0) {
            t = num::parseDouble(line.substr(2, line.find(' ') - 2)).value_or(t);
            start = start.value_or(t);
            continue;
        }
        static const std::regex decision(
            R"(^EVENT (Pet\d) (?:(?:low|high) does (\w+(?:\([a-zA-Z]+)?)|3am crazies|morning bowl check))");
        std::smatch m;
        if (std::regex_search(line, m, decision)) {
            decided[m[1].str()].push_back(t);
            kinds.insert(m[2].str());
        }
    }
    ASSERT_EQ(decided.size(), 5u);
    ASSERT_TRUE(start);
    double longest = 0;
    for (auto& [pet, times] : decided) {
        double last = *start;
        for (double at : times) {
            longest = std::max(longest, at - last);
            last = at;
        }
        longest = std::max(longest, t - last);
        EXPECT_GT(times.size(), 100u) << pet;
    }
    EXPECT_LT(longest, 300) << "a pet went five minutes without deciding anything";
    std::cout << "longest time without a decision: " << longest << " s\n";
    EXPECT_GE(kinds.size(), 8u); // the kinds of first steps ("pose(sleep", "walk", ...)
}

} // namespace
} // namespace px::test
