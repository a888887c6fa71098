/*
 * Drives the onboarding stage model frame by frame on a clock the tests move by hand, and checks
 * where pets stand, when they pass the flap and what is drawn. The `Stage` helper owns the model,
 * its random source and the time: a test typically makes one step() with `first` set, then calls
 * run(), which adds 1/30 s and steps once per frame, and then looks actors up by id. Expected
 * positions come from `geo`, worked out from the same size and unit that the helper passes to the
 * model. The drawing tests read single pixels back from a PixelCanvas.
 */
#include "PetFixture.h"

#include "app/onboarding/StageCanvas.h"
#include "app/onboarding/StageModel.h"
#include "kit/core/Environment.h"
#include "kit/props/FlapArt.h"
#include "tests/common/TestShots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace px::test {
namespace {

using K = StageScene::Kind;
using GK = StageModel::Goal::Kind;

// The onboarding window's stage column: 380 x 560 at 2.5 points per art pixel.
constexpr Size stageSize{380, 560};
constexpr double unit = 2.5;
// floor 358, flap centre 326, walking range 50 ... 271
const StageModel::Geometry geo = StageModel::Geometry::of(stageSize, unit);

// The id is set on the pet and on its profile, so both agree whichever of the two is read.
// Everything else in the profile keeps its default.
StagePet cat(const std::string& id) {
    StagePet p;
    p.id = id;
    p.cat = CatProfile{};
    p.cat->id = id;
    return p;
}

StageScene scene(K kind, bool happy = false) {
    return StageScene{kind, happy};
}

// A model with its surroundings and its own time. The model is given the address of `flapArt` and
// a callback that captures `this`, so a Stage has to stay where it was made: in a copy the
// callback would still write to the old object's notes.
struct Stage {
    ScriptedRandom random;
    FlapArt flapArt;
    std::vector<std::string> notes;
    // Declared after `random`, `flapArt` and `notes`, because members are built in order of
    // declaration and destroyed in reverse: what the model is handed exists before it and outlives
    // it.
    StageModel model{{random, &flapArt, [](const StagePet&) { return tinySprites(); },
                      [this](std::string_view line) { notes.emplace_back(line); }}};
    // Starts well above zero, so tests can use 0 for a moment that has not come yet, and far from
    // the -100 that lastPass() gives while no pet has used the flap.
    double now = 100;

