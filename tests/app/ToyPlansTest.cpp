// The pets with the real toys: sitting in the box, pushing the cup off a window, chasing the yarn.
#include "tests/app/ToysFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace px::test {
namespace {

struct ToyPlans : ToysFixture {
    // With catsInteract off, the two pets some tests put side by side act on the toys alone, so
    // their plans hold just what the toy steps put there.
    ToyPlans() { settings.set(&SettingsValues::catsInteract, false); }

    // Replaces the whole plan and drops the running step, so the next frame has to start with s
    // instead of finishing what the pet was doing.
    void goFor(Cat& c, Step s) {
        c.plan = {std::move(s)};
        c.current.reset();
    }
    // Runs a frame before it asks done, so a condition that already holds still costs one frame.
    // The limit is in simulated seconds: 15 allows about 450 frames.
    bool runUntil(const std::function<bool()>& done, double limit) {
        for (double t = 0; t < limit; t += 1.0 / 30) {
            run(1.0 / 30);
            if (done())
                return true;
        }
        return false;
    }
    static std::vector<std::string_view> names(const Plan& p) {
        std::vector<std::string_view> out;
        for (const auto& s : p)
            out.push_back(step::name(s));
        return out;
    }
};

TEST_F(ToyPlans, TwoPetsSitInTheBoxAndAThirdDoesNotEvenTry) {
    Toy& box = lay(ToyKind::box, {700, 0});
    Cat& a = pet(650, "A");
    Cat& b = pet(750, "B");
    goFor(a, step::SeekBox{});
    goFor(b, step::SeekBox{});
    // inBox alone is not enough to wait for: the positions below count only once neither pet is
    // still in its hop.
    ASSERT_TRUE(runUntil([&] { return a.inBox && b.inBox && !a.hop && !b.hop; }, 15));
    EXPECT_EQ(box.occupants.size(), 2u);
    // A pet may sit off the middle, but by less than 26 x 0.3 = 7.8 points to either side.
    EXPECT_LT(std::fabs(a.pos.x - 700), 26 * 0.3);
    EXPECT_LT(std::fabs(b.pos.x - 700), 26 * 0.3);

    Cat& c = pet(600, "C");
    // The long idle pose shows the refusal: if SeekBox gives up, the pose becomes the current step
    // within the same frame, and 100 keeps it there for the check.
    c.plan = {step::SeekBox{}, step::Pose{AnimKind::idle, 100}};
    c.current.reset();
    run(1.0 / 30);
    EXPECT_TRUE(step::isPose(c.current, {AnimKind::idle}));
    EXPECT_FALSE(c.inBox);
    EXPECT_EQ(box.occupants.size(), 2u);
}

// Low energy leads to sleep and higher energy to loafing, but a quiet call makes even the pet with
// 0.7 sleep.
TEST_F(ToyPlans, HowAPetRestsInTheBox) {
    struct Case {
        double energy;
        bool quietCall;
        std::vector<AnimKind> rest;
    } cases[] = {
        {0.3, false, {AnimKind::knead, AnimKind::sleep}},
        {0.7, false, {AnimKind::loaf, AnimKind::lookAround, AnimKind::loaf}},
        {0.7, true, {AnimKind::knead, AnimKind::sleep}},
    };
    lay(ToyKind::box, {700, 0});
    for (const auto& k : cases) {
        pets->roster.cats.clear();
        pets->monitors.call = k.quietCall;
        // Starts at 675.2, near enough to the box that the first frame gives the crouch and no
        // walk comes before it.
        Cat& c = pet(700 - 17 - 7.8, "Mia");
        c.energy = k.energy;
        goFor(c, step::SeekBox{});
        run(1.0 / 30);
        // It crouches beside the box; the hop in, the rest and the hop out follow.
        EXPECT_TRUE(step::isPose(c.current, {AnimKind::crouch}));
        // The crouch has already left the plan as the current step. What remains is the hop in,
        // the rest and the hop out: 2 + 2 = 4 steps for the sleeper, 3 + 2 = 5 for the loafer.
        ASSERT_EQ(c.plan.size(), k.rest.size() + 2);
        EXPECT_TRUE(step::is<step::IntoBox>(c.plan.front()));
        for (std::size_t i = 0; i < k.rest.size(); ++i)
            EXPECT_TRUE(step::isPose(c.plan[i + 1], {k.rest[i]})) << k.energy << " " << i;
        EXPECT_TRUE(step::is<step::OutOfBox>(c.plan.back()));
    }
    pets->monitors.call = false;
}

TEST_F(ToyPlans, APetGivesUpOnAToyAfterEightLegsWithoutGettingThere) {
    struct Case {
        Step seek;
        int legsSoFar;
        bool goes;
    } cases[] = {
        {step::SeekBox{}, 0, true},
        {step::SeekBox{}, 8, false},
        {step::SeekCup{}, 0, true},
        {step::SeekCup{}, 8, false},
    };
    // The cup and a cat on one long window top, the box on the floor.
    show({win(9, {200, 300, 1000, 200})});
    lay(ToyKind::box, {1300, 0});
    lay(ToyKind::cup, {1100, 500}, Support::platform(9));
    for (const auto& k : cases) {
        pets->roster.cats.clear();
        Cat& c = pet(300);
        // A cat seeks the cup from the cup's own window top here, so it needs all three: the
        // platform as support, that window's frame, and the height 300 + 200 = 500.
        if (step::is<step::SeekCup>(k.seek)) {
            c.support = Support::platform(9);
            c.supportFrame = world->window(9)->frame;
            c.pos.y = 500;
        }
        // Presets the count of legs already walked, so the limit is met in one frame instead of
        // after eight real walks.
        c.toyAttempts = k.legsSoFar;
        c.plan = {k.seek, step::Pose{AnimKind::groom, 100}};
        c.current.reset();
        run(1.0 / 30);
        // Groom is the step behind the seek. Finding it current after one frame means that the
        // seek gave up; any other current step means that the pet set out.
        EXPECT_EQ(!step::isPose(c.current, {AnimKind::groom}), k.goes) << step::name(k.seek) << k.legsSoFar;
    }
}

TEST_F(ToyPlans, ACatPushesTheCupOffTheNearerEndAndWatchesItFall) {
    show({win(9, {400, 300, 400, 200})}); // top at 500, walkable 406...794
    // At 700 the cup is 94 points from the right end and 294 from the left, so right is the nearer
    // one. The cat starts at 650, already on the side it has to push from.
    Toy& cup = lay(ToyKind::cup, {700, 500}, Support::platform(9));
    Cat& c = pet(650);
    c.support = Support::platform(9);
    c.supportFrame = world->window(9)->frame;
    c.pos = {650, 500};
    goFor(c, step::SeekCup{});
    bool pushing = false;
    std::optional<Plan> after;
    // The check runs after each frame and copies the plan in the first frame after PushCup.
    // Waiting until the cup has tipped would be too late, as the cat works through those steps
    // while the cup falls.
    ASSERT_TRUE(runUntil(
        [&] {
            if (step::is<step::PushCup>(c.current))
                pushing = true;
            else if (pushing && !after)
                after = c.plan;
            return cup.tipped;
        },
        30));
    ASSERT_TRUE(after);
    EXPECT_GT(cup.body.pos.x, 794); // off the right end, the nearer one
    EXPECT_EQ(cup.body.support, Support::floor());
    EXPECT_EQ(c.support, Support::platform(9));
    // Once it is over the edge the cat looks after it, then at the user.
    EXPECT_EQ(names(*after), (std::vector<std::string_view>{"pose", "faceMouse", "pose"}))
        << step::toString(*after);
}

TEST_F(ToyPlans, OnlyTheNearestOfTheCatsChasingTheYarnSwatsIt) {
    Toy& yarn = lay(ToyKind::yarn, {700, 0});
    Cat& a = pet(600, "A");
    Cat& b = pet(900, "B");
    a.noticeYarn(ToyKind::yarn);
    b.noticeYarn(ToyKind::yarn);
    int swats = 0;
    for (int i = 0; i < 30 * 20; ++i) {
        // Distances and counts are taken before the frame, because a swat moves the yarn within it
        // and would change who looks nearer.
        double da = std::fabs(a.pos.x - yarn.body.pos.x), db = std::fabs(b.pos.x - yarn.body.pos.x);
        int sa = a.yarnSwats, sb = b.yarnSwats;
        run(1.0 / 30);
        if (a.yarnSwats > sa) {
            ++swats;
            // The 3 points of slack allow for pets and yarn moving during the frame, after the
            // distances were taken.
            EXPECT_LE(da, db + 3) << "frame " << i;
        }
        if (b.yarnSwats > sb) {
            ++swats;
            EXPECT_LE(db, da + 3) << "frame " << i;
        }
    }
    // Without any swat the loop would pass while checking nothing, so at least two must have
    // happened in the 20 seconds.
    EXPECT_GE(swats, 2);
}

// Being in the box is recorded twice, as inBox on the pet and as an id in the box's occupants, and
// each way out has to clear both.
TEST_F(ToyPlans, EveryWayOutOfThePetTakesItOutOfTheBox) {
    std::map<std::string, std::function<void(Cat&)>> ways{
        {"leaves", [](Cat& c) { c.leave(false); }},
        {"is removed", [](Cat& c) { c.remove(); }},
        {"falls", [](Cat& c) { c.startFalling(); }},
        {"is picked up",
         [](Cat& c) {
             // A press followed by a 20 point drag is what picks the pet up here.
             c.mouseDown({c.pos.x, 10});
             c.mouseDragged({c.pos.x, 30});
         }},
    };
    Toy& box = lay(ToyKind::box, {700, 0});
    for (auto& [what, way] : ways) {
        pets->roster.cats.clear();
        Cat& c = pet(700);
        c.inBox = true;
        ASSERT_TRUE(toys->enterBox(c.id));
        // No frame runs between this and the checks, so the box's own clean-up on a tick cannot
        // help: the way out itself must free the place.
        way(c);
        EXPECT_FALSE(c.inBox) << what;
        EXPECT_TRUE(box.occupants.empty()) << what;
    }
}

} // namespace
} // namespace px::test
