/*
 * Runs scripted test scenarios against a roster of pets on a fake desktop and checks what they do
 * and log. A timed script comes from one environment variable and is stepped through testAt; the
 * fixed feed, laser, away and perch scenarios have variables of their own and are stepped through
 * scenarios. Both take the time as an argument and measure from a first frame, so the tests pass
 * made-up times instead of waiting. Outside actions are only recorded, pet positions and plans are
 * read directly, and log lines are read back from a file. The variables must be set before the
 * first step.
 */
#include "PetFixture.h"

#include "app/automation/TestScenarios.h"
#include "app/core/DebugLog.h"
#include "app/roster/CatManager.h"
#include "kit/core/Clamp.h"
#include "kit/core/Environment.h"
#include "kit/core/Numbers.h"
#include "tests/common/TempDir.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace px::test {
namespace {

// A roster of two cats and a dog on the fake desktop (one screen 1440 x 900, visible up to 875),
// all standing on the floor at x 700 and writing their event lines to a debug log of their own; the
// scenarios on it, with every outside action and reach recorded.
struct ScenarioRig : FakeDesktop {
    // The order of the members matters: log needs this path when it is created, and the roster and
    // the scenarios, which refer to the members above them, are destroyed before those.
    TempDir dir;
    std::unique_ptr<DebugLog> log = DebugLog::open((dir.path / "debug.log").string());
    FakeOverlayHost overlays;
    ScriptedRandom random;
    FakeEnvironment env;
    std::vector<CatProfile> dogs;
    std::unique_ptr<CatManager> roster;
    std::unique_ptr<TestScenarios> tests;
    // every outside action and reach, in order, with the script's time when it ran
    std::vector<std::string> calls;
    struct Drop {
        Point at;
        int count;
    };
    std::vector<Drop> drops;

    explicit ScenarioRig(std::vector<std::string> cats = {"Mia", "Luna"},
                         std::vector<std::string> dogNames = {"Bello"})
        : FakeDesktop(Screen{{0, 0, 1440, 900}, {0, 0, 1440, 875}, 60}, 1.0) {
        random.lenient = true;
        std::vector<CatProfile> profiles;
        for (const auto& name : cats)
            profiles.push_back(PetFixture::profile(name));
        // Filled before sync below, which asks for the dogs through the callback.
        for (const auto& name : dogNames)
            dogs.push_back(PetFixture::profile(name, true));
        settings.set(&SettingsValues::cats, profiles);
        CatManager::Collaborators c{*world, settings, queue, clock, random, overlays};
        c.spritesFor = [](const CatProfile&) { return tinySprites(); };
        c.dogs = [this] { return dogs; };
        c.debugLog = log.get();
        roster = std::make_unique<CatManager>(std::move(c));
        roster->sync();
        // Gives each pet the same known start, so a test can tell whether a scenario moved it.
        for (auto& pet : roster->cats()) {
            pet->support = Support::floor();
            pet->pos = {700, 0};
        }
    }

    // The scenarios with the environment as the test set it.
    TestScenarios& scenarios() {
        // Created on first use and then kept, because the start time and the entries still to run
        // live in this object from one call to the next.
        if (!tests) {
            TestScenarios::Collaborators c{*roster, *world, queue, env};
            for (std::string name : {"shot", "menushot", "account", "quit", "box", "hideDogs"})
                c.actions[name] = [this, name] { calls.push_back(name); };
            c.sendHereAway = [this] { calls.push_back("sendHereAway"); };
            c.dropTreats = [this](Point at, int count) { drops.push_back({at, count}); };
            c.startLaser = [this] { calls.push_back("laser"); };
            c.sendAway = [this](double minutes) { calls.push_back("away " + num::format(minutes)); };
            tests = std::make_unique<TestScenarios>(std::move(c));
        }
        return *tests;
    }
    // The script's steps for the frames at start + each of `times`.
    void script(std::string text, std::vector<double> times, double start = 1000) {
        // The first frame starts the script's clock, so only entries at 0 or earlier run in it. An
        // entry for second 1 needs a frame at 1 or later in `times`.
        env.values["PX_TEST_AT"] = std::move(text);
        for (double t : times)
            scenarios().testAt(start + t);
    }
    // Reads the file anew on each call. Only event lines count; their prefix of 6 characters is
    // cut off, and the roster's state lines are passed over.
    std::vector<std::string> events() const {
        std::ifstream in(dir.path / "debug.log");
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);)
            if (line.starts_with("EVENT "))
                out.push_back(line.substr(6));
        return out;
    }
    // The whole line must match, not a part of it.
    bool logged(std::string_view text) const {
        auto all = events();
        return std::ranges::find(all, text) != all.end();
    }
    Cat& pet(std::string_view name) {
        for (auto& c : roster->cats())
            if (c->profile.name == name)
                return *c;
        // An unknown name ends the test with a message, so callers can use the reference without a
        // check.
        throw std::runtime_error("no pet " + std::string(name));
    }
};

