#include "PlanFixture.h"

namespace px::test {
namespace {

// Pets at scale 3 (a body length is 78 points) after a laser dot on the fixture's screen; the
// floor is at y = 0.
struct LaserChase : PlanFixture {
    static constexpr double dt = 1.0 / 30;

    LaserChase() { items.laser = true; }

    Cat& chaser(Support support, Point at, bool dog = false) {
        Cat& c = pet(support, at, dog);
        c.anim = AnimKind::crouch;
        c.current = step::ChaseLaser{};
        return c;
    }
    // Chase frames of this pet alone until its step is no longer the chase or `seconds` pass.
    void chase(Cat& c, double seconds) {
        for (double t = 0; t < seconds - 1e-9 && step::is<step::ChaseLaser>(c.current); t += dt)
            c.runPlan(dt);
    }
    // Frames of the whole desktop until the pet stands again.
    void untilLanded(Cat& c) {
        random.lenient = true;
        for (int i = 0; i < 200 && c.support.kind == Support::Kind::air; ++i)
            pets.frame(dt);
    }
};

TEST_F(LaserChase, StartingDrawsWhoPlaysAndSendsThePlayersAfterTheDot) {
    show({win(12, {300, 0, 400, 200})});
    struct Case {
        const char* what;
        AnimKind anim;
        Support support;
        ZMode z;
        std::initializer_list<double> draws;
        bool ignores;
        std::string plan;
    };
    const Case cases[] = {
        {"awake, draws 0.08: plays",
         AnimKind::idle,
         Support::floor(),
         ZMode::front(),
         {0.08, 0},
         false,
         "[pose(crouch, 0.2), chaseLaser]"},
        {"awake, draws just under 0.08: stays out",
         AnimKind::idle,
         Support::floor(),
         ZMode::front(),
         {0.0799},
         true,
         "[pose(idle, 1000)]"},
        {"asleep, draws 0.59: stays out",
         AnimKind::sleep,
         Support::floor(),
         ZMode::front(),
         {0.59},
         true,
         "[pose(idle, 1000)]"},
        {"asleep, draws 0.6: stretches first",
         AnimKind::sleep,
         Support::floor(),
         ZMode::front(),
         {0.6, 1},
         false,
         "[once(stretch), pose(crouch, 0.9), chaseLaser]"},
        {"sitting on a window: comes to the front",
         AnimKind::loaf,
         Support::platform(12),
         ZMode::on(12),
         {0.5, 0.5},
         false,
         "[z(front), pose(crouch, 0.55), chaseLaser]"},
        {"held: nothing, not even a draw",
         AnimKind::idle,
         Support::held(),
         ZMode::front(),
         {},
         false,
         "[pose(idle, 1000)]"},
    };
    for (const Case& c : cases) {
        Cat& p = pet(c.support, {500, c.support.kind == Support::Kind::platform ? 200.0 : 0.0});
        p.anim = c.anim;
        p.zMode = c.z;
        p.plan = {step::Pose{AnimKind::idle, 1000}};
        p.laserCooldown = 5;
        random.script(c.draws);
        p.laserStarted();
        EXPECT_EQ(p.ignoresLaser, c.ignores) << c.what;
        EXPECT_EQ(shown(p.plan), c.plan) << c.what;
        if (!c.ignores && c.support.kind != Support::Kind::held) {
            EXPECT_EQ(p.laserCooldown, 0) << c.what;
        }
        EXPECT_TRUE(random.values.empty()) << c.what;
    }
}

TEST_F(LaserChase, OnTheFloorThePetPouncesRunsOrQueuesBehindTheOthers) {
    // A lone pet 30 points (10 x scale) short of the dot, no cooldown: a pounce that lands 12
    // points past the dot, with the chase first in the plan again.
    items.dot = {530, 2};
    Cat& lone = chaser(Support::floor(), {500, 0});
    random.script({0});
    chase(lone, dt);
    EXPECT_EQ(lone.support.kind, Support::Kind::air);
    EXPECT_FALSE(lone.current);
    EXPECT_EQ(shown(lone.plan), "[chaseLaser]");
    EXPECT_DOUBLE_EQ(lone.laserCooldown, 0.5);
    untilLanded(lone);
    EXPECT_NEAR(lone.pos.x, 542, 3.5) << "within a frame of the aim";

    // The same with the cooldown still running: it runs to 9 x scale short of the dot, at 200
    // points a second, and crouches there.
    Cat& cooling = chaser(Support::floor(), {400, 0});
    cooling.laserCooldown = 10;
    chase(cooling, dt);
    EXPECT_NEAR(cooling.pos.x, 400 + 200 * dt, 1e-9);
    EXPECT_EQ(cooling.anim, AnimKind::run);
    chase(cooling, 3);
    EXPECT_NEAR(cooling.pos.x, 503, 2);
    EXPECT_EQ(cooling.anim, AnimKind::crouch);
}

TEST_F(LaserChase, PetsQueueBehindThoseNearerTheDotOnTheirOwnGround) {
    show({win(12, {100, 0, 300, 150})});
    items.dot = {900, 2};
    chaser(Support::floor(), {860, 0});
    chaser(Support::floor(), {820, 0});
    Cat& sitting = pet(Support::floor(), {880, 0}); // not chasing: does not count
    sitting.current = step::Pose{AnimKind::idle, 100};
    Cat& outside = chaser(Support::floor(), {890, 0});
    outside.isOutside = true;
    chaser(Support::platform(12), {300, 150}); // other ground
    Cat& last = chaser(Support::floor(), {600, 0});
    last.laserCooldown = 10;
    chase(last, 5);
    // two ahead: 2 x 46.8 + 27 short of the dot
    EXPECT_NEAR(last.pos.x, 900 - 2 * 46.8 - 27, 2);
    EXPECT_EQ(last.anim, AnimKind::crouch);
}

TEST_F(LaserChase, ADotOnAnotherSurfaceIsJumpedToByCatsButDogsOnlyGoAcrossOrDown) {
    show({win(12, {700, 0, 300, 200})});
    items.dot = {800, 202};

    Cat& cat = chaser(Support::floor(), {500, 0});
    random.script({0, 1});
    chase(cat, dt);
    EXPECT_EQ(cat.support.kind, Support::Kind::air);
    EXPECT_EQ(shown(cat.plan), "[pose(crouch, 0.4), chaseLaser]");
    EXPECT_DOUBLE_EQ(cat.laserCooldown, 0.8);
    untilLanded(cat);
    EXPECT_EQ(cat.support, Support::platform(12));
    EXPECT_NEAR(cat.pos.x, 800, 30);

    // A dog below the top stays on its floor and runs along it as near as it gets.
    Cat& dog = chaser(Support::floor(), {500, 0}, true);
    chase(dog, dt);
    EXPECT_EQ(dog.support.kind, Support::Kind::floor);
    EXPECT_EQ(dog.anim, AnimKind::run);
    EXPECT_GT(dog.pos.x, 500);

    // A dog on the top jumps down to a dot on the floor beside the window.
    items.dot = {1200, 2};
    Cat& high = chaser(Support::platform(12), {900, 200}, true);
    random.script({1, 0});
    chase(high, dt);
    EXPECT_EQ(high.support.kind, Support::Kind::air);
    EXPECT_DOUBLE_EQ(high.laserCooldown, 1.5);
    untilLanded(high);
    EXPECT_EQ(high.support.kind, Support::Kind::floor);
    EXPECT_NEAR(high.pos.x, 1200, 10);
}

TEST_F(LaserChase, ACatLeapsUpAtADotOnAWallAndWaitsForTheCooldownBeforeTheNext) {
    // The dot beside a window's side, 100 above the cat and 100 to its right.
    show({win(12, {600, 0, 300, 400})});
    items.dot = {600, 100};
    Cat& cat = chaser(Support::floor(), {500, 0});
    random.script({0});
    chase(cat, dt);
    EXPECT_EQ(cat.support.kind, Support::Kind::air);
    EXPECT_TRUE(cat.leaping);
    EXPECT_EQ(cat.anim, AnimKind::leapUp);
    EXPECT_EQ(shown(cat.plan), "[chaseLaser]");
    const double vy = std::sqrt(100.0 * 5200);
    EXPECT_NEAR(cat.vel.dy, vy, 1e-9);
    EXPECT_NEAR(cat.vel.dx, 0.6 * 100 / (2 * vy / 2600), 1e-9);
    EXPECT_DOUBLE_EQ(cat.laserCooldown, 1.0);

    // Back on the floor right below: the next leap waits until the cooldown has run out.
    cat.support = Support::floor();
    cat.pos = {560, 0};
    cat.vel = {};
    cat.leaping = false;
    cat.plan.clear();
    cat.current = step::ChaseLaser{};
    chase(cat, 0.9);
    EXPECT_EQ(cat.support.kind, Support::Kind::floor);
    EXPECT_EQ(cat.anim, AnimKind::crouch);
    random.script({0.5});
    chase(cat, 0.2);
    EXPECT_EQ(cat.support.kind, Support::Kind::air);

    // A dog never leaps: it waits below, crouched.
    Cat& dog = chaser(Support::floor(), {560, 0}, true);
    chase(dog, 2);
    EXPECT_EQ(dog.support.kind, Support::Kind::floor);
    EXPECT_EQ(dog.anim, AnimKind::crouch);
}

TEST_F(LaserChase, FacingTurnsOnlyForMoreThanThreePoints) {
    items.dot = {503, 2};
    Cat& p = chaser(Support::floor(), {500, 0});
    p.facingRight = false;
    p.laserCooldown = 10;
    chase(p, dt);
    EXPECT_FALSE(p.facingRight);
    items.dot = {503.5, 2};
    chase(p, dt);
    EXPECT_TRUE(p.facingRight);
}

TEST_F(LaserChase, ADogOnAWindowRunsToTheEndOfItsTopAndCrouchesThere) {
    // The dot on a higher window to the right: out of a dog's reach.
    show({win(12, {300, 0, 400, 200}), win(13, {900, 0, 300, 400})});
    items.dot = {1000, 402};
    Cat& dog = chaser(Support::platform(12), {500, 200}, true);
    chase(dog, 4);
    EXPECT_EQ(dog.support, Support::platform(12));
    EXPECT_NEAR(dog.pos.x, dog.walkRange().hi, 2);
    EXPECT_LT(dog.walkRange().hi, 700);
    EXPECT_EQ(dog.anim, AnimKind::crouch);
}

TEST_F(LaserChase, WhenTheLaserGoesOffThePetLooksAroundAndGrooms) {
    Cat& p = chaser(Support::floor(), {500, 0});
    p.plan = {step::Pose{AnimKind::sleep, 100}};
    items.laser = false;
    random.script({0, 0.4, 1});
    chase(p, dt);
    EXPECT_FALSE(p.current);
    EXPECT_EQ(shown(p.plan), "[pose(lookAround, 1.5), pose(groomLeg, 4)]");

    Cat& q = chaser(Support::floor(), {500, 0});
    random.script({1, 0.5, 0});
    chase(q, dt);
    EXPECT_EQ(shown(q.plan), "[pose(lookAround, 3), pose(groom, 2)]");
}

} // namespace
} // namespace px::test
