// Picking pets up, carrying them and letting them go, through the pointer events their overlay
// hands over.
#include "PetFixture.h"

#include "app/pet/Meeting.h"

#include <cmath>

namespace px::test {
namespace {

using K = OverlayMouseEvent::Kind;

// Sends pointer events through the fake overlay of a pet, so a test goes through the pet's own
// press, drag and release handling instead of calling it directly. Time moves only when a test
// advances the clock or calls run().
struct Touch : PetFixture {
    // The cast holds because the fixture's overlays are fakes; with another overlay type it would
    // be undefined behaviour.
    FakeOverlayWindow& overlay(Cat& c) { return static_cast<FakeOverlayWindow&>(c.window().overlay()); }
    // What the overlay hands the pet; the clock moves on by `after` seconds first.
    void event(Cat& c, K kind, Point at, double after = 0) {
        clock.advance(after);
        overlay(c).deliver({kind, MouseButton::left, at});
    }
    // A press at `from` and a drag that picks the pet up at `to`; the mood draw is `mood`
    // (0 calm, 0.5 wriggle, 0.99 escape for the default traits) and the pet breaks free after
    // `escapeAt` seconds held.
    void pickUp(Cat& c, Point from, Point to, double mood = 0, double escapeAt = 1.0) {
        // The numbers must stand in the order in which they are drawn: bang, mood, escape time.
        // The last one undoes the pet's own scaling of 0.7 + 1.5 * draw seconds: escapeAt 1.0
        // gives a draw of 0.2, and 2.2 gives 1. Values outside 0.7 to 2.2 would need a draw
        // outside 0 to 1.
        random.script({0.5 /* bang */, mood, (escapeAt - 0.7) / 1.5});
        event(c, K::down, from);
        event(c, K::dragged, to, 0.02);
    }
};

// Checks the throw calculation by itself, on hand-made samples and without a pet. Samples older
// than 0.1 seconds before `now` are dropped; what remains gives distance over time.
TEST_F(Touch, ThrowsComeFromTheLastTenthOfASecond) {
    using S = Cat::DragSample;
    struct Case {
        const char* what;
        std::vector<S> samples;
        double now;
        Vec vel;
        // The speed before the limit: the flick covers 200 points in 0.04 seconds, so speed stays
        // 5000 while vel is cut to 2200.
        double speed;
    };
    // The steady drag covers 15 by 5 points in 0.05 seconds, so 300 by 100 a second. In the second
    // case the sample at 0.5 is too old and 30 points in 0.05 seconds give 600. After the rest,
    // even the newest sample is 0.15 seconds old. Samples 0.005 seconds apart would turn 50 points
    // into 10000 a second, so they give no throw.
    const Case cases[] = {
        {"a steady drag",
         {{0.95, {0, 0}}, {0.98, {9, 3}}, {1.0, {15, 5}}},
         1.0,
         {300, 100},
         std::hypot(300, 100)},
        {"older samples do not count",
         {{0.5, {0, 0}}, {0.95, {100, 0}}, {1.0, {130, 0}}},
         1.0,
         {600, 0},
         600},
        {"a rest before the release", {{0.5, {0, 0}}, {0.85, {100, 0}}}, 1.0, {0, 0}, 0},
        {"two samples too close together", {{0.995, {0, 0}}, {1.0, {50, 0}}}, 1.0, {0, 0}, 0},
        {"a flick is held to 2200", {{0.96, {0, 0}}, {1.0, {0, -200}}}, 1.0, {0, -2200}, 5000},
        {"no samples", {}, 1.0, {0, 0}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = Cat::throwOf(c.samples, c.now);
        EXPECT_NEAR(t.vel.dx, c.vel.dx, 1e-6);
        EXPECT_NEAR(t.vel.dy, c.vel.dy, 1e-6);
        EXPECT_NEAR(t.speed, c.speed, 1e-6);
    }
}

// The press takes hold of the pointer at once, but the pet stays on its support until the movement
// is large enough. A release before that counts as petting, for the pet and for the roster.
TEST_F(Touch, AClickWithoutMovementPetsAndLeavesThePetWhereItIs) {
    random.lenient = true;
    Cat& c = standing(Support::floor(), {300, 0});
    event(c, K::down, {300, 20});
    EXPECT_TRUE(overlay(c).holdsPointer());
    event(c, K::dragged, {303, 22}, 0.05); // 3.6 points: still a click
    event(c, K::up, {303, 22}, 0.05);
    EXPECT_FALSE(c.dragging);
    EXPECT_FALSE(overlay(c).holdsPointer());
    EXPECT_EQ(c.support, Support::floor());
    EXPECT_EQ(c.pos, (Point{300, 0}));
    EXPECT_EQ(c.recentPets, 1);
    EXPECT_EQ(roster.petted, std::vector<PetId>{c.id});
}

// Loads the pet with a plan, a sleep mark, a prop, a gift and a place in the window order, then
// checks that the pick-up clears each of them. Anything left over would go on acting while the pet
// hangs in the hand.
TEST_F(Touch, APickUpTakesThePetOutOfWhatItWasDoing) {
    show({win(3, {600, 100, 300, 300})});
    Cat& c = standing(Support::platform(3), {700, 400});
    c.plan = {step::Walk{800, false}};
    c.anim = AnimKind::sleep;
    Particle zzz;
    zzz.glyph = Glyph::z;
    zzz.life = 2;
    c.particles.push_back(zzz);
    c.usingProp = PropKind::bowl;
    items.carried = GiftKind::pinecone;
    c.carrying = true;
    c.zMode = ZMode::on(3);

    event(c, K::down, {700, 420});
    // Only 2.2 points from the press, so the pet stays on the window. The pickUp() below presses
    // again and moves about 11 points, which is enough.
    event(c, K::dragged, {702, 421}, 0.02); // not yet
    EXPECT_EQ(c.support, Support::platform(3));
    pickUp(c, {700, 420}, {710, 425});

    EXPECT_EQ(c.support, Support::held());
    // Home is the x where the pet stood, not the 710 where the hand took it.
    EXPECT_EQ(c.homeX, 700);
    EXPECT_TRUE(c.plan.empty());
    EXPECT_FALSE(c.current);
    EXPECT_FALSE(c.usingProp);
    EXPECT_EQ(items.propReleases, 1);
    EXPECT_EQ(items.giftDrops, 1);
    EXPECT_FALSE(c.carrying);
    EXPECT_EQ(roster.notes.back(), "gift pinecone");
    EXPECT_TRUE(c.zMode.isFront());
    ASSERT_EQ(c.particles.size(), 1u); // the sleep marks go, a bang comes
    EXPECT_EQ(c.particles[0].glyph, Glyph::bang);
    EXPECT_EQ(c.holdMood, Cat::HoldMood::calm);
    EXPECT_EQ(c.anim, AnimKind::dragged);
    // the pointer holds the pet 23 sprite pixels above its feet
    EXPECT_EQ(c.pos, (Point{710, 402}));
    event(c, K::dragged, {900, 500}, 0.02);
    EXPECT_EQ(c.pos, (Point{900, 477}));
    // The figure is 32 points wide and centred on the pet's x, so its overlay starts 16 points to
    // the left.
    EXPECT_EQ(c.window().frame().minX(), 900 - 16);
}

TEST_F(Touch, HomeIsOnlyRememberedFromTheFloorOrAWindowTop) {
    show({win(3, {600, 100, 300, 300})});
    struct Case {
        Support from;
        bool home;
    };
    // The window top is missing from this list because the test above already checks it through
    // homeX 700. A pet taken from a hang, a wall or the air has no standing place to return to.
    for (auto k : {Case{Support::floor(), true}, Case{Support::hang(3), false},
                   Case{Support::wall(3, WallSide::left), false}, Case{Support::air(), false}}) {
        Cat& c = standing(k.from, {650, 50});
        pickUp(c, {650, 60}, {660, 60});
        EXPECT_EQ(c.homeX.has_value(), k.home);
    }
}

TEST_F(Touch, ReleasesSetDownHangUpOrThrow) {
    // a window whose top is at 400 and whose bottom is at 100
    show({win(3, {600, 100, 300, 300})});
    struct Case {
        const char* what;
        Point at; // where the pointer lets go after resting there
        bool climbing;
        Support expected; // right after the release
    };
    // The feet are 23 points below the pointer. At 430 they are at 407, 7 above the window top,
    // near enough to be set down. At 94 they are at 71, 29 below the bottom edge, so the 32-point
    // figure just reaches it and can hang on. At x 300 there is no window.
    const Case cases[] = {
        {"just above a window top", {700, 430}, true, Support::platform(3)},
        {"just under a window's bottom", {700, 100 - 29 + 23}, true, Support::hang(3)},
        {"under the bottom without climbing", {700, 100 - 29 + 23}, false, Support::air()},
        {"in the open", {300, 600}, true, Support::air()},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        settings.set(&SettingsValues::allowClimbing, k.climbing);
        Cat& c = standing(Support::floor(), {300, 0});
        pickUp(c, {300, 10}, k.at);
        event(c, K::dragged, k.at, 0.02);
        random.lenient = true;
        // After 0.3 seconds the drag samples are older than a tenth of a second, so the release
        // has no speed and the place alone decides.
        event(c, K::up, k.at, 0.3); // resting: no throw
        // Switched off again so that the next round's pickUp() is held to its scripted draws.
        random.lenient = false;
        EXPECT_EQ(c.support, k.expected);
        EXPECT_TRUE(c.justDropped);
        EXPECT_FALSE(c.fleeing);
        EXPECT_FALSE(overlay(c).holdsPointer());
        if (k.expected == Support::air()) {
            // Dropped in the open, the pet starts from rest and falls straight down.
            EXPECT_EQ(c.vel, (Vec{0, 0}));
        }
    }
}

TEST_F(Touch, AFlickLeavesTheHandAt2200AndLands) {
    random.lenient = true;
    Cat& c = standing(Support::floor(), {300, 0});
    pickUp(c, {300, 10}, {300, 300});
    event(c, K::dragged, {300, 400}, 0.03);
    event(c, K::dragged, {500, 400}, 0.04); // some 4900 points a second, up and right
    // Let go a thousandth of a second after the last drag, while the samples are still fresh;
    // waiting longer than 0.1 seconds would turn the flick into a plain drop.
    event(c, K::up, {500, 400}, 0.001);
    EXPECT_EQ(c.support, Support::air());
    // The limit shortens the whole vector, not each axis, so the length is 2200 and the direction
    // to the right is kept.
    EXPECT_NEAR(std::hypot(c.vel.dx, c.vel.dy), 2200, 1e-6);
    EXPECT_GT(c.vel.dx, 0);
    run(6);
    EXPECT_EQ(c.support, Support::floor());
}

TEST_F(Touch, AThrowStraightUpStopsUnderTheScreensTop) {
    random.lenient = true;
    Cat& c = standing(Support::floor(), {300, 0});
    pickUp(c, {300, 10}, {300, 100});
    event(c, K::dragged, {300, 200}, 0.02); // 5000 points a second, straight up
    event(c, K::up, {300, 200}, 0.001);
    ASSERT_NEAR(c.vel.dy, 2200, 1e-6);
    double highest = c.pos.y;
    // Follows the flight frame by frame for at most 3 seconds, because the highest point can't be
    // read from the landed pet. The loop ends early once the pet has landed.
    for (int i = 0; i < 90 && c.support == Support::air(); ++i) {
        run(1.0 / 30);
        highest = std::max(highest, c.pos.y);
    }
    // the visible area ends at 875, and the figure is 32 points tall
    EXPECT_LE(highest, 875 - 32);
    EXPECT_EQ(c.support, Support::floor());
}

TEST_F(Touch, AResentfulPetFleesLosesAffectionAndStaysAnnoyed) {
    struct Case {
        double mood;
        double chance; // the 30 % draw
        bool fleeing;
    };
    for (auto k : {Case{0.5, 0.1, false}, Case{0.5, 0.5, true}, Case{0.99, 0.5, true}}) {
        Cat& c = standing(Support::floor(), {300, 0});
        c.affection = 0.5;
        // An escape time of 2.2 seconds is well past the 0.3 seconds of holding, so the pet is let
        // go by the hand and doesn't break free first.
        pickUp(c, {300, 10}, {300, 300}, k.mood, 2.2);
        // Scripted after the pick-up has used its three numbers, so this one is left for the
        // release.
        random.script({k.chance});
        event(c, K::up, {300, 300}, 0.3);
        EXPECT_EQ(c.fleeing, k.fleeing);
        EXPECT_EQ(c.justDropped, !k.fleeing);
        EXPECT_NEAR(c.affection, k.fleeing ? 0.49 : 0.5, 1e-12);
        // The annoyance lasts 12 seconds on the pet's own clock; a forgiving pet keeps 0, and its
        // affection doesn't change either.
        EXPECT_EQ(c.annoyedUntil, k.fleeing ? c.clock + 12 : 0);
    }
}

TEST_F(Touch, AnEscapingPetBreaksFreeAtItsDrawnTime) {
    Cat& c = standing(Support::floor(), {300, 0});
    pickUp(c, {300, 10}, {300, 300}, 0.99, 1.0);
    EXPECT_EQ(c.holdMood, Cat::HoldMood::escape);
    EXPECT_EQ(c.anim, AnimKind::struggle);
    random.lenient = true;
    // Stops just short of the drawn 1.0 seconds; the next 0.2 take the hold to 1.1 and past it.
    run(0.9);
    EXPECT_EQ(c.support, Support::held());
    EXPECT_NEAR(c.holdTime, 0.9, 1e-9);
    run(0.2);
    EXPECT_EQ(c.support, Support::air());
    EXPECT_FALSE(c.dragging);
    EXPECT_TRUE(c.fleeing);
    EXPECT_GT(c.vel.dy, 0);
    EXPECT_FALSE(overlay(c).holdsPointer());
    // the later drag and release find nobody in the hand
    Point at = c.pos;
    event(c, K::dragged, {900, 700});
    event(c, K::up, {900, 700});
    EXPECT_EQ(c.pos, at);
    EXPECT_FALSE(c.justDropped);
    // The late release must not pass for a click either, or an escaped pet would count as petted.
    EXPECT_EQ(c.recentPets, 0);
}

TEST_F(Touch, PressesDuringABrawlDoNothing) {
    random.lenient = true;
    Cat& c = standing(Support::floor(), {300, 0});
    // Set before the press: because the press is ignored, the drag and the release that follow
    // have nothing to continue.
    c.inBrawl = true;
    event(c, K::down, {300, 10});
    event(c, K::dragged, {400, 300});
    event(c, K::up, {400, 300});
    EXPECT_FALSE(overlay(c).holdsPointer());
    EXPECT_EQ(c.support, Support::floor());
    EXPECT_EQ(c.recentPets, 0);
}

TEST_F(Touch, EscapeEndsTheDragAsARelease) {
    Cat& c = standing(Support::floor(), {300, 0});
    pickUp(c, {300, 10}, {300, 300});
    // Escape brings no pointer position of its own, so the host's mouse is put where the pet is
    // being held.
    overlays.mouse = {300, 300};
    random.lenient = true;
    EXPECT_TRUE(overlays.pressEscape());
    EXPECT_FALSE(c.dragging);
    EXPECT_EQ(c.support, Support::air());
    // The first Escape ended the drag, so a second one finds nothing to do and reports false.
    EXPECT_FALSE(overlays.pressEscape());
}

TEST_F(Touch, APickUpEndsABrawlAndAFadeInTheUsualWay) {
    random.lenient = true;
    items.flapState = PetItems::Flap{700, 0, 1, 0, 1.2, 0.3};
    Cat& a = standing(Support::floor(), {300, 0});
    // The pick-up drops the fade step that would have brought the window to full opacity, so it
    // must set alpha to 1 itself; otherwise the pet would stay at 0.3 in the hand.
    a.current = step::FadeIn{};
    a.window()->setAlpha(0.3);
    pickUp(a, {300, 10}, {300, 100});
    EXPECT_EQ(a.window()->alpha(), 1);

    Cat& b = standing(Support::floor(), {600, 0}, "Tom");
    auto meeting = std::make_shared<Meeting>();
    b.current = step::Brawl{meeting};
    b.inBrawl = true;
    // The pet is hidden while it brawls. As with the fade, the pick-up has to show it again, or
    // the hand would carry an invisible pet.
    b.window()->setAlpha(0);
    // a press during a brawl is ignored; the brawl ends, then the hand takes the pet
    b.inBrawl = false;
    pickUp(b, {600, 10}, {600, 100});
    EXPECT_EQ(b.support, Support::held());
    EXPECT_FALSE(b.current);
    EXPECT_EQ(b.window()->alpha(), 1);
}

} // namespace
} // namespace px::test
