// The traffic through the cat flap on a fake desktop: arrivals, pets sent elsewhere, the away
// state, the visit to the active window and the household's reactions.
#include "PetFixture.h"

#include "app/roster/CatManager.h"
#include "kit/core/Clock.h"

#include <cmath>

namespace px::test {
namespace {

// Presence with a status of its own.
class KnownPlaces final : public Whereabouts {
  public:
    // Without a value presence has no status to offer; tests set it to place pets.
    std::optional<PlacesStatus> known;
    // The ids of pets that went out, in the order they were reported.
    std::vector<std::string> reported;
    std::optional<PlacesStatus> status() const override { return known; }
    void wentOut(const std::string& id) override { reported.push_back(id); }
};

// A roster with every collaborator faked. A test sets up its pets with standing(), changes a
// switch or calls the roster, and then lets time pass with frames(). Nothing moves between these
// calls, because only frames() advances the clocks.
struct Household : WorldFixture {
    FakeOverlayHost overlays;
    ScriptedRandom random;
    SoundRecorder sounds;
    FakeWallClock wall;
    KnownPlaces places;
    // This and the lock are read through callbacks, so a test flips the field and then calls
    // updateAway() to make the roster look again.
    bool awayMode = false;
    bool locked = false;
    int allIn = 0;
    // Declared last so that it is destroyed first, while the fakes it points to still exist.
    std::unique_ptr<CatManager> roster;

    // Most tests do not care what is drawn. Those that check a draw turn this off and script the
    // values.
    Household() { random.lenient = true; }

