// A pet's side of the cat flap: a dog that must go out, short outings, leaving and coming in.
#include "PetFixture.h"

namespace px::test {
namespace {

struct Outings : PetFixture {
    FakeWallClock wall;
    Outings() {
        context.wall = &wall;
        items.flapState = PetItems::Flap{1422, 0, 1, 0, 0.95, 0.25};
    }
    // A dog standing on the floor at x with nothing to do for a while.
    Cat& dog(double x) {
        Cat& c = add("Rex", true);
        c.support = Support::floor();
        c.pos = {x, 0};
        c.anim = AnimKind::idle;
        c.current = step::Pose{AnimKind::idle, 1000};
        return c;
    }
};

TEST_F(Outings, ADogThatMustGoOutSaysSoOnceAndWaitsBesideTheFlap) {
    Cat& rex = dog(600);
    rex.bladder = 0.8;
    random.script({0.5, 0.0}); // waits 75 s; at the door for 10 s
    auto plan = rex.mustGoOutPlan();
    ASSERT_TRUE(plan);
    // a body length into the room from the flap, which stands right of the middle
    EXPECT_EQ(step::toString(*plan), "[walk(1398.6, run: false), face(right: true), waitAtFlap(10)]");
    EXPECT_EQ(roster.notes, std::vector<std::string>{"Rex must go out (bladder 0.80)"});
    random.script({0.0});
    rex.mustGoOutPlan();
    EXPECT_EQ(roster.notes.size(), 1u);
    // full: out at once, by itself
    rex.bladder = 0.95;
    EXPECT_EQ(step::toString(*rex.mustGoOutPlan()), "[stepOut]");
    // the flap hidden: no need, and the wait is over
    items.flapState->targetAlpha = 0;
    EXPECT_FALSE(rex.mustGoOutPlan());
    EXPECT_FALSE(rex.flapWaitSince);
}

TEST_F(Outings, LeavingLetsGoOfEverythingAndSaysHowItWent) {
    Cat& mia = standing(Support::floor(), {1000, 0});
    items.carried = GiftKind::feather;
    mia.carrying = true;
    items.inBox.push_back(mia.id);
    mia.inBox = true;
    mia.boxLift = 6;
    mia.usingProp = PropKind::bowl;
    mia.goOut(0);
    ASSERT_TRUE(mia.leavingSince);
    EXPECT_EQ(step::toString(mia.plan), "[outOfBox, z(front), goOut]");
    // nothing else is taken on the way
    mia.interrupt({step::Pose{AnimKind::sleep, 50}});
    EXPECT_EQ(step::toString(mia.plan), "[outOfBox, z(front), goOut]");
    random.lenient = true;
    run(2);
    mia.leave(false);
    EXPECT_TRUE(mia.isOutside);
    EXPECT_FALSE(mia.leavingSince);
    EXPECT_FALSE(mia.carrying);
    EXPECT_FALSE(mia.inBox);
    EXPECT_TRUE(items.inBox.empty());
    EXPECT_EQ(mia.boxLift, 0);
    EXPECT_FALSE(mia.usingProp);
    EXPECT_GE(items.propReleases, 1);
    EXPECT_FALSE(mia.window()->isVisible());
    EXPECT_EQ(mia.window()->alpha(), 1);
    EXPECT_TRUE(mia.plan.empty() && !mia.current);
    EXPECT_EQ(mia.outsideSince, wall.now());
    ASSERT_GE(roster.notes.size(), 2u);
    EXPECT_EQ(roster.notes[roster.notes.size() - 2], "gift feather");
    EXPECT_EQ(roster.notes.back().substr(0, 35), "leave: Mia through the flap after 2");
    EXPECT_NE(roster.notes.back().find(", flap x=1422"), std::string::npos);
}

TEST_F(Outings, PausedAPetIsGoneAtOnceWithoutALeaveLine) {
    settings.set(&SettingsValues::paused, true);
    Cat& mia = standing(Support::floor(), {1000, 0});
    mia.goOut(1);
    EXPECT_TRUE(mia.isOutside);
    EXPECT_TRUE(roster.notes.empty());
}

TEST_F(Outings, ADogLetOutComesBackEmptyAndFonder) {
    Cat& rex = dog(600);
    rex.bladder = 0.9;
    rex.affection = 0.5;
    random.script({0.5}); // wags 1.1 s
    rex.letOut();
    EXPECT_TRUE(rex.briefOut);
    EXPECT_TRUE(rex.letOutByHuman);
    EXPECT_EQ(step::toString(rex.plan), "[pose(wag, 1.1), z(front), goOut]");
    random.script({1.0}); // back in 30 s
    rex.leave(false);
    EXPECT_NEAR(*rex.briefBackAt, wall.now() + 30, 1e-3);
    wall.advance(31);
    random.lenient = true;
    rex.comeIn(1422, 0, std::nullopt);
    EXPECT_FALSE(rex.isOutside);
    EXPECT_FALSE(rex.briefOut);
    EXPECT_EQ(rex.bladder, 0);
    EXPECT_DOUBLE_EQ(rex.affection, 0.51);
    EXPECT_EQ(stores.affectionSaves, 1);
    EXPECT_EQ(roster.notes.front(), "Rex steps out for a moment (let out)");
    EXPECT_EQ(roster.notes.back(), "Rex is back in after stepping out");
}

TEST_F(Outings, ComingInStartsCleanAtTheFlapAndFadesIn) {
    Cat& mia = standing(Support::floor(), {600, 0});
    mia.leave(false);
    mia.inBox = true;
    mia.boxLift = 5;
    mia.hop = Cat::Hop{0, 1, 0, 3};
    mia.zMode = ZMode::behind(7);
    random.script({0.0, 0.5});
    mia.comeIn(1422, 0, std::nullopt);
    EXPECT_FALSE(mia.inBox);
    EXPECT_EQ(mia.boxLift, 0);
    EXPECT_FALSE(mia.hop);
    EXPECT_TRUE(mia.zMode.isFront());
    EXPECT_EQ(mia.pos, (Point{1422, 0}));
    EXPECT_FALSE(mia.facingRight); // toward the middle
    EXPECT_EQ(mia.window()->alpha(), 0);
    EXPECT_TRUE(mia.window()->isVisible());
    // walks 12 % of the screen's width in
    EXPECT_EQ(step::toString(mia.plan),
              "[fadeIn, walk(1249.2, run: false), once(meow), pose(lookAround, 3)]");
    // the introduction sends it to its place instead, happy
    mia.leave(false);
    random.script({0.0, 0.5, 0.0, 0.0, 0.0});
    mia.comeIn(1422, 0, 900.0);
    EXPECT_EQ(step::toString(mia.plan), "[fadeIn, walk(900, run: false), faceMouse, trill, pose(happy, 3.5), "
                                        "pose(idle, 1.5), pose(lookAround, 2)]");
    EXPECT_GT(mia.happyUntil, mia.clock + 24);
}

} // namespace
} // namespace px::test
