// Greeting the user who came back, and startling at banners.
#include "PlanFixture.h"

namespace px::test {
namespace {

using namespace step;

struct Greeting : PlanFixture {
    // The pointer rests at x 600 on the first screen, and the walks expected below are measured
    // from there unless a test moves it.
    Greeting() { context.pointer.location = {600, 300}; }
    static std::string planOf(const Cat& c) { return shown(c.plan); }
};

TEST_F(Greeting, CatsAndDogsComeToThePointer) {
    // every draw at its low end: the spot is half a body length left of the pointer (561 at scale
    // 3), the dance a little over two thirds of one (54.6)
    struct Case {
        const char* what;
        bool dog;
        AnimKind anim;
        double after;
        bool eager;
        const char* plan;
    };
    // Half of the 78-point body length gives 600 - 39 = 561, and a dance of 54.6 to each side of
    // that gives 615.6 and 506.4; the dog dances to the right only. A pet that sleeps or loafs
    // first looks around and stretches, while an idle one sets off at once. `after` becomes the
    // pose(idle, 2) of the first case and leaves no step when it is 0.
    const Case cases[] = {
        {"a sleeping cat wakes, waits, then walks", false, AnimKind::sleep, 2, false,
         "[pose(lookAround, 0.4), once(stretch), pose(idle, 2), walk(561, run: false), faceMouse, trill, "
         "pose(happy, 1), hearts, walk(615.6, run: false), walk(506.4, run: false), faceMouse, pose(happy, "
         "1), "
         "pose(idle, 1.5)]"},
        {"an eager cat runs", false, AnimKind::idle, 0, true,
         "[walk(561, run: true), faceMouse, trill, pose(happy, 1), hearts, walk(615.6, run: false), "
         "walk(506.4, run: false), faceMouse, pose(happy, 1), pose(idle, 1.5)]"},
        {"a dog always runs, barks and wags", true, AnimKind::loaf, 0, false,
         "[pose(lookAround, 0.4), once(stretch), walk(561, run: true), faceMouse, pose(wag, 2), bark, "
         "hearts, "
         "walk(615.6, run: false), faceMouse, pose(wag, 1.5), pose(pant, 2), pose(idle, 1.5)]"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Cat& c = pet(Support::floor(), {300, 0}, k.dog);
        c.anim = k.anim;
        random.script({0, 0, 0, 0, 0, 0, 0, 0, 0});
        c.greet(k.after, k.eager);
        EXPECT_EQ(planOf(c), k.plan);
        // The happy time is set when the plan is made, not when its steps run: no step has run
        // here.
        EXPECT_EQ(c.happyUntil, c.clock + 30);
        // Draws a shorter plan did not use must not feed the next case.
        random.values.clear();
    }
}

TEST_F(Greeting, FromAWindowTopOrBehindAWindowThePetComesDownOrOutFirst) {
    show({win(3, {200, 300, 400, 300})});
    random.lenient = true;
    // Window 3 spans 300 to 600 in height, so y 600 puts the pet on its top.
    Cat& top = pet(Support::platform(3), {300, 600});
    top.greet(0, false);
    // The first FaceMouse marks the arrival, so the jump down has to come before it.
    auto face =
        std::find_if(top.plan.begin(), top.plan.end(), [](const Step& s) { return is<FaceMouse>(s); });
    EXPECT_TRUE(std::any_of(top.plan.begin(), face, [](const Step& s) { return is<Jump>(s); }))
        << planOf(top);

    Cat& hidden = pet(Support::floor(), {900, 0});
    hidden.zMode = ZMode::behind(3);
    hidden.greet(0, false);
    EXPECT_EQ(step::toString(hidden.plan.front()), "z(front)");
    // One z step in the whole plan: the pet comes to the front once and is not sent behind the
    // window again.
    EXPECT_EQ(std::count_if(hidden.plan.begin(), hidden.plan.end(), [](const Step& s) { return is<Z>(s); }),
              1);
}

TEST_F(Greeting, WithThePointerOnAnotherScreenThePetGreetsAroundItself) {
    screens.list.push_back(FakeDesktop::screenAt({1440, 0, 1440, 900}));
    world->refresh();
    context.pointer.location = {2000, 300};
    Cat& c = pet(Support::floor(), {300, 0});
    // The second screen starts at x 1440, so the pointer at 2000 is out of the pet's reach. A draw
    // of 0.5 is the middle of the spread around the pet, which gives no offset: it walks to its
    // own x, 300.
    random.script({0.5, 0, 0, 0, 0, 0});
    c.greet(0, false);
    EXPECT_EQ(step::toString(c.plan.front()), "walk(300, run: false)");
}

TEST_F(Greeting, BusyPetsDoNotGreet) {
    struct Case {
        const char* what;
        std::function<void(Cat&)> set;
        bool greets;
    };
    // The last two cases differ in where the flap step stands. As the current step it blocks the
    // greeting; still waiting in the plan, it is replaced by the greeting.
    const Case cases[] = {
        {"held", [](Cat& c) { c.support = Support::held(); }, false},
        {"brawling", [](Cat& c) { c.inBrawl = true; }, false},
        {"outside", [](Cat& c) { c.isOutside = true; }, false},
        {"at the litter box", [](Cat& c) { c.usingProp = PropKind::litter; }, false},
        {"passing the flap", [](Cat& c) { c.current = ThroughFlap{}; }, false},
        {"on its way to the flap",
         [](Cat& c) {
             c.plan = {Walk{700, false}, ThroughFlap{}};
         },
         true},
    };
    random.lenient = true;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Cat& c = pet(Support::floor(), {300, 0});
        c.current = Pose{AnimKind::idle, 100};
        // The case's change comes after the default step, so it can replace that step, and before
        // the plan is read, so the comparison starts from the case's own plan.
        k.set(c);
        std::string before = planOf(c);
        c.greet(0, false);
        EXPECT_EQ(planOf(c) != before, k.greets);
        // A refused greeting must not make the pet happy either.
        EXPECT_EQ(c.happyUntil > 0, k.greets);
    }
}

TEST_F(Greeting, StartleReactions) {
    show({win(3, {800, 300, 300, 300})});
    struct Case {
        const char* what;
        bool dog;
        AnimKind anim;
        ZMode z;
        std::vector<double> draws; // after the bang's phase
        const char* plan;
        bool flees;
    };
    // For a pet in front, the first draw picks the branch. A sleeper stirs at 0.3 but not at 0.5,
    // and then a second draw decides as for a cat awake: 0.1 stands its ground, 0.5 flees. The
    // dog's single draw does not lead to flight.
    const Case cases[] = {
        {"a sleeper stirs",
         false,
         AnimKind::sleep,
         ZMode::front(),
         {0.3, 0, 0},
         "[pose(lookAround, 1.5), pose(sleep, 40)]",
         false},
        {"a hidden pet ducks",
         false,
         AnimKind::idle,
         ZMode::behind(3),
         {0, 0},
         "[z(behind(3)), pose(crouch, 3), pose(lookAround, 2), z(front)]",
         false},
        {"a dog barks",
         true,
         AnimKind::idle,
         ZMode::front(),
         {0},
         "[face(right: true), bark, once(meow), pose(lookAround, 2)]",
         false},
        {"a cat stands its ground",
         false,
         AnimKind::idle,
         ZMode::front(),
         {0.1, 0},
         "[face(right: true), once(arch), hiss, pose(lookAround, 2)]",
         false},
        {"a cat arches and flees",
         false,
         AnimKind::idle,
         ZMode::front(),
         {0.5},
         "[face(right: true), once(arch)]",
         true},
        {"a sleeping cat that does not stir flees too",
         false,
         AnimKind::sleep,
         ZMode::on(3),
         {0.5, 0.5},
         "[z(front), face(right: true), once(arch)]",
         true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Cat& c = pet(Support::floor(), {300, 0}, k.dog);
        c.anim = k.anim;
        c.zMode = k.z;
        c.current = Pose{AnimKind::idle, 100};
        // Each startle spends one draw on the bang before the reaction is chosen, so this value
        // goes ahead of the case's own.
        random.script({0.5});
        for (double d : k.draws)
            random.values.push_back(d);
        c.startle(1260);
        // An unread value would mean that the reaction took another branch than the case
        // describes.
        EXPECT_TRUE(random.values.empty());
        EXPECT_EQ(shown(c.plan), k.plan);
        // The flight is not a step of the plan, which ends at the arch; it shows in scaredFrom.
        EXPECT_EQ(c.scaredFrom.has_value(), k.flees);
        // Both times are set whatever the reaction, even when a sleeper just stirs. The cooldown
        // outlasts the fright by 3 s.
        EXPECT_EQ(c.startleCooldown, c.clock + 12);
        EXPECT_EQ(c.scaredUntil, c.clock + 9);
        ASSERT_FALSE(c.particles.empty());
        EXPECT_EQ(c.particles.back().glyph, Glyph::bang);
    }
}

TEST_F(Greeting, StartlesAreSpacedAndSomePetsNeverStartle) {
    random.lenient = true;
    Cat& c = pet(Support::floor(), {300, 0});
    c.startle(1260);
    double first = c.startleCooldown;
    // With the plan emptied, any step found after the second bang could come only from that bang.
    c.plan.clear();
    c.clock += 11.9;
    c.startle(1260);
    EXPECT_EQ(c.startleCooldown, first);
    EXPECT_TRUE(c.plan.empty());
    // 11.9 + 0.2 = 12.1 s since the first startle, just past the 12 s spacing.
    c.clock += 0.2;
    c.startle(1260);
    EXPECT_EQ(c.startleCooldown, c.clock + 12);

    struct Case {
        const char* what;
        std::function<void(Cat&)> set;
    };
    // A pet on its way to the flap ignores a bang, although the same plan gives way to a greeting.
    const Case never[] = {
        {"held", [](Cat& p) { p.support = Support::held(); }},
        {"brawling", [](Cat& p) { p.inBrawl = true; }},
        {"outside", [](Cat& p) { p.isOutside = true; }},
        {"passing the flap", [](Cat& p) { p.current = ThroughFlap{}; }},
        {"fading in", [](Cat& p) { p.current = FadeIn{}; }},
        {"on its way to the flap",
         [](Cat& p) {
             p.plan = {Walk{700, false}, ThroughFlap{}};
         }},
        {"in a call", [this](Cat&) { monitors.call = true; }},
    };
    for (const auto& k : never) {
        SCOPED_TRACE(k.what);
        Cat& p = pet(Support::floor(), {300, 0});
        k.set(p);
        std::string before = planOf(p);
        p.startle(1260);
        // A refused startle starts no cooldown, so it does not delay the next one.
        EXPECT_EQ(p.startleCooldown, 0);
        EXPECT_EQ(planOf(p), before);
        EXPECT_FALSE(p.scaredFrom);
        // The call belongs to the fixture, not to the pet, so it would outlast this case.
        monitors.call = false;
    }
}

} // namespace
} // namespace px::test