    void make() {
        // The first six members are filled by position, so their order here must match the
        // struct's.
        CatManager::Collaborators c{*world, settings, queue, clock, random, overlays};
        c.spritesFor = [](const CatProfile&) { return tinySprites(); };
        c.sounds = &sounds;
        c.wall = &wall;
        c.places = &places;
        c.locked = [this] { return locked; };
        c.awayMode = [this] { return awayMode; };
        c.allIn = [this] { ++allIn; };
        roster = std::make_unique<CatManager>(std::move(c));
    }
    // Only changes the settings; the roster takes up the new list at its next sync(). The order of
    // the names is the order of the pets.
    void household(std::vector<std::string> names) {
        std::vector<CatProfile> cats;
        for (auto& n : names)
            cats.push_back(PetFixture::profile(n));
        settings.set(&SettingsValues::cats, cats);
    }
    // A household of `names` standing still on the floor at `xs`.
    void standing(std::vector<std::string> names, std::vector<double> xs) {
        household(names);
        make();
        roster->sync();
        roster->tick(); // the first frame, which moves nothing
        // Places as many pets as there are positions, so xs must not be longer than names.
        for (std::size_t i = 0; i < xs.size(); ++i) {
            Cat& c = *roster->cats()[i];
            c.pos = {xs[i], 0};
            c.support = Support::floor();
            c.vel = {};
            // With an empty plan and a pose of 1000 s a pet chooses nothing by itself during the
            // test, so any step found later comes from the call under test.
            c.plan.clear();
            c.current = step::Pose{AnimKind::idle, 1000};
            c.anim = AnimKind::idle;
        }
    }
    Cat& pet(std::size_t i) { return *roster->cats()[i]; }
    // Runs the roster at 30 frames a second, both clocks moving before each tick so that the frame
    // sees the new time.
    void frames(double seconds) {
        // The small margin keeps rounding from adding a frame: frames(1.0 / 30) is exactly one
        // tick and frames(0.1) is three.
        for (double t = 0; t < seconds - 1e-9; t += 1.0 / 30) {
            clock.advance(1.0 / 30);
            wall.advance(1.0 / 30);
            roster->tick();
        }
    }
    // Counts the flap's sound by name and exact volume, so the same sound at another volume is not
    // counted.
    int tinks() const {
        return int(std::count_if(sounds.played.begin(), sounds.played.end(),
                                 [](const auto& p) { return p.first == "Tink" && p.second == 0.35f; }));
    }
    bool inside(std::size_t i) { return !pet(i).isOutside; }
};

// The pet already in stays in; only the three added ones queue up outside.
TEST_F(Household, NewPetsComeInOneAfterAnotherAndARemovedOneIsSkipped) {
    standing({"Anni"}, {300});
    household({"Anni", "Bela", "Cleo", "Dora"});
    roster->sync();
    EXPECT_TRUE(roster->catFlap().shown());
    ASSERT_EQ(roster->comingIn().size(), 3u);
    EXPECT_FALSE(inside(1) || inside(2) || inside(3));
    // the first after 0.6 s
    frames(0.5);
    EXPECT_FALSE(inside(1));
    frames(0.2);
    EXPECT_TRUE(inside(1));
    EXPECT_EQ(tinks(), 1);
    EXPECT_GT(roster->catFlap().swing, 0);
    EXPECT_EQ(pet(1).pos.y, roster->catFlap().floorY);
    // The next one is taken off while it waits: its turn passes without a sound, and the last
    // one still waits its own gap (0.7 to 1.4 s, here 1.05) after that
    ASSERT_EQ(roster->comingIn().size(), 2u);
    // The queue holds ids. The pointer to the removed pet is used only before the sync below,
    // while that pet still exists; the other one stays valid because the roster holds its pets by
    // pointer.
    Cat* gone = roster->find(roster->comingIn()[0]);
    Cat* last = roster->find(roster->comingIn()[1]);
    std::vector<std::string> names;
    for (auto& c : roster->cats())
        if (c.get() != gone)
            names.push_back(c->profile.name);
    household(names);
    roster->sync();
    // Counted from the start of the queue, this reaches 1.8 s. The first pet came at 0.6 s and the
    // removed one's turn was at 1.65 s, so it has passed silently.
    frames(1.1);
    EXPECT_EQ(tinks(), 1);
    // The last turn is due at 1.65 + 1.05 = 2.7 s: at 2.65 s the pet is still out, at 2.85 s it is
    // in.
    frames(0.85);
    EXPECT_TRUE(last->isOutside);
    frames(0.2);
    EXPECT_FALSE(last->isOutside);
    EXPECT_EQ(tinks(), 2);
    EXPECT_TRUE(roster->comingIn().empty());
    EXPECT_NEAR(*roster->catFlap().hideIn, 1.5, 0.15); // counting down since the last came in
}

// The introduction puts everyone outside first, wherever they stood, and lets them in one by one
// with a longer gap than ordinary arrivals.
TEST_F(Household, TheParadeComesInInSettingsOrderToPlacesTowardTheMiddle) {
    settings.set(&SettingsValues::scale, 3.0);
    standing({"Anni", "Bela", "Cleo"}, {200, 600, 1000});
    ASSERT_TRUE(roster->introduce());
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_FALSE(inside(i));
    EXPECT_EQ(roster->comingIn(), (std::vector<PetId>{pet(0).id, pet(1).id, pet(2).id}));
    double flapX = 1440 - 36 - 6;
    EXPECT_EQ(roster->catFlap().x, flapX);
    std::vector<double> places;
    for (std::size_t i = 0; i < 3; ++i) {
        // The first comes after a short wait; each later one has to wait for the pet before it.
        frames(i == 0 ? 1.7 : 4.2);
        ASSERT_TRUE(inside(i)) << i;
        if (i + 1 < 3) {
            EXPECT_FALSE(inside(i + 1));
        }
        // Takes the target from the planned walk instead of waiting for the pet to get there, so
        // the walk must still be in the plan at this moment.
        auto walk = std::find_if(pet(i).plan.begin(), pet(i).plan.end(),
                                 [](const Step& s) { return step::is<step::Walk>(s); });
        ASSERT_NE(walk, pet(i).plan.end());
        places.push_back(std::get<step::Walk>(*walk).x);
    }
    // Each place is 230 further from the flap than the last. With the flap at 1398 they are 1208,
    // 978 and 748, so the first pet in stays nearest to the flap.
    EXPECT_NEAR(places[0], flapX - 190, 1);
    EXPECT_NEAR(places[1], flapX - 420, 1);
    EXPECT_NEAR(places[2], flapX - 650, 1);
    EXPECT_FALSE(roster->introducing());
    // Called once for the whole parade, not once per pet.
    EXPECT_EQ(allIn, 1);
    EXPECT_NEAR(*roster->catFlap().hideIn, 1.5, 0.1);
}

TEST_F(Household, IntroductionRefusals) {
    standing({"Anni"}, {300});
    // An empty set means that no pet belongs here, while no set at all, as below, means that
    // presence places nobody. The false lets the change happen at once, without a walk to the
    // flap.
    roster->setHere(std::set<std::string>{}, false);
    EXPECT_FALSE(inside(0));
    EXPECT_FALSE(roster->introduce()); // presence places every pet elsewhere
    roster->setHere(std::nullopt, false);
    awayMode = true;
    roster->updateAway(false);
    EXPECT_FALSE(roster->introduce());
    household({});
    // The away state has to end first, so that the empty household is the only reason left to
    // refuse.
    awayMode = false;
    roster->updateAway(false);
    roster->sync();
    EXPECT_FALSE(roster->introduce());
}

// Pets leave in order of their distance from the flap, each waiting 0.3 s longer than the one
// before, on top of its drawn part.
TEST_F(Household, PetsElsewhereLeaveNearestTheFlapFirstAndCanBeCalledBack) {
    standing({"Anni", "Bela", "Cleo", "Dora"}, {200, 1300, 700, 700});
    random.lenient = false;
    random.script({0.4, 0.4, 0.4, 0.4}); // u = 0.1 for each
    roster->setHere(std::set<std::string>{}, true);
    // Reads the wait a pet was given before it walks off. A plan that does not start with a pose
    // gives -1, which matches none of the expected waits.
    auto pause = [&](std::size_t i) {
        auto& p = pet(i).plan;
        return !p.empty() && step::is<step::Pose>(p.front()) ? std::get<step::Pose>(p.front()).seconds : -1;
    };
    // The wait is 0.3 times the rank plus the drawn 0.1: 0.1, 0.4, 0.7 and 1.0 s for ranks 0 to 3.
    EXPECT_DOUBLE_EQ(pause(1), 0.1); // 1300 is nearest the flap
    EXPECT_DOUBLE_EQ(pause(2), 0.4); // Cleo and Dora stand alike: roster order
    EXPECT_DOUBLE_EQ(pause(3), 0.7);
    EXPECT_DOUBLE_EQ(pause(0), 1.0);
    EXPECT_EQ(roster->headingOut().size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(pet(i).leavingSince);

    // Presence changes its mind before they are out: they stop and look around
    random.script({0.0, 0.0, 0.0, 0.0});
    roster->setHere(std::nullopt, true);
    EXPECT_TRUE(roster->headingOut().empty());
    for (std::size_t i = 0; i < 4; ++i) {
        // The mark has to go as well, or the pet would still count as leaving and be put out once
        // its minute was over.
        EXPECT_FALSE(pet(i).leavingSince);
        ASSERT_FALSE(pet(i).plan.empty());
        EXPECT_TRUE(step::isPose(pet(i).plan.front(), {AnimKind::lookAround}));
    }
    EXPECT_TRUE(roster->comingIn().empty()); // nobody is outside to come in
}

TEST_F(Household, APetThatNeverGetsToTheFlapIsPutOutAfterAMinute) {
    standing({"Anni"}, {300});
    roster->setHere(std::set<std::string>{}, true);
    ASSERT_TRUE(pet(0).leavingSince);
    frames(0.1);
    EXPECT_TRUE(inside(0));
    // The mark is kept in the pet's own time, so moving it back 61 s has the effect of a minute's
    // wait without running the frames.
    pet(0).leavingSince = pet(0).clock - 61;
    frames(1.0 / 30);
    EXPECT_FALSE(inside(0));
    EXPECT_TRUE(roster->headingOut().empty());
    // Exactly 1.2 s, since the countdown has only just been set and no further frame has run.
    EXPECT_DOUBLE_EQ(*roster->catFlap().hideIn, 1.2);
    // Being put out is reported to presence just like walking out.
    EXPECT_EQ(places.reported, std::vector<std::string>{"Anni-id"});
}

// With true the change is walked: pets are first marked as leaving and are outside only after they
// reach the flap.
TEST_F(Household, AwayModeWalksEveryoneOutAndBackIn) {
    standing({"Anni", "Bela"}, {200, 900});
    awayMode = true;
    roster->updateAway(true);
    EXPECT_TRUE(roster->isAway());
    EXPECT_TRUE(roster->catFlap().shown());
    EXPECT_TRUE(pet(0).leavingSince && pet(1).leavingSince);
    // Long enough for both to cross the desktop. If one fails to arrive, the message shows where
    // it stands and what it still plans.
    frames(40);
    EXPECT_FALSE(inside(0) || inside(1))
        << pet(0).pos.x << " " << step::toString(pet(0).plan) << " "
        << (pet(0).current ? step::toString(*pet(0).current) : "-") << " | " << pet(1).pos.x << " "
        << step::toString(pet(1).plan) << " " << (pet(1).current ? step::toString(*pet(1).current) : "-");
    EXPECT_EQ(roster->rate(), 5);
    // the same state again changes nothing
    roster->updateAway(true);
    // A repeated call must not be taken for a change, or the pets would be called back in while
    // still away.
    EXPECT_TRUE(roster->comingIn().empty());

    awayMode = false;
    roster->updateAway(true);
    EXPECT_FALSE(roster->isAway());
    EXPECT_EQ(roster->comingIn().size(), 2u);
    frames(3);
    EXPECT_TRUE(inside(0) && inside(1));
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_FALSE(pet(i).leavingSince);
}

TEST_F(Household, AwayModeEndingBeforeAPetIsOutKeepsItIn) {
    standing({"Anni", "Bela"}, {200, 900});
    awayMode = true;
    roster->updateAway(true);
    // One second is too short to reach the flap, so both are still on their way when the mode
    // ends.
    frames(1);
    awayMode = false;
    roster->updateAway(true);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_FALSE(pet(i).leavingSince) << i;
        ASSERT_FALSE(pet(i).plan.empty());
        EXPECT_TRUE(step::isPose(pet(i).plan.front(), {AnimKind::lookAround}));
    }
    // Runs well past the time a walk out would take, to show that nothing of the cancelled
    // departure is left.
    frames(30);
    EXPECT_TRUE(inside(0) && inside(1));
}

TEST_F(Household, AtAStartAwayThePetsAreOutAtOnceAndTheLockTakesThePermanentFlap) {
    standing({"Anni", "Bela"}, {200, 900});
    // Not away and not locked: the flap stands there permanently, with no countdown needed to show
    // it.
    roster->updateAway(false);
    EXPECT_TRUE(roster->catFlap().permanent);
    EXPECT_TRUE(roster->catFlap().shown());
    awayMode = true;
    // Without the walk the pets are simply outside, so they never get the mark of a pet that is
    // leaving.
    roster->updateAway(false);
    EXPECT_FALSE(inside(0) || inside(1));
    EXPECT_FALSE(pet(0).leavingSince);
    // locking ends the permanent flap: it fades after half a second
    locked = true;
    roster->updateAway(false);
    EXPECT_FALSE(roster->catFlap().permanent);
    EXPECT_DOUBLE_EQ(*roster->catFlap().hideIn, 0.5);
}

// A status by itself is not enough; it has to place a pet somewhere else.
TEST_F(Household, APresenceStatusWithoutPlacesIsNoReasonToBeAway) {
    standing({"Anni"}, {200});
    places.known = PlacesStatus{};
    roster->updateAway(false);
    EXPECT_FALSE(roster->isAway());
    // The only pet is on another device, which makes this desktop away although the away switch is
    // off.
    places.known = PlacesStatus{{}, {{"Anni-id", PetPlace::onDevice("phone")}}, {}, {}};
    roster->updateAway(false);
    EXPECT_TRUE(roster->isAway());
    EXPECT_FALSE(inside(0));
}

// A short outing has its own return time on the wall clock, and neither presence nor the arrival
// queue shortens it.
TEST_F(Household, AShortOutingEndsWhenItsTimeHasCome) {
    settings.set(&SettingsValues::cats, std::vector<CatProfile>{PetFixture::profile("Rex", true)});
    make();
    roster->sync();
    Cat& rex = pet(0);
    rex.pos = {300, 0};
    rex.support = Support::floor();
    rex.stepOutBriefly(true);
    EXPECT_TRUE(rex.briefOut);
    // Puts the pet straight outside. Only now, not when the outing was decided, is the time of its
    // return set.
    rex.leave(false);
    ASSERT_TRUE(rex.briefBackAt);
    EXPECT_NEAR(*rex.briefBackAt, wall.now() + 22.5, 1e-3);
    // presence does not bring it in
    roster->setHere(std::nullopt, true);
    EXPECT_TRUE(roster->comingIn().empty());
    // After 22 s the 22.5 s are not over yet. At 23.2 s they are, with 0.7 s to spare for the
    // short wait before a pet comes through the flap.
    frames(22);
    EXPECT_FALSE(inside(0));
    frames(1.2);
    EXPECT_TRUE(inside(0));
    EXPECT_FALSE(rex.briefOut);
    EXPECT_LT(rex.bladder, 0.001); // emptied outside
}

// The scripted tests' forced visit waives the chance and the energy, not the rest.
TEST_F(Household, AForcedVisitTakesATiredPetButNoSleeperAndNeedsClimbing) {
    settings.set(&SettingsValues::allowClimbing, true);
    standing({"Anni", "Bela"}, {200, 900});
    // The visit goes to the active window, so the frontmost process must be the one that owns the
    // window shown next.
    windowList.frontmost = otherPID;
    show({win(5, {100, 100, 600, 400})});
    pet(0).anim = AnimKind::sleep;
    pet(0).current = step::Pose{AnimKind::sleep, 1000};
    // Tired pets, so that a visit can only come from the forcing.
    for (auto& c : roster->cats())
        c->energy = 0.2;
    // With climbing off even a forced visit does nothing, although the second pet is awake and
    // free.
    settings.set(&SettingsValues::allowClimbing, false);
    roster->forceWindowVisit(50);
    roster->windowVisit(50);
    EXPECT_TRUE(pet(1).plan.empty());
    settings.set(&SettingsValues::allowClimbing, true);
    roster->forceWindowVisit(60);
    roster->windowVisit(60);
    // The first pet is passed over because it sleeps, so the visit falls to the second.
    EXPECT_TRUE(pet(0).plan.empty());
    ASSERT_FALSE(pet(1).plan.empty());
    EXPECT_TRUE(step::isPose(pet(1).plan.front(), {AnimKind::lookAround}));
    // Once the visit has been made, no finite time is set for another.
    EXPECT_TRUE(std::isinf(roster->windowVisitAt()));
}

// ---------------------------------------------------------------- the household's reactions

TEST_F(Household, ASleepingCatThatDoesNotGreetLooksUpAndSleepsOn) {
    standing({"Anni"}, {200});
    Cat& c = pet(0);
    c.anim = AnimKind::sleep;
    c.current = step::Pose{AnimKind::sleep, 1000};
    c.affection = 0.3;
    random.lenient = false;
    // three hours away: 0.45 + 0.35 * 0.5 + 0.3 + 0.25 * 0.3 - 0.25 = 0.75
    random.script({0.76, 0.0, 1.0});
    // The first draw decides: 0.76 is not below the chance of 0.75, so the cat only looks up and
    // goes back to sleep.
    roster->greet(3 * 3600);
    ASSERT_EQ(c.plan.size(), 2u);
    EXPECT_EQ(step::toString(c.plan), "[pose(lookAround, 1.5), pose(sleep, 180)]");
    // a little lower and it greets (the next one's delay is drawn)
    c.plan.clear();
    // The call before has given the cat a plan, so the sleeping state is restored for a second try
    // with the same chance.
    c.current = step::Pose{AnimKind::sleep, 1000};
    random.script({0.74});
    random.lenient = true; // the greeting's own draws
    roster->greet(3 * 3600);
    ASSERT_FALSE(c.plan.empty());
    // The greeting starts with a wait, so the stretch is the second step.
    EXPECT_EQ(step::toString(c.plan[1]), "once(stretch)"); // it wakes first
    random.lenient = false;
    const int greeted = random.draws;
    // nobody greets while away
    awayMode = true;
    roster->updateAway(false);
    roster->greet(3 * 3600);
    // An unchanged count shows that greet() stops before it draws anything, not that the draw
    // happened to fail.
    EXPECT_EQ(random.draws, greeted);
}

// Only a pet that passes every condition costs a draw, so counting the draws shows who was
// considered. Near is the only one: Far is too far away, Cool is too close to indifferent and Out
// is outside.
TEST_F(Household, JealousyNeedsAFondPetWithin700Points) {
    standing({"Petra", "Near", "Far", "Cool", "Out"}, {100, 750, 900, 200, 150});
    pet(1).affection = 0.5; // 650 away: a draw
    pet(2).affection = 0.5; // 800 away
    pet(3).affection = 0.3; // not fond enough
    pet(4).affection = 0.9;
    pet(4).leave(false);
    // In a straight line the pet would now be about 885 away, beyond 700, yet it still counts
    // because only the 650 along x matter.
    pet(1).pos.y = 600; // height does not matter
    random.lenient = false;
    int before = random.draws;
    random.script({0.1});
    roster->someonePetted(pet(0));
    EXPECT_EQ(random.draws, before + 1);
}

TEST_F(Household, CalmingDownLeavesBusyPetsAlone) {
    struct Case {
        // Without a value the pet is between two steps, which counts as free.
        std::optional<Step> current;
        bool calmed;
    };
    std::vector<Case> cases{{step::Pose{AnimKind::idle, 9}, true},
                            {std::nullopt, true},
                            {step::Walk{10, true}, true},
                            {step::Pose{AnimKind::sleep, 9}, false},
                            {step::Pose{AnimKind::loaf, 9}, false},
                            {step::ChaseMouse{3}, false},
                            {step::Eat{1}, false},
                            {step::ThroughFlap{}, false},
                            {step::FadeIn{}, false}};
    std::vector<std::string> names;
    std::vector<double> xs;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        names.push_back("P" + std::to_string(i));
        xs.push_back(100 + 100.0 * double(i));
    }
    standing(names, xs);
    // The plans are still empty from standing(), so a look around found afterwards can only come
    // from calmDown().
    for (std::size_t i = 0; i < cases.size(); ++i)
        pet(i).current = cases[i].current;
    // Interrupts standing idle, walking and having no step at all. Resting, chasing, eating and
    // passing through the flap or fading in go on undisturbed.
    roster->calmDown();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        bool calmed = !pet(i).plan.empty() && step::isPose(pet(i).plan.front(), {AnimKind::lookAround});
        EXPECT_EQ(calmed, cases[i].calmed) << i;
    }
}

} // namespace
} // namespace px::test
