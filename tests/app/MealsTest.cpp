/*
 * Checks how pets find, judge and use treats, bowls, the fountain and the litter box, and how
 * hunger, thirst and bladder steer them. Most tests set a pet's needs directly, start a single
 * step with start, and read what that step left as the current one and in the plan. Others let
 * frames run until something is eaten. The Meals fixture turns hunger on and pickiness off, so a
 * refusal happens only where a test asks for it. Treats are claimed by pets and props are used by
 * one pet at a time, so tests that reuse a prop release it in between.
 */
#include "tests/app/HouseholdFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace px::test {
namespace {

struct Meals : HouseholdFixture {
    Meals() {
        // A fixed value in place of the chance worked out from hunger. Resetting it brings that
        // calculation back.
        pets->context.environment.picky = 0.0;
        settings.set(&SettingsValues::hunger, true);
    }

    // Drops a treat and then puts it straight into its resting state, so no frames are needed for
    // the fall. The drop itself already calls the pets, clearing their search count and skipped
    // treats, so a test sets those only afterwards. The reference is valid until the treat is
    // eaten.
    Treat& resting(double x, Support on = Support::floor(), double y = 0) {
        food.drop({x, y}, 1);
        Treat& t = *food.treats().back();
        t.body.pos = {x, y};
        t.body.vel = {0, 0};
        t.body.support = on;
        return t;
    }
    // Starts the next step of the pet's plan, as the interpreter does when none runs.
    void start(Cat& c, Plan p) {
        c.current.reset();
        c.plan = std::move(p);
        // Zero seconds start the first step without letting any of it elapse, so the plan can be
        // read exactly as the step set it up.
        c.runPlan(0);
    }
    // Looks at the running step as well as the plan, because a step leaves the plan when it
    // starts.
    template <class T> static bool holds(const Cat& c) {
        return std::any_of(c.plan.begin(), c.plan.end(), [](const Step& s) { return step::is<T>(s); }) ||
               step::is<T>(c.current);
    }
};

TEST_F(Meals, AHungryPetWalksToATreatAndEatsIt) {
    Cat& c = pet(400);
    c.hunger = 0.8;
    c.affection = 0.5;
    Treat& t = resting(480);
    // Copied because the treat is gone once eaten and the reference may not be used after that.
    int id = t.id;
    c.interrupt({step::SeekTreat{}});
    bool ate = false;
    // At most twelve seconds of frames, so a pet that never eats fails the test instead of hanging
    // it.
    for (int i = 0; i < 30 * 12 && !ate; ++i) {
        run(1.0 / 30);
        ate = !food.treat(id);
    }
    ASSERT_TRUE(ate);
    // One treat takes 0.3 off the hunger. The tolerance leaves room for the hunger that grows on
    // the way.
    EXPECT_NEAR(c.hunger, 0.5, 0.01);
    EXPECT_NEAR(c.affection, 0.508, 1e-9);
    EXPECT_EQ(c.seekAttempts, 0);
    EXPECT_EQ(c.sniffedTreat, id);
    EXPECT_NEAR(c.pos.x, 480, 20);
    EXPECT_GE(stores.affectionSaves, 1);
    // Nothing left: the pet is content.
    EXPECT_TRUE(step::isPose(c.current, {AnimKind::happy}) ||
                step::isPose(c.plan.front(), {AnimKind::happy}));
}

TEST_F(Meals, ATreatIsSniffedOnceAndThenEaten) {
    Cat& c = pet(500);
    Treat& t = resting(505);
    // With pickiness at 0 the first draw cannot refuse. The second, 0.3, is below 0.65 and brings
    // the sniff.
    random.script({0.3, 0.3}); // the judgement, then the sniff (chance 0.65)
    start(c, {step::Eat{t.id}});
    ASSERT_TRUE(c.sniffing) << step::toString(c.plan);
    EXPECT_TRUE(step::is<step::Eat>(c.plan.front()));
    // Ends the sniff by hand. The step waiting behind it meets a treat already sniffed and goes on
    // to eat.
    c.current.reset();
    c.runPlan(0);
    EXPECT_TRUE(step::is<step::Eat>(c.current));
}

TEST_F(Meals, APickyPetRefusesTheTreatAndItsNeighbours) {
    pets->context.environment.picky = 1.0;
    Cat& c = pet(500);
    Treat& near = resting(505);
    // The refusal spreads over three body lengths, 3 x 26 = 78 points, so 77 is inside and 79
    // outside.
    Treat& neighbour = resting(505 + 77);
    Treat& far = resting(505 + 79);
    start(c, {step::Eat{near.id}});
    EXPECT_TRUE(c.sniffing);
    EXPECT_EQ(c.skipTreats, (std::set<int>{near.id, neighbour.id}));
    // A refused treat has at most 50 seconds left, while the one out of range keeps its long life.
    EXPECT_LE(near.lifetime, near.age + 50);
    EXPECT_GT(far.lifetime, 150);
    EXPECT_EQ(food.available(c.id, c.skipTreats).size(), 1u);
}

TEST_F(Meals, PickinessFollowsHunger) {
    pets->context.environment.picky.reset();
    Cat& c = pet(500);
    struct Case {
        double hunger;
        bool hungerOn;
        double want;
    } cases[] = {
        {0, false, 0.40}, {0.45, false, 0.14}, {0.9, false, 0.14}, {0.7, true, 0.04}, {0.69, true, 0.14}};
    for (auto& k : cases) {
        settings.set(&SettingsValues::hunger, k.hungerOn);
        c.hunger = k.hunger;
        EXPECT_NEAR(c.pickiness(), k.want, 1e-9) << k.hunger;
    }
}

TEST_F(Meals, TheBestTreatWinsAndTiesGoToTheOlder) {
    Cat& c = pet(500);
    Treat& a = resting(400);
    Treat& b = resting(600);
    // Both treats are 100 points away, so age decides and a is taken.
    start(c, {step::SeekTreat{}});
    EXPECT_EQ(a.claimedBy, c.id);
    EXPECT_FALSE(b.claimedBy);
    // A treat it already reserved beats one whose score is lower by less than 150.
    food.claim(b.id, c.id);
    c.pos.x = 450; // a: 50, b: 150 - 150 = 0
    // Choosing b must also free a, which no other pet could take otherwise.
    start(c, {step::SeekTreat{}});
    EXPECT_EQ(b.claimedBy, c.id);
    EXPECT_FALSE(a.claimedBy);
}

TEST_F(Meals, TheEleventhSearchGivesUpAndDropsTheClaim) {
    Cat& c = pet(500);
    Treat& t = resting(900);
    food.claim(t.id, c.id);
    // Set after the treat is dropped, because a drop puts the count back to 0. With ten searches
    // behind it, the next is the eleventh.
    c.seekAttempts = 10;
    start(c, {step::SeekTreat{}});
    EXPECT_TRUE(step::is<step::Once>(c.current));
    EXPECT_FALSE(t.claimedBy);
    // New treats start the count again.
    food.drop({700, 300}, 1);
    EXPECT_EQ(c.seekAttempts, 0);
    EXPECT_TRUE(holds<step::SeekTreat>(c));
}

TEST_F(Meals, DroppedTreatsLeaveAHeldPetAloneAndAnEatingOneAtItsMeal) {
    Cat& c = pet(500);
    c.support = Support::held();
    c.seekAttempts = 4;
    food.drop({700, 300}, 3);
    // A held pet is passed over entirely, so even its search count stays as it was.
    EXPECT_EQ(c.seekAttempts, 4);
    EXPECT_FALSE(holds<step::SeekTreat>(c));
    c.support = Support::floor();
    c.current = step::Eat{1};
    c.skipTreats = {9};
    food.drop({700, 300}, 1);
    // The meal goes on, but the count and the skipped treats are cleared, so the new treat can be
    // considered afterwards.
    EXPECT_EQ(c.seekAttempts, 0);
    EXPECT_TRUE(c.skipTreats.empty());
    EXPECT_TRUE(step::is<step::Eat>(c.current));
}

TEST_F(Meals, APetWaitsInLineAtABusyProp) {
    Prop& fountain = propAt(PropKind::fountain, 700);
    // The claim belongs to an id that no pet here has, so the fountain stays taken for the whole
    // test.
    props->claim(PropKind::fountain, PetId{99});
    props->tick(10);
    Cat& c = pet(640);
    start(c, {step::SeekProp{PropKind::fountain}});
    double spot = 700 - (fountain.width() * 0.3 + 9.9);
    ASSERT_TRUE(step::is<step::Walk>(c.current));
    // The waiting place is 0.7 body lengths, 18.2 points, short of where a drinker stands. After
    // the walk comes a wait, then a new search, so the pet tries again by itself.
    EXPECT_NEAR(std::get<step::Walk>(*c.current).x, spot - 0.7 * 26, 1.0);
    EXPECT_TRUE(step::isPose(c.plan[1], {AnimKind::idle}));
    EXPECT_TRUE(step::is<step::SeekProp>(c.plan[2]));
    // From farther away it walks on to the stand point.
    Cat& d = pet(630, "Leo");
    start(d, {step::SeekProp{PropKind::fountain}});
    EXPECT_TRUE(holds<step::UseProp>(d));
}

TEST_F(Meals, AFullBowlFeedsAndEmptiesALittle) {
    propAt(PropKind::bowl, 900);
    props->setLevel(PropKind::bowl, 0.05);
    Cat& c = pet(840);
    c.hunger = 0.8;
    c.noticeFood();
    ASSERT_TRUE(holds<step::SeekProp>(c));
    // Stops on the first frame in which the level changes, or after 20 seconds. The checks below
    // thus see the moment the meal is booked.
    for (int i = 0; i < 30 * 20 && props->bowlLevel() == 0.05; ++i)
        run(1.0 / 30);
    // A meal takes more than the 0.05 in the bowl; the level ends at 0 and not below, and the pet
    // is still fed in full.
    EXPECT_EQ(props->bowlLevel(), 0);
    EXPECT_NEAR(c.hunger, 0.15, 0.02);
    EXPECT_FALSE(props->prop(PropKind::bowl)->usedBy);
}

TEST_F(Meals, EmptyBowlsAreNudgedAndBeggedAtByDogsAndMiaowedAtByCats) {
    settings.set(&SettingsValues::cats, std::vector<CatProfile>{profile("Rex", true), profile("Mia")});
    for (bool dog : {true, false}) {
        PropKind kind = dog ? PropKind::dogBowl : PropKind::bowl;
        // Only 5 points from the right edge of the screen, so any push to the right runs into the
        // limit.
        Prop& bowl = propAt(kind, 1440 - 5);
        props->setLevel(kind, 0);
        Cat& c = pet(bowl.spot(1300).x, dog ? "Rex" : "Mia", dog);
        start(c, {step::UseProp{kind}});
        EXPECT_EQ(c.usingProp, kind);
        // The pet occupies the prop although it got nothing from it; usingProp and propWorked are
        // separate facts.
        EXPECT_FALSE(c.propWorked);
        EXPECT_EQ(holds<step::NudgeBowl>(c), dog);
        if (dog) {
            // Pushed right at the screen's edge, the bowl stops at the edge.
            while (!step::is<step::NudgeBowl>(c.plan.front()))
                c.plan.erase(c.plan.begin());
            c.current.reset();
            c.runPlan(0);
            EXPECT_DOUBLE_EQ(bowl.body.pos.x, 1440 - bowl.width() / 2);
            EXPECT_EQ(sounds.played.back(), (std::pair<std::string, float>{"Tink", 0.25f}));
        } else {
            EXPECT_EQ(std::count_if(c.plan.begin(), c.plan.end(),
                                    [](const Step& s) {
                                        auto* o = std::get_if<step::Once>(&s);
                                        return o && o->kind == AnimKind::meow;
                                    }),
                      2);
        }
    }
}

TEST_F(Meals, TheLitterBoxIsRefusedLessWithEveryRefusal) {
    Prop& litter = propAt(PropKind::litter, 300);
    props->setLitterDirt(1.0);
    struct Case {
        int refusals;
        double bladder, draw;
        bool refused;
    } cases[] = {{0, 0.5, 0.79, true},  {0, 0.5, 0.81, false}, {1, 0.5, 0.43, true},
                 {1, 0.5, 0.45, false}, {2, 0.99, 0.0, false}, {2, 0.98, 0.2, true}};
    for (auto& k : cases) {
        Cat& c = pet(litter.body.pos.x - 1, "Mia" + std::to_string(k.refusals) + std::to_string(k.draw));
        c.litterRefusals = k.refusals;
        c.bladder = k.bladder;
        random.script({k.draw});
        start(c, {step::UseProp{PropKind::litter}});
        EXPECT_EQ(!c.propWorked, k.refused) << k.refusals << " " << k.draw;
        // Going in sets the count back to 0, so the next dirty box is refused as readily as the
        // first.
        EXPECT_EQ(c.litterRefusals, k.refused ? k.refusals + 1 : 0);
        // Without this the next case's pet would find the box taken.
        props->release(c.id);
    }
}

TEST_F(Meals, ALitterVisitEmptiesTheBladderWithoutAStepAway) {
    Prop& litter = propAt(PropKind::litter, 300);
    Cat& c = pet(300);
    c.bladder = 0.9;
    // Stands for a visit that has just succeeded, so that DoneProp can be tested without the steps
    // before it.
    c.usingProp = PropKind::litter;
    c.propWorked = true;
    random.script({0.5}); // the dirt: 0.23
    start(c, {step::DoneProp{PropKind::litter}});
    EXPECT_EQ(c.bladder, 0);
    EXPECT_NEAR(props->litterDirt(), 0.23, 1e-9);
    // No step away from the box (a fit of zoomies runs instead).
    auto steps = c.plan;
    if (c.current)
        steps.insert(steps.begin(), *c.current);
    for (auto& s : steps)
        if (auto* w = std::get_if<step::Walk>(&s)) {
            EXPECT_TRUE(w->run);
        }
    (void)litter;
    // A bowl's use ends with a step away.
    propAt(PropKind::bowl, 900);
    Cat& d = pet(880, "Leo");
    start(d, {step::DoneProp{PropKind::bowl}});
    ASSERT_TRUE(step::is<step::Walk>(d.current));
    EXPECT_FALSE(std::get<step::Walk>(*d.current).run);
    // The pet stands left of the bowl, so stepping away takes it farther left.
    EXPECT_LT(std::get<step::Walk>(*d.current).x, 880);
}

TEST_F(Meals, ADirtyFountainIsUsedOnlyByADesperatelyThirstyPet) {
    Prop& fountain = propAt(PropKind::fountain, 700);
    props->setFountainDirt(0.7);
    for (double thirst : {0.5, 0.99}) {
        Cat& c = pet(fountain.spot(600).x, "T" + std::to_string(thirst));
        c.thirst = thirst;
        start(c, {step::UseProp{PropKind::fountain}});
        // Only a thirst of 0.99 or more makes a pet drink from water this dirty; the other one
        // waits by the fountain.
        EXPECT_EQ(c.propWorked, thirst >= 0.99);
        EXPECT_EQ(holds<step::WaitFountain>(c), thirst < 0.99);
        props->release(c.id);
    }
}

TEST_F(Meals, FoodPutDownCallsTheNeedierWay) {
    propAt(PropKind::bowl, 900);
    propAt(PropKind::fountain, 700);
    struct Case {
        double hunger, thirst, snubUntil;
        std::optional<PropKind> choice;
    } cases[] = {{0.6, 0.6, 0, PropKind::bowl},
                 {0.6, 0.61, 0, PropKind::fountain},
                 {0.6, 0.2, 100, std::nullopt},
                 {0.6, 0.5, 100, PropKind::fountain},
                 {0.2, 0.2, 0, std::nullopt}};
    for (auto& k : cases) {
        Cat& c =
            pet(300, "P" + std::to_string(k.hunger) + std::to_string(k.thirst) + std::to_string(k.snubUntil));
        c.hunger = k.hunger;
        c.thirst = k.thirst;
        c.bowlSnubUntil = k.snubUntil;
        c.noticeFood();
        std::optional<PropKind> got;
        for (auto& s : c.plan)
            if (auto* sp = std::get_if<step::SeekProp>(&s))
                got = sp->kind;
        EXPECT_EQ(got, k.choice) << k.hunger << " " << k.thirst;
    }
    // A refill clears every snub first.
    Cat& snubbed = pet(300, "S");
    snubbed.hunger = 0.6;
    // Far in the future, so only the refill can have ended the snub.
    snubbed.bowlSnubUntil = 1e9;
    props->refill(PropKind::bowl, "Pop", 1.0f);
    EXPECT_EQ(snubbed.bowlSnubUntil, 0);
    EXPECT_TRUE(holds<step::SeekProp>(snubbed));
}

} // namespace
} // namespace px::test
