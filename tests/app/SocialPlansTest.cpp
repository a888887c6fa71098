/*
 * Checks the plans two pets make together: cuddling, tag, teasing and fighting, plus begging at
 * the pointer. A planning call returns the asking pet's steps and writes the partner's matching
 * steps straight into the partner's plan; both refer to one shared meeting, where they wait for
 * each other. Some tests only compare the plans as text under scripted draws. Others give Mia her
 * plan and run frames to see whether the two really keep in step, including when one of them drops
 * out.
 */
#include "PlanFixture.h"

#include "app/pet/Meeting.h"

#include <functional>

namespace px::test {
namespace {

// Two cats on the floor at scale 3 (a body length L is 78): Mia at 400 turns to Tom at 700, to
// her right.
struct SocialPlans : PlanFixture {
    // Mia is made first, so taking the last cat off the roster removes Tom and leaves her.
    Cat& mia = pet(Support::floor(), {400, 0});
    Cat& tom = other(Support::floor(), {700, 0});

    // Adds a pet that stands awake and idle, ready to be picked as a partner.
    Cat& other(Support support, Point at, bool dog = false) {
        Cat& c = pet(support, at, dog);
        c.anim = AnimKind::idle;
        return c;
    }
    // Returns the meeting of the first meet or brawl step, or null if the plan has neither.
    // Comparing the pointers of two plans shows whether the pets wait at the same meeting.
    static std::shared_ptr<Meeting> meetingIn(const Plan& p) {
        for (const Step& s : p) {
            if (auto* m = std::get_if<step::Meet>(&s))
                return m->meeting;
            if (auto* b = std::get_if<step::Brawl>(&s))
                return b->meeting;
        }
        return nullptr;
    }
    // Runs frames until Mia's plan and current step are used up or `seconds` pass; the seconds run.
    double runUntilMiaIsDone(double seconds) {
        double t = 0;
        for (; t < seconds; t += 1.0 / 30) {
            pets.frame(1.0 / 30);
            // Both must be empty: the step being played has already left the plan.
            if (mia.plan.empty() && !mia.current)
                break;
        }
        return t;
    }
};

// Each state is tried once for a cuddle and once for a fight, as the two accept different
// partners.
TEST_F(SocialPlans, OnlyAFreePetWithinReachIsAPartner) {
    struct Case {
        const char* what;
        std::function<void(Cat&)> make;
        bool cuddle; // sleeping pets and dogs allowed
        bool fight;  // awake cats only
    };
    // The reach is measured from Mia at 400: a pet at 1299 is 899 away and still counts, one at
    // 1300 is 900 away and does not.
    const Case cases[] = {
        {"a free cat", [](Cat&) {}, true, true},
        {"asleep", [](Cat& c) { c.anim = AnimKind::sleep; }, true, false},
        {"eating", [](Cat& c) { c.current = step::Eat{1}; }, false, false},
        {"meeting", [](Cat& c) { c.current = step::Meet{std::make_shared<Meeting>()}; }, false, false},
        {"a meeting still ahead",
         [](Cat& c) {
             // The meeting is second in the plan and not yet running, so the steps ahead have to
             // be searched, not just the current one.
             c.plan = {step::Pose{AnimKind::idle, 1}, step::Meet{std::make_shared<Meeting>()}};
         },
         false, false},
        {"looking for treats", [](Cat& c) { c.plan = {step::SeekTreat{}}; }, false, false},
        {"on its way to greet at the introduction",
         [](Cat& c) {
             c.plan = {step::Walk{500, false}, step::FaceMouse{}, step::Trill{}};
         },
         false, false},
        {"brawling", [](Cat& c) { c.inBrawl = true; }, false, false},
        {"at a bowl", [](Cat& c) { c.usingProp = PropKind::bowl; }, false, false},
        {"outside", [](Cat& c) { c.isOutside = true; }, false, false},
        {"900 away", [](Cat& c) { c.pos.x = 1300; }, false, false},
        {"899 away", [](Cat& c) { c.pos.x = 1299; }, true, true},
        {"in the air", [](Cat& c) { c.support = Support::air(); }, false, false},
    };
    // Takes Tom away so that the pet of each case is the only possible partner. His reference is
    // not used again in this test.
    roster.cats.pop_back();
    for (const Case& c : cases) {
        Cat& p = other(Support::floor(), {700, 0});
        c.make(p);
        random.lenient = true;
        // A successful cuddle plan writes steps into the partner. They are undone and the state is
        // set up again, or the fight check would see a pet that already has a meeting ahead.
        Plan before = p.plan;
        EXPECT_EQ(mia.cuddlePlan().has_value(), c.cuddle) << c.what;
        p.plan = before;
        p.current.reset();
        c.make(p);
        EXPECT_EQ(mia.fightPlan().has_value(), c.fight) << c.what;
        roster.cats.pop_back();
    }

    // A dog only for cuddles and tag; a pet on another window top is out of reach.
    Cat& rex = other(Support::floor(), {700, 0}, true);
    EXPECT_TRUE(mia.cuddlePlan().has_value());
    rex.current.reset();
    EXPECT_FALSE(mia.teasePlan().has_value());
    show({win(1, {600, 0, 400, 200})});
    roster.cats.pop_back();
    other(Support::platform(1), {700, 200});
    EXPECT_FALSE(mia.cuddlePlan().has_value());
}

TEST_F(SocialPlans, ACuddleLeavesASleeperAsleepAndOtherwiseMayMeet) {
    // A sleeping partner is not drawn into a meeting: its own plan has to stay word for word the
    // same.
    tom.anim = AnimKind::sleep;
    Plan tomsOwn{step::Pose{AnimKind::sleep, 100}};
    tom.plan = tomsOwn;
    // The first draw sets how close Mia stops: 0 gives 54.6 points from Tom (645.4) and 1 gives
    // 70.2 (629.8).
    random.script({0, 0, 0});
    EXPECT_EQ(shown(mia.cuddlePlan()),
              "[walk(645.4, run: false), faceCat(pet 2), pose(knead, 1.5), pose(sleep, 30)]");
    EXPECT_EQ(shown(tom.plan), shown(tomsOwn));

    tom.anim = AnimKind::idle;
    // The second draw is the coin for a meeting: 0.2 takes it here, and 0.9 further down does not.
    random.script({1, 0.2, 0, 0, 1, 1});
    auto p = mia.cuddlePlan();
    EXPECT_EQ(
        shown(p),
        "[walk(629.8, run: false), faceCat(pet 2), meet(meeting), pose(groom, 4.5), faceCat(pet 2), hearts, "
        "pose(loaf, 20)]");
    EXPECT_EQ(shown(tom.plan), "[faceCat(pet 1), meet(meeting), pose(happy, 3), pose(loaf, 8)]");
    auto m = meetingIn(*p);
    ASSERT_TRUE(m);
    EXPECT_EQ(m, meetingIn(tom.plan));
    // The meeting lies halfway between Tom and the spot where Mia will stop, not where she is now:
    // 664.9.
    EXPECT_EQ(m->center.x, (700 + 629.8) / 2);

    // Without the pets' interplay, or on the other side of the coin: beside it, a loaf or a groom.
    tom.plan.clear();
    random.script({0, 0.9, 0.9, 1});
    EXPECT_EQ(shown(mia.cuddlePlan()), "[walk(645.4, run: false), faceCat(pet 2), pose(groom, 6)]");
    settings.set(&SettingsValues::catsInteract, false);
    // With the interplay off the coin is not thrown, so three draws are enough, and the 0.2 now
    // picks the loaf where 0.9 picked the groom.
    random.script({0, 0.2, 0});
    EXPECT_EQ(shown(mia.cuddlePlan()), "[walk(645.4, run: false), faceCat(pet 2), pose(loaf, 8)]");
    EXPECT_TRUE(random.values.empty());
}

TEST_F(SocialPlans, TagPouncesAndChasesBeyondThePartner) {
    // chase goal 700 + 350 = 1050; Tom runs ahead to 1050 - 62.4
    random.script({0.5, 0, 0.2, 0, 0, 0, 0, 0, 0});
    auto tag = mia.playPlan();
    ASSERT_TRUE(tag);
    EXPECT_EQ(meetingIn(*tag), meetingIn(tom.plan));
    // The meeting is at Tom's own place, since he waits there while Mia comes up to 528.4 and
    // pounces from that distance.
    EXPECT_EQ(meetingIn(*tag)->center, (Point{700, 0}));
    EXPECT_EQ(
        shown(tag),
        "[walk(528.4, run: false), faceCat(pet 2), meet(meeting), pose(crouch, 0.9), jump(641.5, 0), "
        "once(swat), "
        "once(swat), walk(1050, run: true), faceCat(pet 2), pose(crouch, 0.6), once(swat), pose(idle, 1)]");
    EXPECT_EQ(shown(tom.plan),
              "[faceCat(pet 1), meet(meeting), pose(idle, 1.2), pose(roll, 1), once(swat), "
              "walk(987.6, run: true), faceCat(pet 1), once(swat), pose(crouch, 0.6), pose(idle, 1)]");
    EXPECT_TRUE(random.values.empty());

    // Near the end of the floor the chase goal stays on it.
    tom.pos.x = 1250;
    tom.plan.clear();
    random.lenient = true;
    random.script({1, 0.9});
    auto p = mia.playPlan();
    ASSERT_TRUE(p);
    // Counted from 0, step 7 is the chase: the walk, the turn, the meeting, the crouch, the jump
    // and two swats come before it.
    EXPECT_EQ(shown(Plan{(*p)[7]}), "[walk(1401, run: true)]");
}

// Tom's plan starts with the meeting and has no turn toward Mia before it, because turning would
// wake him too early.
TEST_F(SocialPlans, ATeasedSleeperWaitsAsleepForTheTeaserThenReacts) {
    tom.anim = AnimKind::sleep;
    struct Case {
        double reaction;
        std::string tom;
    };
    // One draw picks the reaction: 0 hisses, 0.5 swats back and 0.9 rolls over.
    const Case cases[] = {
        {0, "[meet(meeting), pose(sleep, 0.4), once(stretch), faceCat(pet 1), hiss, pose(idle, 1), "
            "pose(groom, 2)]"},
        {0.5, "[meet(meeting), pose(sleep, 0.4), once(stretch), faceCat(pet 1), once(swat), once(swat), "
              "pose(groom, 2)]"},
        {0.9, "[meet(meeting), pose(sleep, 0.4), once(stretch), faceCat(pet 1), pose(roll, 1.2), once(swat), "
              "pose(groom, 2)]"},
    };
    for (const Case& c : cases) {
        // The previous case left steps in Tom's plan, so he is put back to sleep with an empty
        // one.
        tom.anim = AnimKind::sleep;
        tom.plan.clear();
        random.script({c.reaction});
        // The roll takes one more draw than the other two reactions, and it comes before the
        // remaining three.
        if (c.reaction > 0.6)
            random.script({0});
        random.script({0, 0, 0});
        auto tease = mia.teasePlan();
        ASSERT_TRUE(tease);
        EXPECT_EQ(meetingIn(*tease), meetingIn(tom.plan));
        EXPECT_EQ(shown(tease), "[walk(633.7, run: false), faceCat(pet 2), pose(crouch, 0.5), meet(meeting), "
                                "once(swat), pose(idle, 0.6), once(swat), pose(lookAround, 1)]");
        EXPECT_EQ(shown(tom.plan), c.tom);
        EXPECT_TRUE(random.values.empty());
    }

    // Played out: Tom sleeps in his meet step until Mia has walked over, then 0.4 s more.
    tom.anim = AnimKind::sleep;
    tom.plan.clear();
    random.script({0.5, 0, 0, 0});
    // The call fills only Tom's plan by itself; Mia's part has to be handed to her before the
    // frames can play it.
    mia.plan = *mia.teasePlan();
    // Playing the steps may take further draws that do not matter here, so the script no longer
    // has to cover them.
    random.lenient = true;
    double t = 0;
    // Stops when Tom's own sleep pose begins, which follows his meeting. Until then he must be in
    // the meeting step or not have started one; ten seconds is the cap if it never comes.
    for (; t < 10 && !step::isPose(tom.current, {AnimKind::sleep}); t += 1.0 / 30) {
        pets.frame(1.0 / 30);
        if (!step::isPose(tom.current, {AnimKind::sleep})) {
            EXPECT_TRUE(!tom.current || step::is<step::Meet>(tom.current)) << t;
        }
    }
    // Mia has arrived by then and is either just leaving the meeting or already at her first swat.
    EXPECT_TRUE(step::is<step::Meet>(mia.current) || step::is<step::Once>(mia.current));
    EXPECT_NEAR(mia.pos.x, 633.7, 1);
    // The walk from 400 to 633.7 takes about 5.6 seconds, so anything under 4 would mean that Tom
    // did not wait.
    EXPECT_GT(t, 4) << "a walk of 233 points at 42 points a second";
}

// The middle between 400 and 700 is 550, and each cat stops 39 short of it, at 511 and 589.
// Afterwards they run 450 to either side, to 100 and 1000.
TEST_F(SocialPlans, ABrawlMeetsInTheMiddleAndMakesOneCloud) {
    random.script({0.5, 0.5, 0, 0, 1, 1});
    auto p = mia.fightPlan();
    EXPECT_EQ(shown(p), "[walk(511, run: false), faceCat(pet 2), meet(meeting), pose(arch, 1.8), hiss, "
                        "once(swat), brawl(meeting), "
                        "walk(100, run: true), pose(groomLeg, 5)]");
    EXPECT_EQ(shown(tom.plan),
              "[walk(589, run: false), faceCat(pet 1), meet(meeting), pose(arch, 1.2), hiss, once(swat), "
              "brawl(meeting), walk(1000, run: true), pose(groom, 3)]");
    EXPECT_EQ(meetingIn(*p), meetingIn(tom.plan));
    EXPECT_TRUE(random.values.empty());

    mia.plan = *p;
    random.lenient = true;
    runUntilMiaIsDone(40);
    // Both plans contain the brawl step, yet the shared meeting must lead to a single cloud.
    ASSERT_EQ(roster.clouds.size(), 1u);
    EXPECT_EQ(roster.clouds[0].center.x, 550);
    EXPECT_FALSE(mia.inBrawl);
    EXPECT_FALSE(tom.inBrawl);
    // Mia's window must be fully visible again once the brawl is over.
    EXPECT_EQ(mia.window()->alpha(), 1);

    // Near an end of the floor the middle moves in by a body length: 1401 - 78.
    mia.pos.x = 1380;
    tom.pos.x = 1400;
    // Tom must have neither steps nor a current one left over, or he would not count as free for a
    // second fight.
    tom.plan.clear();
    tom.current.reset();
    random.script({0.5, 0.5});
    p = mia.fightPlan();
    ASSERT_TRUE(p);
    EXPECT_EQ(meetingIn(*p)->center.x, 1323);
}

TEST_F(SocialPlans, APartnerThatGoesEndsTheSceneForTheOtherAtOnce) {
    struct Case {
        const char* what;
        std::function<void(FakeRoster&, Cat&)> go;
    };
    const Case cases[] = {
        {"removed", [](FakeRoster& r, Cat&) { r.cats.pop_back(); }},
        {"outside", [](FakeRoster&, Cat& c) { c.isOutside = true; }},
        {"on its way out", [](FakeRoster&, Cat& c) { c.leavingSince = c.clock; }},
    };
    // Keeps the replaced cats alive after the roster is cleared, so references to them, such as
    // the fixture's Mia and Tom, stay valid.
    std::vector<CatPtr> gone;
    random.lenient = true;
    for (const Case& c : cases) {
        gone.insert(gone.end(), roster.cats.begin(), roster.cats.end());
        roster.cats.clear();
        Cat& a = pet(Support::floor(), {400, 0});
        Cat& b = other(Support::floor(), {700, 0});
        // The draw of 0 sets the stop at 645.4 and 0.2 brings about the meeting; later draws are
        // left open.
        random.script({0, 0.2});
        a.plan = *a.cuddlePlan();
        ASSERT_TRUE(meetingIn(b.plan)) << c.what;
        // One second is enough for the partner to reach its meeting step while the other is still
        // far from done walking.
        run(1);
        // The partner waits at the meeting; the other is on its way.
        EXPECT_TRUE(step::is<step::Meet>(b.current)) << c.what;
        EXPECT_TRUE(step::is<step::Walk>(a.current)) << c.what;
        c.go(roster, b);
        // It arrives after about 6 s of walking and does not wait there for the time-out.
        double t = 0;
        for (; t < 20 && (a.current || !a.plan.empty()); t += 1.0 / 30)
            pets.frame(1.0 / 30);
        // The walk of 245.4 points takes about 5.8 seconds at 42 a second, and one has passed
        // already. The limit therefore covers the remaining 4.8 and little more.
        EXPECT_LT(t, 6.5) << c.what;
        // The walk itself is not cut short; the scene ends only where the meeting would have been.
        EXPECT_NEAR(a.pos.x, 645.4, 1) << c.what;
    }
}

TEST_F(SocialPlans, BeggingWalksOrRunsToThePointerOrComesDownFirst) {
    // The top is at 600. A pointer at height 100 is 500 below it and may bring the pet down, with
    // 0.59 going and 0.6 staying. One at 480 is only 120 below, and even a draw of 0 does not make
    // it jump.
    show({win(1, {600, 0, 400, 600})});
    struct Case {
        const char* what;
        Support support;
        Point at;
        Point pointer;
        double hunger, thirst;
        bool dog;
        // The dog needs two draws more than a cat in the same place, as it holds a begging pose
        // where the cat meows.
        std::initializer_list<double> draws;
        std::string expected;
    };
    const Case cases[] = {
        {"hungry: runs to its side of the pointer",
         Support::floor(),
         {200, 0},
         {800, 100},
         0.9,
         0,
         false,
         {0, 0, 0.2, 0},
         "[walk(768.8, run: true), faceMouse, once(meow), pose(idle, 0.8), faceMouse, once(meow), "
         "pose(lookAround, 1.5)]"},
        {"hunger and thirst 0.8: walks",
         Support::floor(),
         {1200, 0},
         {800, 100},
         0.8,
         0.8,
         false,
         {0, 0, 0.9, 1},
         "[walk(831.2, run: false), faceMouse, once(meow), pose(idle, 0.8), faceMouse, once(meow), "
         "pose(idle, 3)]"},
        {"already beside the pointer: begs where it is",
         Support::floor(),
         {780, 0},
         {800, 100},
         0.5,
         0.5,
         false,
         {0, 0, 0.9, 1},
         "[faceMouse, once(meow), pose(idle, 0.8), faceMouse, once(meow), pose(idle, 3)]"},
        {"a dog begs on its hind legs",
         Support::floor(),
         {780, 0},
         {800, 100},
         0.5,
         0.5,
         true,
         {0, 0, 0, 0, 0.9, 1},
         "[faceMouse, pose(beg, 1.8), pose(idle, 0.8), faceMouse, pose(beg, 1.5), pose(idle, 3)]"},
        {"on a top, the pointer far below: down and one meow",
         Support::platform(1),
         {700, 600},
         {800, 100},
         0.5,
         0.5,
         false,
         {0.59, 0, 0},
         "[walk(625.5, run: false), face(right: false), pose(crouch, 0.3), jump(555.5, 0), once(meow)]"},
        {"or it begs up there",
         Support::platform(1),
         {700, 600},
         {800, 100},
         0.5,
         0.5,
         false,
         {0.6, 0, 0.9, 1},
         "[faceMouse, once(meow), pose(idle, 0.8), faceMouse, once(meow), pose(idle, 3)]"},
        {"on a top with the pointer just below: walks up to it, no jump",
         Support::platform(1),
         {700, 600},
         {900, 480},
         0.5,
         0.5,
         false,
         {0, 0, 0.9, 1},
         "[walk(868.8, run: false), faceMouse, once(meow), pose(idle, 0.8), faceMouse, once(meow), "
         "pose(idle, 3)]"},
    };
    for (const Case& c : cases) {
        Cat& p = pet(c.support, c.at, c.dog);
        p.hunger = c.hunger;
        p.thirst = c.thirst;
        // The plan reads the pointer from the shared context, so it has to be placed before the
        // call.
        context.pointer.location = c.pointer;
        random.script(c.draws);
        EXPECT_EQ(shown(p.begPlan()), c.expected) << c.what;
        EXPECT_TRUE(random.values.empty()) << c.what;
        // Keeps the remaining draws of a failed case out of the next one.
        random.values.clear();
    }

    // A pet behind a window comes to the front first.
    Cat& p = pet(Support::floor(), {780, 0});
    p.zMode = ZMode::behind(1);
    context.pointer.location = {800, 100};
    random.script({0, 0, 0.9, 1});
    // Only the first 20 characters are compared, just enough for the change to the front and the
    // step after it.
    EXPECT_EQ(shown(p.begPlan()).substr(0, 20), "[z(front), faceMouse");
}

} // namespace
} // namespace px::test
