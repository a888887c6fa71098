/*
 * Drives pets through spoken commands, calls and heeling, and checks the plan of steps that
 * results. A test places a pet with the fixture, scripts the random draws a decision will use,
 * calls the entry point, then compares the printed plan, the text, the times and the roster notes.
 * Draws are used up in order, so a script must match the order in which the pet decides: whether
 * it obeys or gets distracted comes before any length. Plans that have to be acted out are run
 * frame by frame with runPlan, while the pointer is moved between frames.
 */
#include "PlanFixture.h"

#include "kit/props/DogCommand.h"

namespace px::test {
namespace {

TEST(DogCommand, ObedienceGrowsWithAffectionAndFallsWithCuriosity) {
    // The expected chances fit 0.625 + 0.35 * affection - 0.15 * curiosity. Affection 0.3 with
    // curiosity 1 gives 0.625 + 0.105 - 0.15 = 0.58.
    struct Case {
        double affection, curiosity, chance;
    };
    for (const Case& c : {Case{1, 0, 0.975}, Case{0.05, 1, 0.4925}, Case{1, 0.5, 0.9}, Case{0.3, 1, 0.58},
                          Case{0.05, 0.5, 0.5675}})
        EXPECT_NEAR(dogCommand::obeys(c.affection, c.curiosity), c.chance, 1e-12)
            << c.affection << " " << c.curiosity;
}

TEST(DogCommand, RawValuesAndWords) {
    EXPECT_EQ(dogCommand::fromString("rollOver"), DogCommand::rollOver);
    // Only the raw name is parsed. The title shown to the user, with or without its exclamation
    // mark, is no command, and neither is an empty string.
    EXPECT_EQ(dogCommand::fromString("Sitz"), std::nullopt);
    EXPECT_EQ(dogCommand::fromString("Sitz!"), std::nullopt);
    EXPECT_EQ(dogCommand::fromString(""), std::nullopt);
    std::string words;
    for (DogCommand c : dogCommand::allCases)
        words += std::string(dogCommand::toString(c)) + "=" + std::string(dogCommand::title(c)) + "/" +
                 std::string(dogCommand::status(c)) + " ";
    // The order of allCases is part of the expectation, and each entry ends in a space, the last
    // one too.
    EXPECT_EQ(words, "sit=Sitz!/Sitzt down=Platz!/Macht Platz paw=Pfote!/Gibt Pfote "
                     "beg=Männchen!/Macht Männchen rollOver=Rolle!/Rollt sich ");
    EXPECT_EQ(dogCommand::after(DogCommand::rollOver), AnimKind::shake);
    // The paw is a motion played once, not a pose held for a time, so it has no range of seconds.
    // That is why its script further down holds a single draw.
    EXPECT_EQ(dogCommand::seconds(DogCommand::paw), std::nullopt);
}

// Dogs at scale 3 on the fixture's floor (walkable from 39 to 1401): the spot beside the pointer
// is 84 points from it, and each further pair of a pack 70.2 points farther.
struct DogCommands : PlanFixture {
    static constexpr double dt = 1.0 / 30;

