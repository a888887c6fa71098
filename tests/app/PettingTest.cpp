// Petting: affection in bursts, hearts, purring, the pet's answer, jealousy and thanks.
#include "PlanFixture.h"

#include <cmath>

namespace px::test {
namespace {

using namespace step;

// Drives the petting reactions of single pets on a scripted random source and checks their hearts,
// affection, purrs, timers and plans. The recorder is put into the shared context when the fixture
// is built, so purrs land in a list and are not played. A test sets the pet's state and clock
// first, then the draws, then calls the reaction, because the draws are consumed in the order in
// which the code under test asks for them.
struct Petting : PlanFixture {
    SoundRecorder sounds;
    Petting() { context.sounds = &sounds; }

    // Counts the hearts gathered so far, not those of the last petting: nothing in these tests
    // ages particles, so the numbers add up over several calls.
    int hearts(const Cat& c) const {
        return int(std::count_if(c.particles.begin(), c.particles.end(),
                                 [](const Particle& p) { return p.glyph == Glyph::heart; }));
    }
    // A petting whose answer does not matter: it happens in the air.
    void petInAir(Cat& c) {
        c.support = Support::air();
        // No draws are scripted for this call, so the source is lenient just for its duration;
        // afterwards the tests depend on their scripts again.
        random.lenient = true;
        c.petted();
        random.lenient = false;
    }
};

// Draws of 0 and 1 give the two ends of each range. The x offset runs from -1 to 1 around 17, vx
// from -2 to 2 and vy from 9 to 13. Each further heart starts 3 to the front and 2 higher and
// lives 0.2 s longer, without a draw for these steps.
TEST_F(Petting, HeartsRiseFromTheHeadInADiagonalRow) {
    struct Case {
        bool right;
        double x0, vx0;
    };
    for (auto k : {Case{true, 16, -2}, Case{false, 16, 2}}) {
        Cat& c = pet(Support::floor(), {300, 0});
        c.facingRight = k.right;
        // per heart: x offset, vx, vy, the particle's phase
        random.script({0, 0, 0, 0.5, 1, 1, 1, 0.5});
        c.spawnHearts(2);
        ASSERT_EQ(c.particles.size(), 2u);
        const auto& a = c.particles[0];
        const auto& b = c.particles[1];
        EXPECT_EQ(a.glyph, Glyph::heart);
        // 17 - 1 = 16 for a pet facing right; facing left mirrors the position in the 32 wide
        // sprite and flips the sign of vx.
        EXPECT_EQ(a.x, k.right ? 16 : 32 - 16);
        EXPECT_EQ(a.vx, k.vx0);
        EXPECT_EQ(a.y, 24);
        EXPECT_EQ(a.vy, 9);
        EXPECT_EQ(a.life, 1.4);
        EXPECT_EQ(b.x, k.right ? 21 : 32 - 21); // 1 + 3 + 17
        EXPECT_EQ(b.vx, k.right ? 2 : -2);
        EXPECT_EQ(b.y, 26);
        EXPECT_EQ(b.vy, 13);
        // Compared with a tolerance because 1.4 + 0.2 is a binary floating point sum and need not
        // equal the literal 1.6.
        EXPECT_NEAR(b.life, 1.6, 1e-12);
    }
    // asking for none (or fewer) adds nothing
    Cat& c = pet(Support::floor(), {300, 0});
    c.spawnHearts(0);
    c.spawnHearts(-3);
    EXPECT_TRUE(c.particles.empty());
}

TEST_F(Petting, BurstsGiveLessAndTheSeventhAnnoys) {
    Cat& c = pet(Support::floor(), {300, 0});
    c.affection = 0.3;
    // The nth petting of a burst gives 0.015 / (1 + 0.6 (n - 1)); the fifth, for example, divides
    // by 1 + 0.6 x 4 = 3.4.
    const double gains[] = {0.015, 0.015 / 1.6, 0.015 / 2.2, 0.015 / 2.8, 0.015 / 3.4};
    double expected = 0.3;
    for (double g : gains) {
        petInAir(c);
        expected += g;
        EXPECT_NEAR(c.affection, expected, 1e-12);
        // The gap counts from the previous petting, not from the start of the burst: the sixth
        // comes 25 s after the first and still belongs to it.
        c.clock += 5;
    }
    EXPECT_NEAR(c.affection - 0.3, 0.0410, 1e-4);
    // Affection is saved once per petting.
    EXPECT_EQ(stores.affectionSaves, 5);
    petInAir(c);
    double happy = c.clock + 20;
    EXPECT_EQ(c.happyUntil, happy);
    c.clock += 19;
    petInAir(c); // the seventh within 20 s gaps
    EXPECT_EQ(c.recentPets, 7);
    EXPECT_EQ(c.annoyedUntil, c.clock + 10);
    // The seventh petting sets the annoyance but leaves the happy time of the sixth as it was.
    EXPECT_EQ(c.happyUntil, happy);
    c.clock += 20.5;
    petInAir(c); // after a pause it is the first again
    EXPECT_EQ(c.recentPets, 1);
    EXPECT_EQ(c.happyUntil, c.clock + 20);
}

TEST_F(Petting, AFondPetOrAFreshBurstPurrs) {
    Cat& c = pet(Support::floor(), {300, 0});
    c.affection = 0.2;
    petInAir(c);
    ASSERT_EQ(sounds.purrs.size(), 1u);
    EXPECT_EQ(sounds.purrs[0].pet, c.id);
    // The length uses the affection after this petting's gain: 0.2 + 0.015 = 0.215 gives 3.645 s.
    EXPECT_NEAR(sounds.purrs[0].seconds, 3 + 3 * c.affection, 1e-12);
    EXPECT_NEAR(c.purrUntil, c.clock + sounds.purrs[0].seconds, 1e-12);
    petInAir(c);
    petInAir(c); // third in the burst, affection still low: no purr
    EXPECT_EQ(sounds.purrs.size(), 2u);
    // Three hearts per petting, also for the third one that brings no purr.
    EXPECT_EQ(hearts(c), 9);
}

TEST_F(Petting, DogsTakeItAsPraiseOnce) {
    Cat& d = pet(Support::floor(), {300, 0}, true);
    d.affection = 0.5;
    d.clock = 100;
    // The clock at 100 lies inside the span from 95 to 105, and the ball came 10 s ago, so both
    // reasons for praise apply to the same petting.
    d.expectFrom = 95;
    d.expectUntil = 105;
    d.broughtBallAt = 90;
    petInAir(d);
    // Three hearts of an ordinary petting and four more for the praise; affection likewise gets
    // 0.02 and 0.01 on top of the usual 0.015.
    EXPECT_EQ(hearts(d), 7);
    EXPECT_NEAR(d.affection, 0.5 + 0.02 + 0.01 + 0.015, 1e-12);
    // Both reasons are cleared when used, so the next petting cannot be rewarded for them again.
    EXPECT_EQ(d.expectUntil, 0);
    EXPECT_EQ(d.broughtBallAt, -999);
    // a dog waiting at the flap is let out instead: no hearts, no affection
    Cat& w = pet(Support::floor(), {500, 0}, true);
    w.flapWaitSince = 3;
    double fondness = w.affection;
    random.lenient = true; // the outing's own draws
    w.petted();
    EXPECT_TRUE(w.particles.empty());
    EXPECT_EQ(w.affection, fondness);
    EXPECT_EQ(w.recentPets, 0);
    // The one entry comes from the first dog; letting the second out is not reported as a petting.
    EXPECT_TRUE(roster.petted.size() == 1);
}

TEST_F(Petting, TheAnswerDependsOnWhereThePetIsAndHowItFeels) {
    struct Case {
        const char* what;
        Support support;
        AnimKind anim;
        double affection;
        int earlier; // pettings in this burst before
        // Draws after those of the hearts. On the floor at affection 0.5 the first sets the happy
        // pose, from 1.4 s at 0 to 2.2 s at 1, and the second picks what follows: 0.2 rolls over,
        // 0.5 meows, 0.7 adds nothing.
        std::vector<double> draws;
        const char* plan;
    };
    // Pointer at x = 600, pet at 300; scale 3: a quarter body 19.5, the range is the screen.
    const Case cases[] = {
        {"hanging: no answer", Support::hang(3), AnimKind::hang, 0.5, 0, {}, "[pose(idle, 1000)]"},
        {"asleep, sleeps on", Support::floor(), AnimKind::sleep, 0.5, 0, {0.3}, "[pose(idle, 1000)]"},
        {"asleep, wakes",
         Support::floor(),
         AnimKind::sleep,
         0.5,
         0,
         {0.2},
         "[once(stretch), pose(happy, 1.2)]"},
        {"over-petted walks away",
         Support::floor(),
         AnimKind::idle,
         0.2,
         2,
         {0.4, 0, 0, 0.9, 0},
         "[pose(lookAround, 0.4), walk(175.2, run: false), pose(lookAround, 1.5)]"},
        {"fond comes to the pointer",
         Support::floor(),
         AnimKind::idle,
         0.7,
         0,
         {0.4, 0, 0, 0},
         "[faceMouse, pose(happy, 0.8), walk(580.5, run: false), faceMouse, pose(happy, 1.2), pose(loaf, "
         "4)]"},
        {"rolls over",
         Support::floor(),
         AnimKind::idle,
         0.5,
         0,
         {0, 0.2, 0},
         "[pose(happy, 1.4), pose(roll, 2)]"},
        {"meows", Support::floor(), AnimKind::idle, 0.5, 0, {0, 0.5}, "[pose(happy, 1.4), once(meow)]"},
        {"just happy", Support::floor(), AnimKind::idle, 0.5, 0, {1, 0.7}, "[pose(happy, 2.2)]"},
    };
    show({win(3, {200, 300, 300, 300})});
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        context.pointer.location = {600, 300};
        // The window's lower edge is at 300, so the hanging pet sits 87 below it.
        Cat& c = pet(k.support, {300, k.support.kind == Support::Kind::hang ? 300.0 - 87 : 0.0});
        c.anim = k.anim;
        c.affection = k.affection;
        c.recentPets = k.earlier;
        // Sets the last petting to now, so that the earlier ones count as the same burst; with two
        // of them this is the third.
        c.lastPet = c.clock;
        // A long idle pose as a marker: if it still shows afterwards, the petting left the pet's
        // doings alone.
        c.current = Pose{AnimKind::idle, 1000};
        c.plan.clear();
        // Four draws for each heart, all in the middle of their ranges; the case's own draws must
        // follow them.
        random.script({0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5}); // three hearts
        for (double d : k.draws)
            random.values.push_back(d);
        c.petted();
        // An empty script proves that the answer took exactly the listed draws, so an added or
        // dropped draw in the code fails here.
        EXPECT_TRUE(random.values.empty());
        std::string shownPlan = c.plan.empty() && c.current ? shown(Plan{*c.current}) : shown(c.plan);
        // The fond pet stops a quarter body before the pointer, 600 - 19.5 = 580.5, while the
        // over-petted one at 300 goes to 175.2, away from it.
        EXPECT_EQ(shownPlan, k.plan);
        random.values.clear();
    }
}

TEST_F(Petting, JealousyNeedsAFreePetOnTheSameGround) {
    show({win(3, {800, 300, 300, 300})});
    Cat& petted = pet(Support::floor(), {300, 0});
    struct Case {
        const char* what;
        std::function<void(Cat&)> set;
        bool reacts;
    };
    const Case cases[] = {
        {"free on the floor", [](Cat&) {}, true},
        {"within 90 s of the last scene", [](Cat& c) { c.jealousUntil = c.clock + 1; }, false},
        {"asleep", [](Cat& c) { c.anim = AnimKind::sleep; }, false},
        {"in the box", [](Cat& c) { c.inBox = true; }, false},
        {"at a bowl", [](Cat& c) { c.usingProp = PropKind::bowl; }, false},
        {"climbing",
         [](Cat& c) {
             c.current = Climb{3, WallSide::left};
         },
         false},
        {"on another ground",
         [](Cat& c) {
             c.support = Support::platform(3);
             c.pos = {900, 600};
         },
         false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Cat& c = pet(Support::floor(), {700, 0});
        c.anim = AnimKind::idle;
        // A pet on a plain walk still counts as free; the cases below change this state where they
        // need to.
        c.current = Walk{800, false};
        k.set(c);
        // Read after the case's setup, since one case sets this time itself.
        double before = c.jealousUntil;
        random.script({0, 0}); // looks around 0.4 s, hisses
        c.jealous(petted.id);
        if (!k.reacts) {
            EXPECT_EQ(c.jealousUntil, before);
            EXPECT_TRUE(c.plan.empty());
            // A pet that does not react leaves its draws unused; they must not reach the next
            // case.
            random.values.clear();
            continue;
        }
        EXPECT_EQ(c.jealousUntil, c.clock + 90);
        // three quarters of a body length (19.5 x 3) on its own side of the petted pet
        EXPECT_EQ(shown(c.plan),
                  "[faceCat(pet 1), pose(lookAround, 0.4), walk(358.5, run: false), faceMouse, "
                  "once(meow), faceCat(pet 1), hiss]");
    }
}

TEST_F(Petting, ThanksForAGift) {
    Cat& c = pet(Support::floor(), {300, 0});
    c.affection = 0.5;
    random.lenient = true;
    c.thanked();
    EXPECT_EQ(hearts(c), 3);
    EXPECT_NEAR(c.affection, 0.56, 1e-12);
    ASSERT_EQ(sounds.purrs.size(), 1u);
    EXPECT_EQ(sounds.purrs[0].seconds, 4);
    EXPECT_EQ(c.happyUntil, c.clock + 25);
    EXPECT_EQ(shown(c.plan), "[faceMouse, pose(happy, 1.6), pose(idle, 1.5)]");
    // chasing yarn it only purrs
    Cat& y = pet(Support::floor(), {600, 0});
    // The plan stays empty, so the thanks do not break into the chase.
    y.current = ChaseYarn{5};
    y.thanked();
    EXPECT_TRUE(y.plan.empty());
}

} // namespace
} // namespace px::test
