#include "PlanFixture.h"

#include <string>

namespace px::test {
namespace {

// Scale 3 on the 1440-point screen: the floor's walkable range is 39...1401.
struct FearPlans : PlanFixture {
    static std::string names(const std::optional<Plan>& p) {
        if (!p)
            return "none";
        std::string out;
        for (const Step& s : *p)
            out += (out.empty() ? "" : ",") + std::string(step::name(s));
        return out;
    }
};

TEST_F(FearPlans, AFrightSendsThePetToTheFarEndAndAvoidsThePlace) {
    struct Case {
        double from;
        std::string plan;
    };
    // exactly in the middle the pet runs right; only a fright nearer the right end sends it left
    for (Case k :
         {Case{720, "[walk(1401, run: true), pose(crouch, 2.5), pose(lookAround, 2), pose(groom, 3)]"},
          Case{721, "[walk(39, run: true), pose(crouch, 2.5), pose(lookAround, 2), pose(groom, 3)]"},
          Case{100, "[walk(1401, run: true), pose(crouch, 2.5), pose(lookAround, 2), pose(groom, 3)]"}}) {
        Cat& c = pet(Support::floor(), {700, 0});
        c.clock = 50;
        random.script({0, 0, 0, 0.4, 0});
        EXPECT_EQ(shown(c.scaredPlan(k.from)), k.plan) << k.from;
        ASSERT_TRUE(c.avoid);
        EXPECT_EQ(c.avoid->x, k.from);
        EXPECT_EQ(c.avoid->until, 230);
    }
    Cat& c = pet(Support::floor(), {700, 0});
    random.script({1, 1, 1, 0.5, 1});
    EXPECT_EQ(shown(c.scaredPlan(720)),
              "[walk(1237.56, run: true), pose(crouch, 5), pose(lookAround, 4), pose(loaf, 8)]");
}

// On a window top the pet jumps down first and keeps the fright for its next decision, which
// hides it behind a window away from the same place.
TEST_F(FearPlans, AFrightOnAWindowTopJumpsDownFirstThenHidesAway) {
    show({win(1, {600, 0, 400, 300}), win(2, {100, 0, 300, 400})});
    random.lenient = true;
    Cat& c = pet(Support::platform(1), {800, 300});
    std::string plan = shown(c.scaredPlan(800));
    EXPECT_EQ(plan.substr(0, 20), "[walk(974.5, run: fa") << plan;
    EXPECT_EQ(c.scaredFrom, 800);

    Cat& down = pet(Support::floor(), {1050, 0});
    down.scaredFrom = 800;
    // window 1's edges lie within 400 of the fright; of window 2 only its left edge is far enough
    EXPECT_EQ(shown(down.decide()), "[walk(29.8, run: true), z(behind(2)), walk(279.4, run: false), "
                                    "pose(loaf, 20), walk(123.4, run: false), pose(lookAround, 6), "
                                    "pose(idle, 3.5), walk(29.8, run: false), z(front)]");
    EXPECT_FALSE(down.scaredFrom);

    settings.set(&SettingsValues::allowHiding, false);
    Cat& again = pet(Support::floor(), {1050, 0});
    EXPECT_EQ(shown(again.scaredPlan(800)).substr(0, 10), "[walk(120.");
}

TEST_F(FearPlans, AFleeRunsFromWhereThePetWasPickedUp) {
    // a dog never tries to get up or to hide: it runs (draws: the calming tail, then the two ends)
    Cat& dog = pet(Support::floor(), {700, 0}, true);
    dog.homeX = 300;
    dog.clock = 10;
    random.script({0.6, 0, 0, 0, 0});
    EXPECT_EQ(shown(dog.fleePlan()), "[walk(1401, run: true), pose(groomLeg, 3), pose(loaf, 8)]");
    EXPECT_FALSE(dog.homeX);
    ASSERT_TRUE(dog.avoid);
    EXPECT_EQ(dog.avoid->x, 300);
    EXPECT_EQ(dog.avoid->until, 250);

    // without homeX from where it is; nearer the right end it goes left; from behind a window it
    // first comes to the front
    settings.update([](SettingsValues& s) { s.allowClimbing = s.allowHiding = false; });
    Cat& cat = pet(Support::floor(), {1300, 0});
    cat.zMode = ZMode::behind(3);
    random.script({0.1, 0, 0, 0, 0});
    EXPECT_EQ(shown(cat.fleePlan()), "[z(front), walk(39, run: true), pose(groom, 3), pose(loaf, 8)]");
    EXPECT_EQ(cat.avoid->x, 1300);
}

// Up onto a window only when the jump lands more than 400 from where the pet was picked up;
// otherwise it falls through to hiding, jumping down or running.
TEST_F(FearPlans, AFleeJumpsUpOnlyFarFromTheHand) {
    show({win(1, {600, 0, 400, 200})});
    settings.set(&SettingsValues::allowHiding, false);
    struct Case {
        double homeX;
        std::string plan;
    };
    const Case cases[] = {
        {299,
         "[walk(605, run: false), face(right: true), pose(crouch, 0.52), jump(700, 200), pose(groom, 3), "
         "pose(loaf, 8)]"},
        {300, "[walk(1264.8, run: true), pose(groom, 3), pose(loaf, 8)]"},
        {1100, "[walk(175.2, run: true), pose(groom, 3), pose(loaf, 8)]"},
    };
    for (const Case& k : cases) {
        Cat& c = pet(Support::floor(), {700, 0});
        c.homeX = k.homeX;
        random.script({0.1, 0, 0, 0.34}); // groom, the tail's lengths, try to jump up
        random.lenient = true;            // everything else from the middle of its range
        EXPECT_EQ(shown(c.fleePlan()), k.plan) << k.homeX;
        random.lenient = false;
    }
    // on a window top, with no way up, the pet jumps down and gets no tail
    Cat& c = pet(Support::platform(1), {800, 200});
    random.lenient = true;
    std::string plan = shown(c.fleePlan());
    EXPECT_TRUE(plan.ends_with("jump(1084.5, 0), pose(idle, 0.3)]")) << plan;
}

TEST_F(FearPlans, AfterADropThePetSettlesAndSometimesGoesBack) {
    show({win(1, {600, 0, 400, 300})});
    struct Case {
        Support support;
        Point at;
        std::optional<double> homeX;
        std::vector<double> draws;
        std::string plan;
    };
    const Case cases[] = {
        {Support::floor(), {700, 0}, 300, {0, 0.2, 0.49}, "[pose(groom, 3), walk(300, run: false)]"},
        {Support::floor(), {700, 0}, 300, {0.25, 0.5}, "[once(yawn)]"},
        {Support::floor(), {700, 0}, 300, {0.5, 0, 0.1}, "[pose(lookAround, 2.5), walk(300, run: false)]"},
        {Support::floor(), {700, 0}, std::nullopt, {0.75, 0}, "[pose(idle, 1)]"},
        // from a window top it jumps down instead of walking back
        {Support::platform(1),
         {800, 300},
         300,
         {0.75, 1, 0.1, 0, 0},
         "[pose(idle, 3), walk(974.5, run: false), "
         "face(right: true), pose(crouch, 0.3), "
         "jump(1044.5, 0)]"},
    };
    for (const Case& k : cases) {
        Cat& c = pet(k.support, k.at);
        c.homeX = k.homeX;
        random.values.assign(k.draws.begin(), k.draws.end());
        EXPECT_EQ(shown(c.afterDropPlan()), k.plan);
        EXPECT_FALSE(c.homeX);
        EXPECT_TRUE(random.values.empty());
    }
}

TEST_F(FearPlans, TheCraziesRunAboutAndEndWithAMeow) {
    show({win(1, {600, 0, 300, 300}), win(2, {1000, 0, 300, 200})});
    random.lenient = true;
    struct Case {
        const char* what;
        Support support;
        Point at;
        bool climbing;
        std::string names;
    };
    const Case cases[] = {
        {"on a side", Support::wall(1, WallSide::left), {600, 100}, true, "none"},
        {"held", Support::held(), {600, 100}, true, "none"},
        {"no room to run", Support::platform(1), {750, 300}, true, "none"},
        {"on the floor, up onto a window",
         Support::floor(),
         {500, 0},
         true,
         "once,pose,walk,walk,walk,face,pose,jump,pose,once,pose"},
        {"on the floor without climbing",
         Support::floor(),
         {500, 0},
         false,
         "once,pose,walk,walk,walk,walk,pose,once,pose"},
    };
    for (const Case& k : cases) {
        settings.set(&SettingsValues::allowClimbing, k.climbing);
        Cat& c = pet(k.support, k.at);
        EXPECT_EQ(names(c.crazyPlan()), k.names) << k.what;
    }
}

} // namespace
} // namespace px::test