    // Each call adds another pet. The defaults give a chance of 0.975 to obey, so even a draw of
    // 0.97 obeys. The clock starts at 100, which is why expected times are written as 100 plus
    // something.
    Cat& dog(Point at = {500, 0}, double affection = 1, double curiosity = 0) {
        Cat& d = pet(Support::floor(), at, true);
        d.affection = affection;
        d.profile.personality.curiosity = curiosity;
        d.anim = AnimKind::idle;
        d.clock = 100;
        return d;
    }
    void pointerAt(Point p) { context.pointer.location = p; }
};

TEST_F(DogCommands, AnObeyedCommandShowsItsPoseTextAndOpensTheRewardWindow) {
    struct Case {
        DogCommand command;
        // The first draw decides whether the dog obeys, the second places the length of the pose
        // within its range: 0 gives the 4 s of sit, 1 the 12 s of down.
        std::initializer_list<double> draws;
        std::string plan;
        std::string text;
        // Seconds the trick itself takes, from which the three times below follow. A motion played
        // once counts too: rollOver is 1.4 s of rolling plus 1.8 s for the shake, 3.2 in all.
        double k;
    };
    const Case cases[] = {
        {DogCommand::sit, {0.5, 0}, "[faceMouse, pose(idle, 4), faceMouse, pose(idle, 3)]", "Sitzt", 4},
        {DogCommand::down,
         {0.5, 1},
         "[faceMouse, pose(loaf, 12), faceMouse, pose(idle, 3)]",
         "Macht Platz",
         12},
        {DogCommand::paw, {0.5}, "[faceMouse, once(swat), faceMouse, pose(idle, 3)]", "Gibt Pfote", 1},
        {DogCommand::beg,
         {0.97, 0.5},
         "[faceMouse, pose(beg, 2.5), faceMouse, pose(idle, 3)]",
         "Macht Männchen",
         2.5},
        {DogCommand::rollOver,
         {0.5, 0},
         "[faceMouse, pose(roll, 1.4), once(shake), faceMouse, pose(idle, 3)]",
         "Rollt sich",
         3.2},
    };
    for (const Case& c : cases) {
        const std::string name(dogCommand::toString(c.command));
        Cat& d = dog();
        // A long step is under way, so the check on current shows that a command cuts it short
        // instead of queueing behind it.
        d.current = step::Pose{AnimKind::idle, 100};
        random.script(c.draws);
        d.command(c.command);
        EXPECT_EQ(shown(d.plan), c.plan) << name;
        EXPECT_FALSE(d.current) << name;
        EXPECT_EQ(d.commandText, c.text) << name;
        // For sit, k is 4: the text stays until 104.5 and the reward window runs from 102.4 to
        // 107.5, so it opens before the trick is over.
        EXPECT_NEAR(d.commandUntil, 100 + c.k + 0.5, 1e-9) << name;
        EXPECT_NEAR(d.expectFrom, 100 + 0.6 * c.k, 1e-9) << name;
        EXPECT_NEAR(d.expectUntil, 100 + c.k + 3.5, 1e-9) << name;
        EXPECT_EQ(roster.notes.back(), "Rex obeys " + name);
        // A leftover value would mean the dog made fewer decisions than the script expects.
        EXPECT_TRUE(random.values.empty()) << name;
    }
    // paw: from 0.6 s to 4.5 s after the command; rollOver: from 1.92 s to 6.7 s.
}

TEST_F(DogCommands, AnIgnoredCommandShowsNoMoodAndASleepingDogYawnsEitherWay) {
    // affection 0.05, curiosity 1: obeys with 0.4925, which a draw of 0.4925 does not beat
    Cat& d = dog({500, 0}, 0.05, 1);
    // After the refusal, 0.2 picks sniffing from the ways to ignore a command and 0 gives its
    // length of 1.5 s. Below, 0.7 picks looking around instead.
    random.script({0.4925, 0.2, 0});
    d.command(DogCommand::sit);
    EXPECT_EQ(shown(d.plan), "[sniff(1.5)]");
    EXPECT_EQ(d.commandText, std::nullopt);
    EXPECT_EQ(d.noMoodUntil, 104);
    // Zero stands for no open reward window; an ignored command must not open one.
    EXPECT_EQ(d.expectUntil, 0);
    EXPECT_EQ(roster.notes.back(), "Rex ignores sit");

    Cat& sleepy = dog({500, 0}, 0.05, 1);
    sleepy.anim = AnimKind::sleep;
    random.script({0.9, 0.7, 1});
    sleepy.command(DogCommand::down);
    EXPECT_EQ(shown(sleepy.plan), "[once(yawn), pose(lookAround, 3)]");

    Cat& willing = dog();
    willing.anim = AnimKind::sleep;
    // The same two draws as for a dog that is awake: the yawn is put in front of the plan without
    // a draw of its own.
    random.script({0, 0});
    willing.command(DogCommand::sit);
    EXPECT_EQ(shown(willing.plan), "[once(yawn), faceMouse, pose(idle, 4), faceMouse, pose(idle, 3)]");

    // The text goes with the next plan.
    willing.interrupt({step::Pose{AnimKind::idle, 1}});
    EXPECT_EQ(willing.commandText, std::nullopt);
}

TEST_F(DogCommands, PettingOrTreatsInTheRewardWindowRewardTheDogOnce) {
    random.lenient = true;
    struct Case {
        const char* what;
        // The start belongs to the window and the end does not: 0.6 is rewarded, 4.5 no longer.
        double after; // seconds after the command "paw" (window 0.6 ... 4.5)
        bool treats;
        bool rewarded;
    };
    const Case cases[] = {
        {"petted too early", 0.5, false, false},
        {"petted inside", 0.6, false, true},
        {"treats inside", 4.4, true, true},
        {"treats too late", 4.5, true, false},
    };
    for (const Case& c : cases) {
        Cat& d = dog({500, 0}, 0.5, 0);
        random.values.clear();
        // Affection 0.5 and curiosity 0 give a chance of 0.8, so a draw of 0 obeys and the window
        // opens in all four cases.
        random.script({0});
        d.command(DogCommand::paw);
        d.clock += c.after;
        const double before = d.affection;
        if (c.treats)
            d.treatsDropped();
        else
            d.petted();
        // Petting and treats raise affection a little by themselves. Only a gain above 0.018 shows
        // that the reward came on top.
        EXPECT_EQ(d.affection > before + 0.018, c.rewarded) << c.what;
        EXPECT_EQ(d.expectUntil == 0, c.rewarded) << c.what;
        const double once = d.affection;
        // A reward sets expectUntil back to 0, so these further treats bring just their ordinary
        // gain, under 0.015. In the unrewarded cases the clock is still outside the window.
        d.treatsDropped();
        EXPECT_LT(d.affection, once + 0.015) << c.what << ": only once";
    }
}

TEST_F(DogCommands, OnlyADogInsideOnATopOrTheFloorTakesCommands) {
    show({win(12, {300, 0, 400, 200})});
    struct Case {
        const char* what;
        std::function<void(Cat&)> set;
        bool reacts;
    };
    const Case cases[] = {
        {"on a window top", [](Cat& d) { d.support = Support::platform(12); }, true},
        {"on a window side", [](Cat& d) { d.support = Support::wall(12, WallSide::left); }, false},
        {"held", [](Cat& d) { d.support = Support::held(); }, false},
        {"in the air", [](Cat& d) { d.support = Support::air(); }, false},
        {"outside", [](Cat& d) { d.isOutside = true; }, false},
        {"leaving", [](Cat& d) { d.leavingSince = 1.0; }, false},
    };
    for (const Case& c : cases) {
        Cat& d = dog({500, 200});
        c.set(d);
        d.plan = {step::Pose{AnimKind::idle, 50}};
        random.values.clear();
        // A dog that cannot take the command gets no script, as it should turn the command down
        // before drawing anything.
        if (c.reacts)
            random.script({0, 0});
        d.command(DogCommand::sit);
        EXPECT_EQ(d.commandText.has_value(), c.reacts) << c.what;
        EXPECT_TRUE(random.values.empty()) << c.what;
    }
    // A pet that is not a dog ignores the menu entry even on the floor, where a dog would react.
    Cat& cat = pet(Support::floor(), {500, 0});
    cat.commandFromMenu("sit");
    EXPECT_EQ(cat.commandText, std::nullopt);
    Cat& d = dog();
    d.commandFromMenu("Sitz");
    EXPECT_EQ(d.commandText, std::nullopt) << "no raw value";
    random.script({0});
    d.commandFromMenu("paw");
    EXPECT_EQ(d.commandText, "Gibt Pfote");
}

TEST_F(DogCommands, TheHeelSpotAlternatesSidesAndLinesUpAgainstAnEdge) {
    struct Case {
        const char* what;
        int heelSlot;
        // The side counts only for a dog alone (slot -1): -1 is left of the pointer, 1 right. In a
        // pack the slot decides, even to the left and odd to the right, whatever is passed here.
        double mouseX, side;
        double spot;
    };
    // Slot 6 is the fourth on the left: 300 - 84 - 3 * 70.2 = 5.4 lies below 39, so it is mirrored
    // to 594.6. Near an edge one side has no room for even the first dog (1350 + 84 is past 1401),
    // so the pack forms a single line with one gap per slot: slot 2 stands at 1350 - 84 - 2 * 70.2
    // = 1125.6. Slot 20 would land far below 39 and is held there.
    const Case cases[] = {
        {"alone, pointer to its right", -1, 700, -1, 616},
        {"alone, from the right", -1, 700, 1, 784},
        {"alone, no room on its side: mirrored", -1, 100, -1, 184},
        {"pack slot 0: left", 0, 700, 1, 616},
        {"pack slot 1: right", 1, 700, -1, 784},
        {"pack slot 2: left, one gap out", 2, 700, 1, 545.8},
        {"pack slot 3: right, one gap out", 3, 700, 1, 854.2},
        {"pack slot 6 too far left: mirrored", 6, 300, 1, 594.6},
        {"near the right edge slot 0: all on the left", 0, 1350, 1, 1266},
        {"near the right edge slot 2", 2, 1350, 1, 1125.6},
        {"near the left edge slot 1: all on the right", 1, 100, -1, 254.2},
        {"a long line ends at the walkable range", 20, 1350, 1, 39},
    };
    for (const Case& c : cases) {
        Cat& d = dog();
        d.heelSlot = c.heelSlot;
        EXPECT_NEAR(d.heelSpot(c.mouseX, c.side, c.heelSlot), c.spot, 1e-9) << c.what;
    }
}

TEST_F(DogCommands, ACalledDogHesitatesByItsMoodThenComesAndHeels) {
    pointerAt({900, 0});
    struct Case {
        const char* what;
        double affection, curiosity;
        AnimKind anim;
        // The last three draws set the sitting, the wagging and the heeling time. The first pause
        // is not drawn but follows from the mood. At curiosity 0.8 a draw for distraction comes
        // first: 0.4 is distracted, 0.5 is not. A distracted dog draws once more, and here a 1
        // adds 1.5 s to the 0.79 s pause, giving 2.29 s of sniffing.
        std::initializer_list<double> draws;
        std::string plan;
    };
    const Case cases[] = {
        {"devoted: sets off after 0.2 s",
         1,
         0.5,
         AnimKind::idle,
         {0, 0, 0},
         "[pose(idle, 0.2), walk(816, run: true), faceMouse, pose(idle, 0.5), pose(wag, 1.5), heel(20)]"},
        {"indifferent: about 1.13 s",
         0.05,
         0.5,
         AnimKind::idle,
         {1, 1, 1},
         "[pose(idle, 1.13), walk(816, run: true), faceMouse, pose(idle, 0.9), pose(wag, 3), heel(30)]"},
        {"curious and distracted: sniffs",
         0.5,
         0.8,
         AnimKind::idle,
         {0.4, 1, 0, 0, 0},
         "[sniff(2.29), walk(816, run: true), faceMouse, pose(idle, 0.5), pose(wag, 1.5), heel(20)]"},
        {"curious, not distracted",
         0.5,
         0.8,
         AnimKind::idle,
         {0.5, 0, 0, 0},
         "[pose(idle, 0.79), walk(816, run: true), faceMouse, pose(idle, 0.5), pose(wag, 1.5), heel(20)]"},
        {"lying: yawns first",
         1,
         0.5,
         AnimKind::loaf,
         {0, 0, 0},
         "[once(yawn), pose(idle, 0.2), walk(816, run: true), faceMouse, pose(idle, 0.5), pose(wag, 1.5), "
         "heel(20)]"},
    };
    for (const Case& c : cases) {
        Cat& d = dog({500, 0}, c.affection, c.curiosity);
        d.anim = c.anim;
        random.script(c.draws);
        d.comeHere(-1);
        EXPECT_EQ(shown(d.plan), c.plan) << c.what;
        EXPECT_TRUE(d.comingToYou) << c.what;
        EXPECT_EQ(d.heelSlot, -1) << c.what;
        EXPECT_EQ(roster.notes.back(), "Rex comes (slot -1)") << c.what;
        EXPECT_TRUE(random.values.empty()) << c.what;
    }
}

TEST_F(DogCommands, APackOfThreeTakesAlternatingSpots) {
    pointerAt({700, 0});
    random.lenient = true;
    std::vector<double> spots;
    for (int slot = 0; slot < 3; ++slot) {
        // The dogs start at 200, 600 and 1000, so the expected spots show that the slot, not the
        // nearest side, decides where a dog of a pack goes.
        Cat& d = dog({200.0 + 400 * slot, 0});
        d.comeHere(slot);
        for (const Step& s : d.plan)
            if (auto* w = std::get_if<step::Walk>(&s))
                spots.push_back(w->x);
    }
    EXPECT_EQ(spots, (std::vector<double>{616, 784, 545.8}));
}

TEST_F(DogCommands, OnlyAFreeDogComes) {
    struct Case {
        const char* what;
        std::function<void(Cat&)> set;
    };
    const Case cases[] = {
        {"held", [](Cat& d) { d.support = Support::held(); }},
        {"waiting at the flap", [](Cat& d) { d.flapWaitSince = 1.0; }},
        {"outside", [](Cat& d) { d.isOutside = true; }},
        {"leaving", [](Cat& d) { d.leavingSince = 1.0; }},
    };
    for (const Case& c : cases) {
        Cat& d = dog();
        c.set(d);
        d.comeHere(0);
        EXPECT_FALSE(d.comingToYou) << c.what;
    }
    Cat& cat = pet(Support::floor(), {500, 0});
    cat.comeFromMenu();
    EXPECT_FALSE(cat.comingToYou);
    // Holds for the whole test: neither the four dogs nor the cat may have announced that they
    // come.
    EXPECT_TRUE(roster.notes.empty());
}

TEST_F(DogCommands, AHeelingDogFollowsSitsAndLiesDownWhenThePointerRests) {
    pointerAt({700, 0});
    Cat& d = dog({616, 0});
    d.heelSlot = -1;
    d.comingToYou = true;
    d.plan = {step::Heel{25}};
    d.runPlan(dt);
    ASSERT_TRUE(step::is<step::Heel>(d.current));
    // The flag covers only the way to the pointer and is cleared once the heel step begins.
    EXPECT_FALSE(d.comingToYou);
    auto frames = [&](double seconds) {
        // The small slack keeps rounding in the summed time from adding a frame, so 0.2 s is six
        // frames and frames(dt) exactly one.
        for (double t = 0; t < seconds - 1e-9; t += dt)
            d.runPlan(dt);
    };
    frames(4.9);
    EXPECT_EQ(d.anim, AnimKind::idle);
    EXPECT_TRUE(d.facingRight);
    frames(0.2);
    EXPECT_EQ(d.anim, AnimKind::loaf) << "the pointer rested more than 5 s";

    pointerAt({730, 0}); // the spot 30 away: stays lying
    frames(0.5);
    EXPECT_EQ(d.anim, AnimKind::loaf);
    EXPECT_EQ(d.pos.x, 616);
    pointerAt({710, 0}); // 10 away: up, sitting
    frames(dt);
    EXPECT_EQ(d.anim, AnimKind::idle);
    EXPECT_EQ(d.pos.x, 616);

    // The spot is now 900 - 84 = 816. One frame at 120 points a second moves the dog 4 points, to
    // 620.
    pointerAt({900, 0}); // 200 away: walks at 120 points a second
    frames(dt);
    EXPECT_EQ(d.anim, AnimKind::walk);
    EXPECT_NEAR(d.pos.x, 616 + 120 * dt, 1e-9);
    pointerAt({1300, 0}); // farther than three body lengths: runs
    frames(dt);
    EXPECT_EQ(d.anim, AnimKind::run);
    frames(5);
    EXPECT_LT(std::fabs(d.pos.x - 1216), 18) << "stops once close to its spot";
    EXPECT_EQ(d.anim, AnimKind::idle);

    // The step ends at its time limit.
    random.lenient = true;
    // Longer than the whole limit of the step, so it must have run out whatever time was used
    // before.
    frames(25);
    EXPECT_FALSE(step::is<step::Heel>(d.current));
}

TEST_F(DogCommands, ACalledDogStopsFetchingAndDropsTheBallWhenItStartsToHeel) {
    pointerAt({900, 0});
    items.toys[ToyKind::ball] = PetItems::Toy{};
    // The dog carries the ball when it is called. Fetching ends at once, noted with the clock at
    // 100, but the ball stays with the dog until the heel step starts.
    Cat& d = dog();
    d.fetchPhase = Cat::FetchPhase::carry;
    items.toys[ToyKind::ball].heldBy = d.id;
    random.lenient = true;
    d.comeHere(-1);
    EXPECT_FALSE(d.fetchPhase);
    EXPECT_EQ(d.fetchLast, 100);
    EXPECT_EQ(items.toys[ToyKind::ball].heldBy, d.id) << "kept in the mouth on the way";
    // Skips the hesitation and the run by putting the heel step in directly. The clock moves to
    // 103 so that the time of bringing the ball differs from the end of fetching.
    d.current.reset();
    d.plan = {step::Heel{20}};
    d.clock = 103;
    d.runPlan(dt);
    EXPECT_FALSE(items.toys[ToyKind::ball].heldBy);
    ASSERT_FALSE(items.droppedBalls.empty());
    EXPECT_EQ(items.droppedBalls.back().second, (Vec{60, 80}));
    EXPECT_NEAR(d.broughtBallAt, 103, 0.1);
}

TEST_F(DogCommands, HeelingEndsWhenThePointerGoesToAnotherScreen) {
    screens.list.push_back(screenAt({1440, 0, 1000, 900}));
    // The added screen lies to the right of the first and takes in the later pointer position; the
    // world has to be refreshed to know of it.
    world->refresh();
    pointerAt({700, 0});
    Cat& d = dog({616, 0});
    d.heelSlot = -1;
    // The pose behind the heel step gives the dog something to go on with, so it needs no new plan
    // when heeling breaks off well before its 25 s.
    d.plan = {step::Heel{25}, step::Pose{AnimKind::idle, 7}};
    d.runPlan(dt);
    d.runPlan(dt);
    ASSERT_TRUE(step::is<step::Heel>(d.current));
    pointerAt({1800, 300});
    d.runPlan(dt);
    EXPECT_FALSE(step::is<step::Heel>(d.current));
}

TEST_F(DogCommands, AnyPetComesToAPlaceAndMeows) {
    show({win(12, {300, 0, 400, 200})});
    Cat& cat = pet(Support::floor(), {900, 0});
    // The first draw shifts the goal: 0.5 hits 400 exactly, 0 stops 70 short at 330. The second
    // picks the way it faces, the third the final pose between 2 and 4 s.
    random.script({0.5, 0.2, 0});
    cat.comeTo(400);
    EXPECT_EQ(shown(cat.plan), "[walk(400, run: true), face(right: true), once(meow), pose(idle, 2)]");

    Cat& behind = pet(Support::floor(), {900, 0});
    // A pet behind a window has to come to the front before it walks, or it would arrive hidden.
    behind.zMode = ZMode::behind(12);
    random.script({0, 0.7, 1});
    behind.comeTo(400);
    EXPECT_EQ(shown(behind.plan),
              "[z(front), walk(330, run: true), face(right: false), once(meow), pose(idle, 4)]");

    // From a window top it jumps down first.
    Cat& up = pet(Support::platform(12), {500, 200});
    random.lenient = true;
    up.comeTo(1000);
    ASSERT_FALSE(up.plan.empty());
    EXPECT_TRUE(std::ranges::any_of(up.plan, [](const Step& s) { return step::is<step::Jump>(s); }))
        << shown(up.plan);
}

} // namespace
} // namespace px::test