    // Steps at the current time without moving it; only run() advances `now`.
    void step(const std::vector<StagePet>& pets, StageScene s, bool first = false) {
        model.step(pets, s, now, stageSize, unit, first);
    }
    // Frames of 1/30 s for `seconds`, calling `each` after every frame.
    template <class F> void run(const std::vector<StagePet>& pets, StageScene s, double seconds, F each) {
        // Rounded, not cut off, so a product such as 0.8 * 30 that lands a hair under 24 still
        // gives 24 frames. Half frames round up: 0.25 s is 7.5 frames and runs 8.
        for (int i = 0, n = int(std::lround(seconds * 30)); i < n; ++i) {
            // Time moves before the step, so `each` sees `now` as the very time the model was
            // stepped with. Tests rely on this when they compare recorded times with lastPass()
            // for equality.
            now += 1.0 / 30;
            step(pets, s);
            each();
        }
    }
    void run(const std::vector<StagePet>& pets, StageScene s, double seconds) {
        run(pets, s, seconds, [] {});
    }
    // Returns a reference into the model's own actors, so it should be used before the next step
    // and looked up again after it.
    const StageModel::Actor& actor(const std::string& id) const {
        for (const auto& a : model.actors())
            if (a.pet.id == id)
                return a;
        // ADD_FAILURE marks the test as failed but lets it go on, so something must be returned.
        // The object is static so that the reference stays valid after the return.
        static StageModel::Actor none;
        ADD_FAILURE() << "no actor " << id;
        return none;
    }
    bool has(const std::string& id) const {
        for (const auto& a : model.actors())
            if (a.pet.id == id)
                return true;
        return false;
    }
};

// goalFor() needs no running model: pet, index, count and scene alone decide the goal. The table
// gives each position as a fraction of the walking range, 0 at geo.left and 1 at geo.right.
TEST(StageModel, GoalsPerScene) {
    const StagePet dog = StagePet::dogOf("balu");
    StagePet otherTrixa = cat("trixa");
    // Same id, different name: the pet must still get Trixa's sleeping place at 0.68, so the
    // choice may not depend on the name.
    otherTrixa.cat->name = "Nicht die Vorlage";
    struct Case {
        const char* what;
        StagePet pet;
        std::size_t index, count;
        StageScene scene;
        GK kind;
        double x;
        AnimKind pose;
    };
    // The waiting rows pin the spacing: two pets stand 0.24 apart around the middle (0.38 and
    // 0.62), while six reach from 0.1 to 0.9. A fraction may exceed 1: with 1.1 the sixth
    // travelling pet stands right of the walking range, at 50 + 1.1 * 221 = 293.1.
    const std::vector<Case> cases = {
        {"one waiting pet in the middle", cat("a"), 0, 1, scene(K::waiting), GK::stand, 0.5, AnimKind::idle},
        {"two waiting: first", cat("a"), 0, 2, scene(K::waiting, true), GK::stand, 0.38, AnimKind::idle},
        {"two waiting: second", dog, 1, 2, scene(K::waiting), GK::stand, 0.62, AnimKind::pant},
        {"six waiting: first", cat("a"), 0, 6, scene(K::waiting), GK::stand, 0.1, AnimKind::idle},
        {"six waiting: last", cat("a"), 5, 6, scene(K::waiting), GK::stand, 0.9, AnimKind::idle},
        {"one welcome", cat("a"), 0, 1, scene(K::welcome), GK::stand, 0.5, AnimKind::idle},
        {"three welcome: first", cat("a"), 0, 3, scene(K::welcome), GK::stand, 0.05, AnimKind::idle},
        {"three welcome: middle", cat("a"), 1, 3, scene(K::welcome), GK::stand, 0.5, AnimKind::idle},
        {"three welcome: last", cat("a"), 2, 3, scene(K::welcome), GK::stand, 0.95, AnimKind::idle},
        {"character: trixa by id alone", otherTrixa, 0, 4, scene(K::character), GK::stand, 0.68,
         AnimKind::sleep},
        {"character: wumbi grooms", StagePet::wumbi(), 2, 4, scene(K::character), GK::stand, 1.0,
         AnimKind::groom},
        {"character: a dog wags", dog, 3, 4, scene(K::character), GK::stand, 0.25, AnimKind::wag},
        {"character: another cat", cat("x"), 3, 4, scene(K::character), GK::stand, 0.25, AnimKind::idle},
        {"travel: fifth pet", cat("x"), 4, 6, scene(K::travel), GK::stand, 0.88, AnimKind::idle},
        {"travel: past the stage", dog, 5, 6, scene(K::travel), GK::stand, 1.1, AnimKind::pant},
        {"travel: nelo trips", StagePet::nelo(), 0, 4, scene(K::travel), GK::trip, 0.7, AnimKind::idle},
    };
    for (const auto& c : cases) {
        // The scene's happy flag is set in one waiting row only, and the goal there is an ordinary
        // standing place: joy does not move a pet.
        auto g = StageModel::goalFor(c.pet, c.index, c.count, c.scene);
        EXPECT_EQ(g.kind, c.kind) << c.what;
        EXPECT_NEAR(g.x, c.x, 1e-9) << c.what;
        EXPECT_EQ(g.pose, c.pose) << c.what;
    }
    // Checked outside the table because a pace has two ends, `x` and `b`, and the table has room
    // for one.
    auto pace = StageModel::goalFor(StagePet::nelo(), 0, 4, scene(K::character));
    EXPECT_EQ(pace.kind, GK::pace);
    EXPECT_EQ(pace.x, 0);
    EXPECT_EQ(pace.b, 0.5);
    // Home and leaving are checked by kind alone, since their targets are not fixed fractions: a
    // roaming pet draws its spot at random and a leaving one heads for the flap.
    EXPECT_EQ(StageModel::goalFor(cat("a"), 0, 2, scene(K::home)).kind, GK::roam);
    EXPECT_EQ(StageModel::goalFor(cat("a"), 0, 2, scene(K::leaving)).kind, GK::leave);
}

TEST(StageModel, GeometryOfTheWindowsStage) {
    EXPECT_EQ(geo.floorY, 358);
    EXPECT_EQ(geo.flapX, 326);
    EXPECT_EQ(geo.left, 50);
    EXPECT_EQ(geo.right, 271);
    // A 200 point high stage has its floor line at 128.
    EXPECT_EQ(StageModel::Geometry::of({300, 200}, 2).floorY, 128);
}

// With `first` set, pets of a standing scene appear at their goals at once instead of walking in,
// so the window does not open on an empty stage.
TEST(StageModel, FirstStepPlacesThePetsAndTheyStand) {
    Stage s;
    std::vector<StagePet> pets{StagePet::nelo(), StagePet::trixa(), StagePet::wumbi()};
    s.step(pets, scene(K::character), true);
    ASSERT_EQ(s.model.actors().size(), 3u);
    EXPECT_NEAR(s.actor("nelo").x, geo.x(0), 1e-9);
    EXPECT_NEAR(s.actor("trixa").x, geo.x(0.68), 1e-9);
    // The pose is taken in the same step as the place; no frame has to pass before a pet sleeps or
    // grooms.
    EXPECT_EQ(s.actor("trixa").kind, AnimKind::sleep);
    EXPECT_EQ(s.actor("wumbi").kind, AnimKind::groom);
    for (const auto& a : s.model.actors())
        EXPECT_TRUE(a.visible);
    // No pet came through the flap.
    EXPECT_EQ(s.model.lastPass(), -100);
}

TEST(StageModel, NeloPacesBetweenItsEndsAndRestsAtEach) {
    Stage s;
    std::vector<StagePet> pets{StagePet::nelo(), StagePet::trixa()};
    s.step(pets, scene(K::character), true);
    // Out to 0.5 first: 110.5 points at 58.3 points a second.
    s.run(pets, scene(K::character), 1.0);
    // Valid for the checks up to the next run only, which is why the later ones call actor()
    // again.
    const auto& nelo = s.actor("nelo");
    EXPECT_EQ(nelo.kind, AnimKind::walk);
    EXPECT_TRUE(nelo.facingRight);
    EXPECT_NEAR(nelo.x, geo.x(0) + 70.0 / 3 * unit * 1.0, 0.01);
    // At 58.3 points a second the 110.5 points take about 1.9 s, so Nelo arrives within this
    // second run. The position is then exactly the end of the way, since the last step stops there
    // and does not overshoot.
    s.run(pets, scene(K::character), 1.0);
    EXPECT_EQ(s.actor("nelo").x, geo.x(0.5));
    EXPECT_EQ(s.actor("nelo").kind, AnimKind::lookAround);
    // The leg changes on arrival, before the rest is over, so it already names the way back while
    // Nelo stands still.
    EXPECT_EQ(s.actor("nelo").leg, 1);
    // It rests 1.3 s at the end, then walks back.
    double restedUntil = s.actor("nelo").restUntil;
    // Having arrived about 1.9 s after the start, Nelo rests until about 3.2 s. This run goes
    // right up to that moment, and the 0.4 s after it leave time to walk some 20 points back.
    s.run(pets, scene(K::character), 1.2);
    EXPECT_EQ(s.actor("nelo").x, geo.x(0.5));
    s.run(pets, scene(K::character), 0.4);
    EXPECT_GT(s.now, restedUntil);
    EXPECT_LT(s.actor("nelo").x, geo.x(0.5));
    EXPECT_FALSE(s.actor("nelo").facingRight);
    // Trixa sleeps on where she is.
    EXPECT_EQ(s.actor("trixa").kind, AnimKind::sleep);
}

// The checks follow one outing in order: rest at the spot, walk to the flap, vanish, stay away 3
// s, reappear. Each run starts where the one before ended, so changing one duration shifts all
// later ones.
TEST(StageModel, TripGoesOutThroughTheFlapAndComesBack) {
    Stage s;
    std::vector<StagePet> pets{StagePet::nelo(), StagePet::trixa()};
    s.step(pets, scene(K::travel), true);
    EXPECT_EQ(s.actor("nelo").x, geo.x(0.7));
    // Two seconds of rest at the spot.
    s.run(pets, scene(K::travel), 1.9);
    EXPECT_EQ(s.actor("nelo").x, geo.x(0.7));
    EXPECT_EQ(s.actor("nelo").kind, AnimKind::idle);
    // Zero means not out yet, and the callback writes only while it is zero, so the first
    // invisible frame is kept and later ones do not overwrite it.
    double outAt = 0;
    // From x(0.7) = 204.7 to the flap at 326 is 121.3 points, about 2.1 s at the walking pace of
    // 58.3 points a second. With the 0.1 s of rest still left that fits into 3 s, and the run ends
    // before Nelo is due back.
    s.run(pets, scene(K::travel), 3.0, [&] {
        if (!outAt && !s.actor("nelo").visible)
            outAt = s.now;
    });
    ASSERT_GT(outAt, 0) << "nelo never went out";
    ASSERT_TRUE(s.model.travelOut());
    // Exact equality works because the model stores the time it was stepped with, and the callback
    // read the same value of `now`.
    EXPECT_EQ(*s.model.travelOut(), outAt);
    EXPECT_EQ(s.model.lastPass(), outAt);
    EXPECT_EQ(s.model.flapOpened(), outAt);
    // Back through the flap 3 s after going out.
    double backAt = 0;
    s.run(pets, scene(K::travel), 3.5, [&] {
        if (!backAt && s.actor("nelo").visible)
            backAt = s.now;
    });
    ASSERT_GT(backAt, 0) << "nelo never came back";
    // The return can only happen on a frame, so it may come up to one frame after the 3 s are
    // over. The bound of 1.5 frames allows that one and rules out a second.
    EXPECT_GE(backAt - outAt, 3.0);
    EXPECT_LT(backAt - outAt, 3.0 + 1.5 / 30);
    EXPECT_EQ(s.model.lastPass(), backAt);
    // The walking range lies left of the flap, so a pet coming in faces left and has already moved
    // a little away from it.
    EXPECT_LT(s.actor("nelo").x, geo.flapX);
    EXPECT_FALSE(s.actor("nelo").facingRight);
    // Leaving the travel scene forgets the outing.
    s.random.lenient = true;
    s.run(pets, scene(K::home), 1.0 / 30);
    EXPECT_FALSE(s.model.travelOut());
}

TEST(StageModel, RoamingPetsPickTheSpotFarthestFromTheOthers) {
    Stage s;
    std::vector<StagePet> pets{cat("a"), cat("b")};
    // a comes in first, alone: the first of its eight tries counts.
    s.random.script({0.5, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9});
    // Unlike the standing scenes, a first step at home brings pets in through the flap one at a
    // time, so only `a` is visible. With nobody to keep away from, no later try is better than the
    // first, and 0.5 wins over the 0.9s.
    s.step(pets, scene(K::home), true);
    EXPECT_TRUE(s.actor("a").visible);
    EXPECT_FALSE(s.actor("b").visible);
    ASSERT_TRUE(s.actor("a").target);
    EXPECT_EQ(*s.actor("a").target, geo.x(0.5));
    // b comes in 0.8 s later; of its tries the farthest from a's target wins, and a later try only
    // when it is strictly farther: 0.75 and 0.25 lie equally far.
    s.random.script({0.625, 0.75, 0.5625, 0.25, 0.5, 0.375, 0.6875, 0.4375});
    // After 24 frames the gap of 0.8 s is only just reached and `b` is still outside; the 25th
    // frame lets it in. Its numbers are scripted beforehand because it draws them on the frame it
    // enters.
    s.run(pets, scene(K::home), 0.8);
    EXPECT_FALSE(s.actor("b").visible);
    s.run(pets, scene(K::home), 1.0 / 30);
    ASSERT_TRUE(s.actor("b").visible);
    ASSERT_TRUE(s.actor("b").target);
    // Traced in points from a's target at 160.5: 0.625 is 27.6 away, 0.75 is 55.25 and takes over,
    // 0.5625 is nearer, 0.25 is 55.25 again and does not replace it. The fractions are exact in
    // binary, so the tie is a real one and not settled by rounding.
    EXPECT_EQ(*s.actor("b").target, geo.x(0.75));
    // Nothing left over means that all eight tries were drawn, even after the best had been found.
    EXPECT_TRUE(s.random.values.empty());
}

TEST(StageModel, PetsComeInAndGoOutThroughTheFlapSpacedApart) {
    Stage s;
    // This test is about order and spacing, not about chosen spots, so it scripts no numbers.
    s.random.lenient = true;
    std::vector<StagePet> pets{cat("a"), cat("b"), cat("c")};
    // The first step is made without pets on purpose. Had the three been there from the start,
    // they would have been placed at their goals and none would have used the flap.
    s.step({}, scene(K::welcome), true);
    // Three new pets at once: they come through the flap at least 0.8 s apart.
    std::vector<double> entries;
    // A missing key reads as false, so each pet is recorded once, on the first frame it is
    // visible.
    std::map<std::string, bool> seen;
    s.run(pets, scene(K::welcome), 4.0, [&] {
        for (const auto& a : s.model.actors())
            if (a.visible && !seen[a.pet.id]) {
                seen[a.pet.id] = true;
                entries.push_back(s.now);
                EXPECT_LT(a.x, geo.flapX + 0.01);
            }
    });
    ASSERT_EQ(entries.size(), 3u);
    // 0.8 s is exactly 24 frames, and `now` is a sum of many rounded steps, so the difference can
    // fall a hair short of 0.8. The 1e-9 forgives that and nothing more.
    for (std::size_t i = 1; i < entries.size(); ++i)
        EXPECT_GT(entries[i] - entries[i - 1], 0.8 - 1e-9);
    // All leave at once: they run to the flap and pass at least 0.45 s apart.
    std::vector<double> exits;
    std::map<std::string, bool> gone;
    bool ran = false;
    s.run(pets, scene(K::leaving), 6.0, [&] {
        for (const auto& a : s.model.actors()) {
            // Collected over all frames, since a pet runs only on its way to the flap and is no
            // longer running when the loop ends.
            ran = ran || a.kind == AnimKind::run;
            if (!a.visible && !gone[a.pet.id]) {
                gone[a.pet.id] = true;
                exits.push_back(s.now);
            }
        }
    });
    EXPECT_TRUE(ran);
    ASSERT_EQ(exits.size(), 3u);
    for (std::size_t i = 1; i < exits.size(); ++i)
        EXPECT_GT(exits[i] - exits[i - 1], 0.45 - 1e-9);
    // Out they stay.
    s.run(pets, scene(K::leaving), 2.0);
    // Invisible pets remain in actors() as long as they are in the list passed to step(); leaving
    // hides them but does not drop them.
    for (const auto& a : s.model.actors())
        EXPECT_FALSE(a.visible);
}

// A pet missing from the list is not erased at once: its actor stays until it has run out through
// the flap, and only then is it removed.
TEST(StageModel, ARemovedPetLeavesAndIsDroppedANewOneComesIn) {
    Stage s;
    std::vector<StagePet> three{StagePet::nelo(), StagePet::trixa(), StagePet::wumbi()};
    s.step(three, scene(K::waiting), true);
    std::vector<StagePet> two{StagePet::nelo(), StagePet::trixa()};
    s.run(two, scene(K::waiting), 0.5);
    ASSERT_TRUE(s.has("wumbi"));
    EXPECT_EQ(s.actor("wumbi").kind, AnimKind::run);
    s.run(two, scene(K::waiting), 3.0);
    EXPECT_FALSE(s.has("wumbi"));
    // A pet added later walks in from the flap.
    two.push_back(cat("neu"));
    s.run(two, scene(K::waiting), 1.0 / 30);
    ASSERT_TRUE(s.has("neu"));
    EXPECT_TRUE(s.actor("neu").visible);
    // The new pet enters on the first frame it is listed, because Wumbi's way out is long enough
    // ago that the flap is free again.
    EXPECT_EQ(s.model.lastPass(), s.now);
    EXPECT_LT(s.actor("neu").x, geo.flapX);
    // A frame of walking is 58.3 / 30, about 1.9 points, so a pet at most 3 points from the flap
    // has taken no more than its first step.
    EXPECT_GT(s.actor("neu").x, geo.flapX - 3);
}

// The joy starts when the waiting scene turns happy, not for as long as it is happy: the last
// check finds Trixa idle again while the flag is still set.
TEST(StageModel, HappyWaitingMakesEveryPetHappyWithAHeart) {
    for (bool reduce : {false, true}) {
        Stage s;
        s.model.reduceMotion = reduce;
        std::vector<StagePet> pets{StagePet::nelo(), StagePet::trixa()};
        s.step(pets, scene(K::waiting), true);
        s.run(pets, scene(K::waiting, true), 1.0 / 30);
        for (const auto& a : s.model.actors()) {
            EXPECT_EQ(a.kind, AnimKind::happy);
            EXPECT_NEAR(a.happyUntil, s.now + 1.4, 1e-9);
        }
        // Reduced motion leaves out the floating hearts but keeps the happy pose, so the reaction
        // stays visible.
        EXPECT_EQ(s.model.hearts().size(), reduce ? 0u : 2u);
        // The hearts are gone after a second, the joy after 1.4 s.
        s.run(pets, scene(K::waiting, true), 1.1);
        EXPECT_TRUE(s.model.hearts().empty());
        s.run(pets, scene(K::waiting, true), 0.4);
        EXPECT_EQ(s.actor("trixa").kind, AnimKind::idle);
    }
    // Other scene changes bring no hearts.
    Stage s;
    std::vector<StagePet> pets{StagePet::nelo(), StagePet::trixa()};
    // This stage is happy from its first step, so it never turns happy, and that must bring no
    // hearts either.
    s.step(pets, scene(K::waiting, true), true);
    for (auto k : {K::character, K::welcome, K::travel, K::character})
        s.run(pets, scene(k), 0.2);
    // The four scenes together last 0.8 s, less than the second a heart lives, so a heart from any
    // of the changes would still be here to be found.
    EXPECT_TRUE(s.model.hearts().empty());
}

TEST(StageModel, BaluWalksInFromTheLeftAndNeloGetsOneHeart) {
    Stage s;
    std::vector<StagePet> pets{StagePet::nelo(), StagePet::trixa(), StagePet::wumbi(),
                               StagePet::dogOf("balu")};
    s.step(pets, scene(K::welcome), true);
    // Even on a first step Balu is not placed like the cats: it stays hidden until its entrance.
    EXPECT_FALSE(s.actor("balu").visible);
    double inAt = 0;
    std::vector<double> hearts;
    // Balu has about 300 points to walk, from 40 left of the stage to x(0.95) = 259.95, which
    // takes 5.1 s. Entering after 0.8 s it arrives just before the 6 s are over, so a shorter run
    // would miss the heart.
    s.run(pets, scene(K::welcome), 6.0, [&] {
        if (!inAt && s.actor("balu").visible) {
            inAt = s.now;
            EXPECT_TRUE(s.actor("balu").facingRight);
            EXPECT_LT(s.actor("balu").x, 0);
        }
        // A heart is seen on many frames, so its start time serves as its identity and each one is
        // counted once.
        for (const auto& h : s.model.hearts())
            if (std::find(hearts.begin(), hearts.end(), h.start) == hearts.end())
                hearts.push_back(h.start);
    });
    ASSERT_GT(inAt, 0);
    EXPECT_GT(inAt - 100, 0.8);
    EXPECT_LT(inAt - 100, 0.8 + 1.5 / 30);
    ASSERT_EQ(hearts.size(), 1u) << "one heart per scene";
    EXPECT_NEAR(s.actor("balu").x, geo.x(0.95), 1e-9);
    EXPECT_EQ(s.actor("balu").kind, AnimKind::pant);
    // The heart came when Balu reached its spot, over Nelo.
    EXPECT_GT(hearts[0] - inAt, (geo.x(0.95) + 40) / (70.0 / 3 * unit) - 0.1);
    // A new welcome scene may show it again.
    s.run(pets, scene(K::character), 0.5);
    // Leaving the welcome scene for half a second is enough to make the greeting possible again.
    s.run(pets, scene(K::welcome), 2.0);
    EXPECT_EQ(s.model.hearts().size(), 1u);
    EXPECT_EQ(s.model.hearts()[0].x, s.actor("nelo").x);
}

TEST(StageModel, TapsHitOnlyAPet) {
    Stage s;
    std::vector<StagePet> pets{StagePet::nelo(), StagePet::trixa()};
    int signals = 0;
    auto c = s.model.clickedChanged.connect([&] { ++signals; });
    // Before the first step nothing is there to hit.
    s.model.tap({geo.x(0), geo.floorY - 10}, unit, stageSize);
    // Pets become actors only in step(), so before it a tap finds nobody even where Nelo is about
    // to stand.
    EXPECT_FALSE(s.model.clicked());

    s.step(pets, scene(K::character), true);
    s.run(pets, scene(K::character), 0.5);
    // Kept as plain numbers: the stage is not stepped between the misses and the hit, so the pets
    // stay exactly here while they are tapped.
    const double neloX = s.actor("nelo").x;
    const double trixaX = s.actor("trixa").x;
    struct Miss {
        const char* what;
        Point at;
    };
    // Nelo is at about 79 and Trixa at about 200, so the point between them is some 60 points from
    // either, well outside the 34 that still hit below. The first miss lies 81 points above the
    // floor, one more than 32 art pixels.
    for (const auto& m : std::vector<Miss>{{"above the heads", {neloX, geo.floorY - 32 * unit - 1}},
                                           {"below the floor band", {neloX, geo.floorY + 8}},
                                           {"beside every pet", {(neloX + trixaX) / 2, geo.floorY - 10}}}) {
        s.model.tap(m.at, unit, stageSize);
        EXPECT_FALSE(s.model.clicked()) << m.what;
        EXPECT_NE(s.actor("nelo").kind, AnimKind::happy) << m.what;
    }
    EXPECT_TRUE(s.model.hearts().empty());

    // A hit on the pacing Nelo: it stops, happy for 1.3 s, with a heart.
    s.model.tap({neloX + 14 * unit - 1, geo.floorY - 20}, unit, stageSize);
    // The tap was 34 points right of Nelo's middle, so a pet can be hit beside its centre as well.
    EXPECT_TRUE(s.model.clicked());
    EXPECT_EQ(signals, 1);
    EXPECT_EQ(s.actor("nelo").kind, AnimKind::happy);
    EXPECT_EQ(s.model.hearts().size(), 1u);
    ASSERT_EQ(s.notes.size(), 1u);
    EXPECT_EQ(s.notes[0], "onboarding stage: nelo clicked");
    // Still inside the 1.3 s of joy, during which pacing stands still; the 0.3 s after it bring
    // the total to 1.5 s, and Nelo walks on from where it stopped.
    s.run(pets, scene(K::character), 1.2);
    EXPECT_EQ(s.actor("nelo").x, neloX);
    EXPECT_EQ(s.actor("nelo").kind, AnimKind::happy);
    s.run(pets, scene(K::character), 0.3);
    EXPECT_NE(s.actor("nelo").x, neloX);
    // A second hit changes the flag no more.
    s.model.tap({s.actor("trixa").x, geo.floorY - 20}, unit, stageSize);
    // The signal reports that the flag changed, not that a tap came, so listeners hear of the
    // first hit only.
    EXPECT_EQ(signals, 1);
}

TEST(StageModel, TheSignShowsOnTheCharacterPageUntilTheFirstHit) {
    Stage s;
    std::vector<StagePet> pets{StagePet::nelo(), StagePet::trixa()};
    s.step(pets, scene(K::welcome), true);
    EXPECT_FALSE(s.model.showsSign());
    s.run(pets, scene(K::character), 0.1);
    EXPECT_TRUE(s.model.showsSign());
    EXPECT_EQ(StageModel::signText, "Klick eins an!");
    // Trixa is the one tapped because she sleeps in place, so her position needs no timing.
    s.model.tap({s.actor("trixa").x, geo.floorY - 20}, unit, stageSize);
    EXPECT_FALSE(s.model.showsSign());
    // Paging away and back does not bring it back.
    s.run(pets, scene(K::travel), 0.1);
    s.run(pets, scene(K::character), 0.1);
    EXPECT_FALSE(s.model.showsSign());
}

TEST(StageModel, ReduceMotionFromTheStartNeverStepsSoTapsDoNothing) {
    Stage s;
    std::vector<StagePet> pets{StagePet::nelo()};
    PixelCanvas canvas(int(stageSize.width), int(stageSize.height));
    StageCanvas surface(canvas);
    // drawStill() draws without making actors, so the tap that follows has nobody to hit and the
    // sign's flag stays unset.
    s.model.drawStill(pets, scene(K::character), surface, stageSize, unit);
    s.model.tap({geo.x(0), geo.floorY - 20}, unit, stageSize);
    EXPECT_FALSE(s.model.clicked());
    EXPECT_TRUE(s.model.actors().empty());
}

TEST(StageModel, WarmUpRunsTheStageBeforeItsFirstPicture) {
    Stage s;
    s.random.lenient = true;
    std::vector<StagePet> pets{cat("a"), cat("b"), cat("c")};
    // The last argument is the warm-up in seconds. It is played before the given time, not after
    // it: last() then equals `now`, so the caller's clock needs no correction.
    s.model.frame(pets, scene(K::home), s.now, stageSize, unit, 4);
    EXPECT_EQ(*s.model.last(), s.now);
    // Four seconds of arrivals through the flap already happened.
    int visible = 0;
    for (const auto& a : s.model.actors())
        visible += a.visible;
    EXPECT_EQ(visible, 3);
    // Without the variable there is no warm-up, so an ordinary start shows the arrivals
    // themselves; with it, pictures begin with the pets already in.
    FakeEnvironment env;
    EXPECT_EQ(StageModel::warmUp(env), 0);
    env.values["PX_TEST_ONBOARDING_SHOTS"] = "1";
    EXPECT_EQ(StageModel::warmUp(env), 4);
}

// ---- drawing

RGBA mixed(RGBA over, RGBA under, double opacity) {
    // Each channel is weighted by the opacity: black at 0.13 over a value of 200 gives 200 * 0.87
    // = 174. The result is opaque because `under` is taken to be.
    auto ch = [&](int a, int b) { return std::uint8_t(std::lround(a * opacity + b * (1 - opacity))); };
    return {ch(over.r, under.r), ch(over.g, under.g), ch(over.b, under.b), 255};
}

// Two steps of slack per channel allow for rounding in blending while still telling the palette's
// colours apart.
void near(RGBA got, RGBA want, const char* what) {
    EXPECT_NEAR(got.r, want.r, 2) << what;
    EXPECT_NEAR(got.g, want.g, 2) << what;
    EXPECT_NEAR(got.b, want.b, 2) << what;
    EXPECT_NEAR(got.a, want.a, 2) << what;
}

TEST(StageModel, DrawsFloorShadowsPetsFlapAndHearts) {
    Stage s;
    std::vector<StagePet> pets{StagePet::nelo(), StagePet::trixa()};
    s.step(pets, scene(K::waiting), true);
    // 0.25 s rounds to 8 frames. The scene turns happy on the first of them, so the hearts are
    // about 7/30 s old when drawn: partly risen, partly faded, which lets both be measured.
    s.run(pets, scene(K::waiting, true), 0.25);
    PixelCanvas canvas(int(stageSize.width), int(stageSize.height));
    StageCanvas surface(canvas);
    s.model.draw(surface, stageSize, unit);
    auto palette = StageCanvas::lightPalette();
    const RGBA floor = palette[StageColor::floor];
    // Nothing above the floor band but the pets; the edge band 354...356, the floor from 357.
    EXPECT_EQ(canvas.at(5, 353).a, 0);
    near(canvas.at(5, 354), palette[StageColor::floorEdge], "edge band top");
    near(canvas.at(5, 356), palette[StageColor::floorEdge], "edge band bottom");
    near(canvas.at(5, 357), floor, "floor");
    near(canvas.at(5, 559), floor, "floor at the bottom");
    // The shadow under a pet, beside its paws (the tiny sprite covers art pixels 8...23).
    const double x = s.actor("nelo").x;
    // Nine art pixels left of the middle is one beyond the sprite's block, so the bare shadow
    // shows. Row 356 belongs to the edge band, hence that colour underneath.
    near(canvas.at(int(x - 9 * unit), 356), mixed({0, 0, 0, 255}, palette[StageColor::floorEdge], 0.13),
         "shadow");
    // The pet's picture: the tiny sprite's block is 16 art pixels wide from art pixel 8.
    near(canvas.at(int(std::round(x - 16 * unit) + 10 * unit), int(geo.floorY - 10)), {200, 120, 40, 255},
         "pet");
    // The closed flap at its place, drawn over the floor.
    auto door = FlapArt::builtIn(0);
    const Rect f = geo.flap();
    // Samples a grid of the door's art pixels, each at its centre, so rounding at an edge cannot
    // pick the neighbour. Only opaque ones are compared, as elsewhere the background shows
    // through.
    for (int ay = 0; ay < door.height(); ay += 6)
        for (int ax = 0; ax < door.width(); ax += 5)
            if (door.at(ax, ay).a == 255)
                near(canvas.at(int(f.x + (ax + 0.5) * unit), int(f.y + (ay + 0.5) * unit)), door.at(ax, ay),
                     "flap");
    // The heart over each pet, risen 40 points a second and fading.
    ASSERT_EQ(s.model.hearts().size(), 2u);
    const auto& h = s.model.hearts()[0];
    const double age = *s.model.last() - h.start;
    // At an age of 7/30 s the heart has risen 40 * 0.233, about 9.3 points, from its starting top.
    const double top = h.y - 3 * unit - 40 * age;
    RGBA heart = canvas.at(int(h.x), int(top + 2.5 * unit));
    // Nothing lies behind the heart, so fading changes the pixel's alpha and not its colour. Alpha
    // is therefore set to 255 here and checked by itself next, at about 195.
    near({heart.r, heart.g, heart.b, 255}, palette[StageColor::heart], "heart colour");
    EXPECT_NEAR(canvas.at(int(h.x), int(top + 2.5 * unit)).a, std::lround(255 * (1 - age)), 2);
    // The heart's notch at the top middle stays clear.
    EXPECT_EQ(canvas.at(int(h.x), int(top + 0.5 * unit)).a, 0);
}

TEST(StageModel, StillPictureShowsEveryPetAndTheClosedFlap) {
    Stage s;
    std::vector<StagePet> pets{StagePet::nelo(), StagePet::trixa(), StagePet::wumbi()};
    PixelCanvas canvas(int(stageSize.width), int(stageSize.height));
    StageCanvas surface(canvas);
    s.model.drawStill(pets, scene(K::welcome), surface, stageSize, unit);
    ASSERT_TRUE(s.model.scene());
    // A still picture also records its scene, although no step was made.
    EXPECT_EQ(*s.model.scene(), scene(K::welcome));
    // The picture's left edge is 16 art pixels left of the pet, rounded to a whole pixel. For
    // x(0.5) = 160.5 that is 121, and 25 more gives column 146, inside the sprite's block.
    for (double fraction : {0.05, 0.5, 0.95})
        near(canvas.at(int(std::round(geo.x(fraction) - 16 * unit) + 10 * unit), int(geo.floorY - 10)),
             {200, 120, 40, 255}, "pet in place");
    // While leaving, nobody is there.
    PixelCanvas empty(int(stageSize.width), int(stageSize.height));
    StageCanvas emptySurface(empty);
    s.model.drawStill(pets, scene(K::leaving), emptySurface, stageSize, unit);
    EXPECT_EQ(empty.at(int(geo.x(0.5)), int(geo.floorY - 10)).a, 0);
}

// Every scene in motion and still, with the real art: each pet the stage shows is drawn where it
// stands (PX_TEST_SHOTS keeps the pictures to look at).
TEST(StageModel, PicturesOfEveryScene) {
    // A fixed seed makes the roaming, and with it the pictures, the same on each run.
    Random random(7);
    std::vector<StagePet> pets{StagePet::nelo(), StagePet::trixa(), StagePet::wumbi(),
                               StagePet::dogOf("balu")};
    const RGBA backdrop = RGBA::fromHex("#FFEBDA");
    const auto shots = testShotsFolder("stage");
    // Something other than the backdrop in a narrow column at x, above the floor and its shadows.
    auto drawnAt = [&](const PixelCanvas& c, double x) {
        // Stops 5 rows above the floor line, so the edge band, which begins 4 rows above it,
        // cannot be mistaken for a pet. Columns outside the canvas are skipped for pets near its
        // side.
        for (int y = int(geo.floorY) - 60; y < int(geo.floorY) - 5; ++y)
            for (int px = int(x) - 6; px <= int(x) + 6; ++px)
                if (px >= 0 && px < c.width() && c.at(px, y) != backdrop)
                    return true;
        return false;
    };
    std::vector<std::pair<std::string, StageScene>> scenes{{"waiting", scene(K::waiting, true)},
                                                           {"welcome", scene(K::welcome)},
                                                           {"character", scene(K::character)},
                                                           {"travel", scene(K::travel)},
                                                           {"home", scene(K::home)},
                                                           {"leaving", scene(K::leaving)}};
    for (const auto& [name, sc] : scenes) {
        for (double warm : {0.0, 4.0}) {
            StageModel model({random, nullptr, nullptr, [](std::string_view) {}});
            // Nobody can leave an empty stage, so the leaving scene begins at home with 4 s of
            // warm-up to let the pets in.
            auto start = sc.kind == K::leaving ? scene(K::home) : sc;
            model.frame(pets, start, 1000, stageSize, unit, sc.kind == K::leaving ? 4 : warm);
            // With `warm` at 0 this loop does not run and the very first frame is drawn; at 4 the
            // scene plays on for 4 s after its warm-up. Leaving gets one second more, so even its
            // first picture shows pets on their way.
            for (double t = 1000 + 1.0 / 30; t < 1000 + warm + (sc.kind == K::leaving ? 1.0 : 0);
                 t += 1.0 / 30)
                model.step(pets, sc, t, stageSize, unit, false);
            PixelCanvas canvas(int(stageSize.width), int(stageSize.height));
            canvas.fill(backdrop);
            StageCanvas surface(canvas);
            model.draw(surface, stageSize, unit);
            const std::string what = name + " after " + std::to_string(int(warm)) + " s";
            int visible = 0;
            for (const auto& a : model.actors())
                if (a.visible) {
                    ++visible;
                    EXPECT_TRUE(drawnAt(canvas, a.x)) << what << ": " << a.pet.id << " at " << a.x;
                }
            // Pets that are leaving may all be out by now, so an empty stage is accepted for that
            // scene.
            if (sc.kind != K::leaving && warm > 0) {
                EXPECT_GT(visible, 0) << what;
            }
            if (shots) {
                ASSERT_TRUE(
                    canvas.writePNG(*shots / ("stage-" + name + "-" + std::to_string(int(warm)) + "s.png")));
            }
        }
        StageModel still({random, nullptr, nullptr, [](std::string_view) {}});
        PixelCanvas canvas(int(stageSize.width), int(stageSize.height));
        canvas.fill(backdrop);
        StageCanvas surface(canvas);
        still.drawStill(pets, sc, surface, stageSize, unit);
        // The still picture is the scene without pets plus the pets (none while leaving).
        PixelCanvas bare(int(stageSize.width), int(stageSize.height));
        bare.fill(backdrop);
        StageCanvas bareSurface(bare);
        // The same scene with an empty pet list gives floor and flap alone, so any pixel that
        // differs belongs to a pet or its shadow.
        StageModel({random, nullptr, nullptr, [](std::string_view) {}})
            .drawStill({}, sc, bareSurface, stageSize, unit);
        long differing = 0;
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x)
                differing += canvas.at(x, y) != bare.at(x, y);
        // For the four pets the other scenes must differ in more than 1600 pixels, so a stray dot
        // is not taken for a pet.
        if (sc.kind == K::leaving)
            EXPECT_EQ(differing, 0) << name << " still";
        else
            EXPECT_GT(differing, long(pets.size()) * 400) << name << " still";
        if (shots) {
            ASSERT_TRUE(canvas.writePNG(*shots / ("stage-" + name + "-still.png")));
        }
    }
}

} // namespace
} // namespace px::test