// The usual rig of two cats and a dog. Tests that need other pets or a fresh start create a
// ScenarioRig of their own.
struct ScenarioDesktop : ::testing::Test, ScenarioRig {};

// The plan a pet was just given: the one pose, to start in its next frame.
bool nextPose(const Cat& pet, AnimKind kind, double seconds) {
    if (pet.plan.size() != 1)
        return false;
    // The step type derives from the variant, and std::get_if takes a pointer to the variant
    // itself, hence the cast to the base.
    const auto* pose = std::get_if<step::Pose>(static_cast<const StepVariant*>(&pet.plan.front()));
    return pose && pose->kind == kind && pose->seconds == seconds;
}

TEST(TestScript, ReadsTimedEntriesAndDropsEverythingElseSilently) {
    using E = TestScenarios::Entry;
    struct Case {
        const char* text;
        std::vector<E> entries;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // After empty parts are gone, an entry must have exactly two, a time and an action:
    // "::3::box::" leaves 3 and box, while "1:a:b" has three and "4" one, so both drop out. The
    // written order stays, even where the times run backwards. A number too large to hold, such as
    // 1e400, is dropped, though inf written out is kept.
    const Case cases[] = {
        {"5:far,8:shot,12:quit", {{5, "far"}, {8, "shot"}, {12, "quit"}}},
        // a blank before the time makes it no number; one after the colon stays in the action
        {"5:far, 8:shot", {{5, "far"}}},
        {"5:far,8: shot", {{5, "far"}, {8, " shot"}}},
        // empty pieces and parts vanish before counting
        {",,2:pet,,::3::box::,", {{2, "pet"}, {3, "box"}}},
        {"1:a:b,4,5:,:6,x:far", {}},
        // signs, exponents, hexadecimal digits and infinity read as numbers; not out of range
        {"-1:a,+2.5:b,1e1:c,0x10:d,inf:e", {{-1, "a"}, {2.5, "b"}, {10, "c"}, {16, "d"}, {inf, "e"}}},
        {"1e400:a,2 :b,1;5:c,--1:d,0x:e,1.2.3:f", {}},
        {"10:shot,5:far", {{10, "shot"}, {5, "far"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TestScenarios::parse(c.text), std::deque<E>(c.entries.begin(), c.entries.end())) << c.text;
    // Checked apart from the table because NaN is not equal to itself, so comparing the entries
    // would fail even with the right result.
    auto nan = TestScenarios::parse("nan:x");
    ASSERT_EQ(nan.size(), 1u);
    EXPECT_TRUE(std::isnan(nan.front().time));
}

TEST_F(ScenarioDesktop, WithoutAScriptNothingIsLoggedAndTheClockNeverStarts) {
    for (const char* text : {"", "nonsense, 5:far,x:y"}) {
        // A new rig for each text, so that neither log lines nor a started clock carry over.
        ScenarioRig d;
        d.script(text, {0, 1, 100});
        // 0 means the clock has not started. None of the second text's pieces is a valid entry:
        // one has no colon, one a blank before its time, and one no number.
        EXPECT_EQ(d.scenarios().testStart(), 0) << text;
        EXPECT_TRUE(d.events().empty()) << text;
    }
}

TEST_F(ScenarioDesktop, EntriesRunInTheOrderWrittenWhenDueAndAnEarlierEntryHoldsLaterOnesBack) {
    script("1:shot,1:box,10:account,5:menushot,nan:never,0:quit", {0.5});
    // The clock starts with the first frame seen, at 1000.5, and the entries are timed from there.
    EXPECT_EQ(scenarios().testStart(), 1000.5);
    EXPECT_TRUE(calls.empty());
    scenarios().testAt(1001.5);
    // Exactly 1 s after the start, both entries for second 1 run in the same frame.
    EXPECT_EQ(calls, (std::vector<std::string>{"shot", "box"}));
    scenarios().testAt(1009);
    EXPECT_EQ(calls.size(), 2u);
    // the 5 s entry was due long ago, but waited for the 10 s one
    scenarios().testAt(1010.5);
    EXPECT_EQ(calls, (std::vector<std::string>{"shot", "box", "account", "menushot"}));
    // a time that is never due blocks what follows it
    scenarios().testAt(1e9);
    // The quit entry for second 0 stands behind the NaN one, and no comparison with NaN ever makes
    // that due.
    EXPECT_EQ(calls.size(), 4u);
    EXPECT_EQ(events(), (std::vector<std::string>{"test action shot", "test action box", "test action account",
                                                  "test action menushot"}));
}

TEST_F(ScenarioDesktop, UnknownActionsOnlyWriteTheirLineAndQuitSaysSoFirst) {
    script("-5:dance,0: pet,0:Pet,0:quit", {0});
    // The line is written for any due entry, known or not, with the action as it was typed, blank
    // included.
    EXPECT_EQ(events(), (std::vector<std::string>{"test action dance", "test action  pet", "test action Pet",
                                                  "test action quit", "test: quitting"}));
    EXPECT_EQ(calls, std::vector<std::string>{"quit"});
    // Neither " pet" nor "Pet" is the action pet: names must match exactly.
    EXPECT_EQ(pet("Mia").recentPets, 0);
}

TEST_F(ScenarioDesktop, FarLinesThePetsHereUpAtTheLeftEdgeOfTheFloor) {
    // Luna is on her way out and no longer counts as here, so she gets no place in the row and the
    // log speaks of 2 pets.
    pet("Luna").leave(false);
    script("0:far,1:farleave", {0});
    Cat& mia = pet("Mia");
    Cat& bello = pet("Bello");
    EXPECT_EQ(mia.pos, (Point{50, 0}));
    // Places are 110 apart: 50 for the first pet, 50 + 110 = 160 for the second.
    EXPECT_EQ(bello.pos, (Point{160, 0}));
    EXPECT_EQ(mia.support, Support::floor());
    EXPECT_TRUE(nextPose(mia, AnimKind::sleep, 120));
    EXPECT_TRUE(nextPose(bello, AnimKind::loaf, 120));
    // The log shows the flap's position cut to a whole number, so the expected text has to cut it
    // the same way instead of rounding.
    const std::string flap = std::to_string(truncatedInt(roster->catFlap().x));
    EXPECT_TRUE(logged("test: 2 pets at the far left, flap x=" + flap)) << testing::PrintToString(events());
    EXPECT_TRUE(calls.empty());

    scenarios().testAt(1001);
    EXPECT_TRUE(logged("test: 2 pets at the far left, flap x=" + flap + "; sending them away"));
    // The pets are lined up again before they are sent away, which here only leaves a record.
    EXPECT_EQ(calls, std::vector<std::string>{"sendHereAway"});
}

TEST_F(ScenarioDesktop, FarWithNobodyHereCountsNone) {
    for (auto& c : roster->cats())
        c->leave(false);
    script("0:far", {0});
    EXPECT_TRUE(logged("test: 0 pets at the far left, flap x=" +
                       std::to_string(truncatedInt(roster->catFlap().x))));
}

TEST_F(ScenarioDesktop, TopWindowPutsACatOnTheHighestWindowTop) {
    // Heights count upwards from the bottom of the screen, so a window's top is its y plus its
    // height: 100 + 300 = 400 for window 1 and 200 + 500 = 700 for window 2, which is therefore
    // the highest.
    show({win(1, {100, 100, 400, 300}), win(2, {200, 200, 900, 500})});
    const auto& top = world->platforms.at(2);
    ASSERT_EQ(top.segments.size(), 1u);
    script("0:topwindow", {0});
    Cat& mia = pet("Mia");
    EXPECT_EQ(mia.support, Support::platform(2));
    EXPECT_EQ(mia.pos.y, top.y);
    // The middle of the free stretch of the window top.
    EXPECT_EQ(mia.pos.x, (top.segments[0].lo + top.segments[0].hi) / 2);
    EXPECT_TRUE(nextPose(mia, AnimKind::loaf, 45));
    EXPECT_TRUE(logged("test: Mia put on window 2, edge y=700")) << testing::PrintToString(events());
}

TEST_F(ScenarioDesktop, TopWindowWithoutAWindowHoldsTheCatBelowTheMenuBarAndDropsItLater) {
    bottomDock({400, 0, 600, 60});
    world->refresh();
    // The Dock is a platform as well. Checking that it exists proves that the scenario passes it
    // over rather than finding no platform at all.
    ASSERT_TRUE(world->platforms.count(World::dockWindowID));
    pet("Mia").leave(false);
    script("0:topwindow", {0});
    Cat& luna = pet("Luna");
    EXPECT_EQ(luna.support, Support::held());
    // The middle of the 1440 wide screen, with the feet 70 below the visible top edge: 875 - 70 =
    // 805.
    EXPECT_EQ(luna.pos, (Point{720, 805}));
    EXPECT_TRUE(logged("test: Luna held 70 pt below the menu bar, y=805"));
    // The cat is held for 2 s: still held at 1.9, falling at 2.1.
    queue.advance(1.9);
    EXPECT_EQ(luna.support, Support::held());
    queue.advance(0.2);
    EXPECT_EQ(luna.support, Support::air());
    auto all = events();
    ASSERT_FALSE(all.empty());
    // The window's bottom edge depends on the sprite's size, so only the text before and after
    // that number is compared.
    EXPECT_TRUE(all.back().starts_with("test: edge check Luna feet y=805 window bottom=")) << all.back();
    EXPECT_TRUE(all.back().ends_with(" menu bar bottom=875 – window is below the menu bar line")) << all.back();
}

TEST_F(ScenarioDesktop, ComeCallsTheDogsByTheirDistanceToThePointer) {
    roster->context().pointer.location = {1000, 400};
    script("0:come", {0});
    // A dog that comes alone gets slot -1; numbering from 0 starts with two dogs.
    EXPECT_TRUE(logged("Bello comes (slot -1)")) << testing::PrintToString(events());

    ScenarioRig two({"Mia"}, {"Bello", "Rex"});
    two.pet("Bello").pos = {300, 0};
    // Rex is 100 from the pointer sideways and Bello 700, so Rex must be called first although
    // Bello stands first in the roster.
    two.pet("Rex").pos = {900, 0};
    two.roster->context().pointer.location = {1000, 400};
    two.script("0:come", {0});
    auto all = two.events();
    auto rex = std::ranges::find(all, "Rex comes (slot 0)");
    auto bello = std::ranges::find(all, "Bello comes (slot 1)");
    EXPECT_TRUE(rex != all.end() && bello != all.end() && rex < bello) << testing::PrintToString(all);
}

TEST_F(ScenarioDesktop, HidingTheDogsNamesWhoIsLeftOnTheDesktop) {
    script("0:hideDogs", {0});
    EXPECT_EQ(calls, std::vector<std::string>{"hideDogs"});
    std::string ids = pet("Mia").profile.id + "," + pet("Luna").profile.id + "," + pet("Bello").profile.id;
    // The rig only records hideDogs and hides nobody, so Bello is still in the list, after the
    // cats.
    EXPECT_TRUE(logged("on the desktop: " + ids)) << testing::PrintToString(events());
}

TEST_F(ScenarioDesktop, FeedAndLaserCountFromTheFirstFrameThatFindsThem) {
    show({win(1, {100, 100, 400, 200}), win(2, {800, 100, 400, 500}), win(3, {300, 100, 300, 100})});
    // Set but empty is enough to switch a scenario on.
    env.values["PX_TEST_FEED"] = "";
    env.values["PX_TEST_LASER"] = "1";
    auto& s = scenarios();
    s.scenarios(2000);
    EXPECT_EQ(s.startTime(), 2000);
    // Exactly 6 s is not yet enough for the laser; it starts in the first frame later than that.
    // The treats keep the same rule at 8 and 40 s.
    s.scenarios(2006);
    EXPECT_TRUE(calls.empty());
    s.scenarios(2006.1);
    EXPECT_EQ(calls, std::vector<std::string>{"laser"});
    s.scenarios(2008);
    EXPECT_TRUE(drops.empty());
    s.scenarios(2008.1);
    ASSERT_EQ(drops.size(), 1u);
    // The first drop falls at the middle of the screen, 300 above the bottom, whatever windows
    // there are.
    EXPECT_EQ(drops[0].at, (Point{720, 300}));
    EXPECT_EQ(drops[0].count, 3);
    s.scenarios(2040);
    EXPECT_EQ(drops.size(), 1u);
    // the second drop goes to the window top nearest 500 above the bottom that is more than 250 up
    s.scenarios(2040.1);
    ASSERT_EQ(drops.size(), 2u);
    // The tops lie at 300, 600 and 200. The last is not above 250, and of the others 600 is nearer
    // to 500 than 300 is. The treats fall from 120 above that window's middle.
    const auto& p = world->platforms.at(2);
    EXPECT_EQ(drops[1].at, (Point{(p.segments[0].lo + p.segments[0].hi) / 2, p.y + 120}));
    s.scenarios(2100);
    EXPECT_EQ(drops.size(), 2u);
    // Stage 2 means both drops are done, so later frames add nothing.
    EXPECT_EQ(s.testFeedStage(), 2);
    EXPECT_EQ(calls, std::vector<std::string>{"laser"});
}

TEST_F(ScenarioDesktop, TheSecondFeedIsSkippedWithoutAHighWindowAndAwayStartsAfterTenSeconds) {
    // Its top is at 100 + 100 = 200, not above the 250 that the second drop needs.
    show({win(1, {100, 100, 400, 100})});
    env.values["PX_TEST_FEED"] = "";
    env.values["PX_TEST_AWAY"] = "";
    auto& s = scenarios();
    for (double t : {0.0, 9.0, 10.1, 41.0, 60.0})
        s.scenarios(3000 + t);
    EXPECT_EQ(drops.size(), 1u);
    // The stage moves on even though nothing was dropped, so the search for a window is not
    // repeated in each frame.
    EXPECT_EQ(s.testFeedStage(), 2);
    // An empty value gives a quarter of a minute, and later frames do not send the pets away
    // again.
    EXPECT_EQ(calls, std::vector<std::string>{"away 0.25"});
}

TEST_F(ScenarioDesktop, PerchDropsTheFirstPetOntoTheWindowTopItsValueNames) {
    struct Case {
        const char* value;
        std::optional<std::uint32_t> window;
    };
    // 1 lowest, 2 highest, 3 the most segments (two windows in front of it)
    const Case cases[] = {{"low", 1}, {"high", 2}, {"", 3}, {"anything", 3}};
    for (const auto& c : cases) {
        ScenarioRig d;
        // Windows listed earlier lie in front. Windows 10 and 11 reach up to 700 and cover two
        // parts of window 3's top at 600, which leaves three stretches. Window 1 has the lowest
        // top, at 150, and window 2 the highest, at 800.
        d.show({win(10, {300, 200, 120, 500}), win(11, {520, 200, 120, 500}), win(1, {900, 50, 200, 100}),
                win(2, {1000, 100, 200, 700}), win(3, {200, 200, 600, 400})});
        ASSERT_EQ(d.world->platforms.at(3).segments.size(), 3u);
        d.env.values["PX_TEST_PERCH"] = c.value;
        auto& s = d.scenarios();
        s.scenarios(500);
        // Exactly 5 s after the start nothing has moved yet.
        s.scenarios(505);
        Cat& mia = d.pet("Mia");
        EXPECT_EQ(mia.pos, (Point{700, 0})) << c.value;
        s.scenarios(505.1);
        const auto& p = d.world->platforms.at(*c.window);
        // Finds the widest stretch in the test itself; of equal ones the first stays.
        XRange widest = p.segments[0];
        for (const auto& seg : p.segments)
            if (seg.length() > widest.length())
                widest = seg;
        EXPECT_EQ(mia.pos, (Point{(widest.lo + widest.hi) / 2, p.y + 30})) << c.value;
        // The pet is let go 30 above the edge and has to land by itself.
        EXPECT_EQ(mia.support, Support::air()) << c.value;
    }
}

TEST_F(ScenarioDesktop, PerchWaitsForAPetAndGivesUpForGoodWithoutAWindow) {
    ScenarioRig empty({}, {});
    empty.env.values["PX_TEST_PERCH"] = "low";
    auto& s = empty.scenarios();
    s.scenarios(100);
    // Without a pet the clock does not start, so the 5 s will count from the first frame that has
    // one.
    EXPECT_EQ(s.startTime(), 0);

    // only the Dock is there: "low" finds nothing and does not look again once windows come
    bottomDock({400, 0, 600, 60});
    world->refresh();
    env.values["PX_TEST_PERCH"] = "low";
    scenarios().scenarios(100);
    // The one attempt, made while only the Dock is there, uses the scenario up.
    scenarios().scenarios(105.1);
    Point before = pet("Mia").pos;
    show({win(1, {100, 100, 400, 300})});
    scenarios().scenarios(200);
    EXPECT_EQ(pet("Mia").pos, before);
}

// The roster runs the script right after the flap in every frame, and the fixed scenarios and the
// state line only in frames of normal work: while the pets walk out, the log stays quiet.
TEST_F(ScenarioDesktop, TheRosterRunsTheScriptEveryFrameAndTheScenariosOnlyOutsideTheAwayState) {
    std::vector<std::pair<std::string, double>> seen;
    // A log of its own, as this test runs a second roster beside the rig's and counts its lines.
    auto frames = DebugLog::open((dir.path / "frames.log").string());
    CatManager::Collaborators c{*world, settings, queue, clock, random, overlays};
    c.spritesFor = [](const CatProfile&) { return tinySprites(); };
    c.debugLog = frames.get();
    bool away = false;
    c.awayMode = [&] { return away; };
    c.testAt = [&](double now) { seen.emplace_back("testAt", now); };
    c.scenarios = [&](double now) { seen.emplace_back("scenarios", now); };
    CatManager r(std::move(c));
    r.sync();
    clock.advance(0.1);
    r.tick();
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, double>>{{"testAt", clock.now()},
                                                                 {"scenarios", clock.now()}}));
    away = true;
    r.updateAway(true);
    ASSERT_TRUE(r.isAway());
    // The pet is still on its way out: the roster is away, yet its frames go on. This is the state
    // in which the fixed scenarios must rest while the script still runs.
    ASSERT_FALSE(r.cats()[0]->isOutside);
    seen.clear();
    clock.advance(0.6);
    r.tick();
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, double>>{{"testAt", clock.now()}}));
    std::ifstream in(dir.path / "frames.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.starts_with("EVENT "))
            lines.push_back(line);
    // Two frames ran, but only the first, at 1000.1, wrote a state line; the one in the away state
    // added none.
    ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
    EXPECT_TRUE(lines[0].starts_with("t=1000.1 ")) << lines[0];
}

} // namespace
} // namespace px::test
