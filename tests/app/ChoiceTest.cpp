/*
 * Checks how a pet picks its next plan in decide(): urgent matters are tried first in a fixed
 * order, and if none applies a weighted option is drawn by roulette. Most tests are tables whose
 * rows set up items, monitors, settings and a pet, call decide() or options(), and compare the
 * plan's text or the weights. These fixtures live on between the rows of one test, so the loops
 * reset what an earlier row may have changed. Random numbers are either scripted, in which case
 * their order has to match the order in which the code draws them, or lenient, in which case no
 * script is needed. The notes in the roster tell a drawn plan from an urgent one.
 */
#include "PlanFixture.h"

#include <cmath>
#include <functional>
#include <map>

namespace px::test {
namespace {

struct Choice : PlanFixture {
    // A cat on the floor in the middle of the screen with nothing urgent to do.
    Cat& cat() {
        Cat& c = pet(Support::floor(), {700, 0});
        return c;
    }

    // Every weighted option with its weight, in order ("beg" may come twice).
    std::vector<std::pair<std::string, double>> weights(Cat& c) {
        // Listing the options takes random draws of its own, such as those for the nap, so lenient
        // mode lets it run without a script. The old mode is put back afterwards so that a test
        // relying on scripted draws stays strict.
        bool was = random.lenient;
        random.lenient = true;
        std::vector<std::pair<std::string, double>> out;
        for (auto& o : c.options())
            out.emplace_back(std::string(o.name), o.weight);
        random.lenient = was;
        return out;
    }
    // Sums weights that share a name, so hunger and thirst begging at 7.5 and 6 show up as one
    // "beg" of 13.5.
    std::map<std::string, double> byName(Cat& c) {
        std::map<std::string, double> out;
        for (auto& [n, w] : weights(c))
            out[n] += w;
        return out;
    }
    // The draw that lands in the middle of the named option.
    double drawFor(Cat& c, const std::string& name) {
        // The -1 marks "not found yet". It also makes the check below fail when the name is never
        // met.
        double total = 0, at = -1;
        for (auto& [n, w] : weights(c)) {
            // Only the first option of that name counts; without the second condition a later
            // "beg" would overwrite the position.
            if (n == name && at < 0)
                at = total + w / 2;
            total += w;
        }
        EXPECT_GE(at, 0) << name << " is not offered";
        // The roulette takes a draw as a share of the total weight. With weights 1, 2, 3 the
        // second option has its middle at 1 + 2 / 2 = 2, so the draw is 2 / 6, well away from both
        // edges at 1/6 and 1/2.
        return at / total;
    }
    // Window 1 on the floor with the toys on its top, window 2 higher up and active, a sun spot,
    // and hunger and thirst simulated: every option can be offered to a cat on window 1.
    void everythingAround() {
        // Window 1 spans x from 600 to 1000 and its top is at height 300, which is why the toys
        // below all sit at y 300 with x inside that span.
        show({win(1, {600, 0, 400, 300}), win(2, {100, 400, 300, 300})});
        world->activeWindowID = 2;
        settings.update([](SettingsValues& s) {
            s.hunger = true;
            s.fountain = true;
        });
        items.sun = 820;
        items.toys[ToyKind::box] = {{{900, 300}, Support::platform(1)}};
        items.toys[ToyKind::yarn] = {{{850, 300}, Support::platform(1)}};
        items.toys[ToyKind::cup] = {{{650, 300}, Support::platform(1)}};
    }
    // A drawn plan is logged as "name place does steps", while urgent plans leave no such note.
    // Clear the notes before the decision in question, or an older draw will be found.
    bool decidedByDraw() const {
        for (auto& n : roster.notes)
            if (n.find(" does ") != std::string::npos)
                return true;
        return false;
    }
};

// Several rows set two triggers at once, the expected one and one that ranks below it, so that
// swapping two checks in decide() makes a row fail. Other rows sit on either side of a limit.
TEST_F(Choice, UrgentThingsComeFirstInTheirOrder) {
    show({win(1, {600, 0, 400, 300})});
    // The expected text is compared as a prefix, so a row can stop before the parts that vary.
    // Besides "draw", the word "hang" is special: it is replaced by the hang plan of a second pet.
    struct Case {
        const char* what;
        Support support;
        std::function<void(Cat&)> setup;
        // the start of the plan; "draw" for a plan drawn by weight
        std::string starts;
    };
    auto laser = [this](bool on) { items.laser = on; };
    const Case cases[] = {
        {"hanging, whatever else is going on", Support::hang(1),
         [&](Cat& c) {
             c.scaredFrom = 100;
             laser(true);
         },
         "hang"},
        {"on a side, even when scared", Support::wall(1, WallSide::left), [](Cat& c) { c.scaredFrom = 100; },
         "[pose(idle, 1)]"},
        {"in the air", Support::air(), [](Cat&) {}, "[pose(idle, 1)]"},
        {"held", Support::held(), [](Cat& c) { c.fleeing = true; }, "[pose(idle, 1)]"},
        {"scared while the laser is on", Support::floor(),
         [&](Cat& c) {
             c.scaredFrom = 100;
             laser(true);
         },
         "[walk("},
        {"fled from the hand", Support::floor(),
         [](Cat& c) {
             // Both flags are set because fleeing has to win: a pet that was merely put down would
             // stand and look around instead of walking off.
             c.fleeing = true;
             c.justDropped = true;
         },
         "[walk("},
        {"put down", Support::floor(), [](Cat& c) { c.justDropped = true; }, "[pose(lookAround, 3.25)]"},
        {"the laser is on", Support::floor(),
         [&](Cat&) {
             laser(true);
             items.treats = {1};
         },
         "[chaseLaser]"},
        {"the laser is on but bores it", Support::floor(),
         [&](Cat& c) {
             // Boredom takes only the laser out of the running, so the decision falls through to
             // the treat and not straight to the draw.
             laser(true);
             c.ignoresLaser = true;
             items.treats = {1};
         },
         "[seekTreat]"},
        {"treats after nine searches in vain", Support::floor(),
         [&](Cat& c) {
             items.treats = {1};
             c.seekAttempts = 9;
         },
         "[seekTreat]"},
        {"treats after ten", Support::floor(),
         [&](Cat& c) {
             // Ten is the first count that gives up; the row above shows nine still searching.
             items.treats = {1};
             c.seekAttempts = 10;
         },
         "draw"},
        {"only treats it skips", Support::floor(),
         [&](Cat& c) {
             // The one treat lying about is also on the pet's skip list, which leaves nothing to
             // seek.
             items.treats = {1};
             c.skipTreats = {1};
         },
         "draw"},
        {"a morning with treats about", Support::floor(),
         [&](Cat&) {
             items.treats = {1};
             monitors.hourNow = 7;
         },
         "[seekTreat]"},
        {"a morning", Support::floor(), [&](Cat&) { monitors.hourNow = 7; },
         "[once(stretch), once(yawn), seekProp(bowl)]"},
        {"a morning on a window top", Support::platform(1), [&](Cat&) { monitors.hourNow = 10.99; },
         "[once(stretch), once(yawn), seekProp(bowl)]"},
        {"a morning without hunger", Support::floor(),
         [&](Cat&) {
             monitors.hourNow = 7;
             settings.set(&SettingsValues::hunger, false);
         },
         "draw"},
        {"three in the morning", Support::floor(),
         [&](Cat& c) {
             // A bladder of 0.9 is above the 0.8 that sends a pet to the litter box, so this row
             // shows that the night run comes first.
             monitors.hourNow = 3;
             c.bladder = 0.9;
         },
         "[once(arch), pose(crouch"},
        {"a full bladder", Support::floor(), [](Cat& c) { c.bladder = 0.8; }, "[seekProp(litter)]"},
        {"a full bladder, the box snubbed", Support::floor(),
         [](Cat& c) {
             c.bladder = 0.8;
             // One second past the pet's own clock keeps the snub in force at the moment of the
             // decision.
             c.litterSnubUntil = c.clock + 1;
         },
         "draw"},
        {"a full bladder after eight vain trips", Support::floor(),
         [](Cat& c) {
             c.bladder = 0.8;
             c.propAttempts = 8;
         },
         "draw"},
        {"a full bladder without the setting", Support::floor(),
         [&](Cat& c) {
             c.bladder = 0.8;
             settings.set(&SettingsValues::litterBox, false);
         },
         "draw"},
    };
    for (const Case& k : cases) {
        // Fresh items switch the laser off and remove the treats of the previous row. The bowl and
        // litter box are then put back for every row, so rows that expect a draw have to be kept
        // away from them by something else.
        items = TestItems{};
        items.props[PropKind::bowl] = {{900, 0}, Support::floor()};
        items.props[PropKind::litter] = {{200, 0}, Support::floor()};
        // Noon lies outside both the morning window and the small hours, so neither habit fires
        // unless a row changes the hour.
        monitors.hourNow = 12;
        monitors.day = "2026-3-7";
        settings.set(&SettingsValues::hunger, true);
        settings.set(&SettingsValues::litterBox, true);
        roster.notes.clear();
        // The point has to suit the support: 300 is the height of the window's top, and a hanging
        // pet is placed 50 below it. All other supports share the floor point.
        Point at = k.support.kind == Support::Kind::platform ? Point{800, 300}
                   : k.support.kind == Support::Kind::hang   ? Point{800, 250}
                                                             : Point{700, 0};
        Cat& c = pet(k.support, at);
        // Runs after the defaults and after the pet exists, because rows override the hour and the
        // settings and write to the pet itself.
        k.setup(c);
        random.lenient = true; // every chance of 0.5 or more comes true
        std::string expected = k.starts;
        if (expected == "hang") {
            // The twin hangs in the same place but gets no setup, so equal plans also show that
            // the scare and the laser made no difference. Lenient draws let both plans be built
            // without a script.
            Cat& twin = pet(k.support, at);
            expected = step::toString(twin.hangPlan());
        }
        std::string got = shown(c.decide());
        if (expected == "draw")
            EXPECT_TRUE(decidedByDraw()) << k.what << ": " << got;
        else
            EXPECT_EQ(got.substr(0, expected.size()), expected) << k.what << ": " << got;
        // Only floor rows are held to this; rows on a wall or in the hand set the same flags but
        // are not checked for them.
        if (k.support.kind == Support::Kind::floor) { // what set off a plan is used up
            EXPECT_FALSE(c.scaredFrom || c.fleeing || c.justDropped) << k.what;
        }
    }
}

TEST_F(Choice, ADogNeverUsesTheLitterBoxAndChecksItsOwnBowl) {
    items.props[PropKind::litter] = {{200, 0}, Support::floor()};
    items.props[PropKind::dogBowl] = {{900, 0}, Support::floor()};
    settings.set(&SettingsValues::hunger, true);
    random.lenient = true;
    Cat& dog = pet(Support::floor(), {700, 0}, true);
    // Above the 0.8 at which a cat would leave for the litter box, which is present here, so only
    // being a dog keeps the plan away from it.
    dog.bladder = 1;
    EXPECT_EQ(shown(dog.decide()).find("litter"), std::string::npos);
    monitors.hourNow = 6;
    monitors.day = "d";
    EXPECT_EQ(shown(dog.decide()), "[once(stretch), once(yawn), seekProp(dogBowl)]");
}

// The morning check is spent by the first decision of the morning, bowl or no bowl; the crazies'
// day is stamped only for a pet that is neither tired nor kept quiet by a call.
TEST_F(Choice, MorningAndNightHabitsComeOncePerDay) {
    settings.set(&SettingsValues::hunger, true);
    Cat& c = cat();
    random.lenient = true;
    // Each call is a real decision and can use up the day's check, so the number and order of
    // these calls matter.
    auto morning = [&] { return shown(c.decide()).starts_with("[once(stretch), once(yawn), seekProp"); };

    monitors.day = "2026-3-7";
    // The morning runs from 5.5 up to but not including 11. Just before it nothing is stamped, so
    // the day's check is still available.
    monitors.hourNow = 5.49;
    EXPECT_FALSE(morning());
    EXPECT_EQ(c.morningDone, "");
    monitors.hourNow = 5.5; // no bowl yet: the check is spent all the same
    EXPECT_FALSE(morning());
    EXPECT_EQ(c.morningDone, "2026-3-7");
    // The bowl is there now, but the day has already been stamped, so the pet does not go.
    items.props[PropKind::bowl] = {{900, 0}, Support::floor()};
    EXPECT_FALSE(morning());
    monitors.day = "2026-3-8";
    // At 11 the window is closed and the new day stays unstamped, which is why 10.9 can still
    // spend it below.
    monitors.hourNow = 11;
    EXPECT_FALSE(morning());
    monitors.hourNow = 10.9;
    random.script({0.8}); // the 0.8 chance fails: spent without a visit
    EXPECT_FALSE(morning());
    EXPECT_EQ(c.morningDone, "2026-3-8");
    monitors.day = "2026-3-9";
    EXPECT_TRUE(morning());
    EXPECT_FALSE(morning());

    auto crazies = [&] { return shown(c.decide()).starts_with("[once(arch)"); };
    monitors.hourNow = 2.5;
    // The limit for being tired lies between this value and the 0.3 used next. Because no stamp is
    // set, the same day can still be used once the pet has rested.
    c.energy = 0.25; // tired: no crazies and no stamp
    EXPECT_FALSE(crazies());
    EXPECT_EQ(c.crazyDone, "");
    c.energy = 0.3;
    monitors.call = true; // kept quiet by a call
    EXPECT_FALSE(crazies());
    EXPECT_EQ(c.crazyDone, "");
    // The call is still on; switching off the setting is what lets the habit go ahead.
    settings.set(&SettingsValues::quietInCalls, false); // a call counts only with the setting
    random.script({0.6});                               // the 0.6 chance fails
    EXPECT_FALSE(crazies());
    EXPECT_EQ(c.crazyDone, "2026-3-9");
    EXPECT_FALSE(crazies());
    monitors.day = "2026-3-10";
    monitors.hourNow = 3.99;
    // With the old notes gone, the last note has to come from the next decision.
    roster.notes.clear();
    EXPECT_TRUE(crazies());
    EXPECT_EQ(roster.notes.back(), "Mia 3am crazies");
    monitors.day = "2026-3-11";
    // The day is new and unstamped, so only the hour can refuse: 3.99 is still in the window and 4
    // is not.
    monitors.hourNow = 4;
    EXPECT_FALSE(crazies());
}

TEST_F(Choice, TheRouletteWalksTheWeightsInOrder) {
    int built = 0;
    // Builds options whose plan names their own index, so the text shows which one was picked. The
    // flags say which options have a plan; leaving them out gives every option one.
    auto options = [&](std::vector<double> ws, std::vector<bool> plans = {}) {
        std::vector<Cat::Option> out;
        for (std::size_t i = 0; i < ws.size(); ++i) {
            bool has = plans.empty() || plans[i];
            // The index is captured by value because the loop variable changes, whereas the
            // counter is captured by reference so that all builders add to the same number.
            out.push_back({"o", ws[i], [&built, has, i]() -> std::optional<Plan> {
                               ++built;
                               // Odd indices return no plan and even ones an empty plan, so both
                               // ways of having nothing to do are covered.
                               if (!has)
                                   return i % 2 ? std::nullopt : std::optional<Plan>(Plan{});
                               return Plan{step::Sniff{double(i)}};
                           }});
        }
        return out;
    };
    auto pickOf = [&](std::vector<Cat::Option> o) { return shown(Cat::pick(o, random)); };
    struct Case {
        double draw;
        std::string plan;
    };
    // weights 1, 2, 3: the first takes [0, 1/6), the second [1/6, 1/2), the last the rest
    for (Case c : {Case{0, "[sniff(0)]"}, Case{0.1666, "[sniff(0)]"}, Case{1.0 / 6, "[sniff(1)]"},
                   Case{0.4999, "[sniff(1)]"}, Case{0.5, "[sniff(2)]"}, Case{1, "[sniff(2)]"}}) {
        // A draw right on a boundary belongs to the next option: 1/6 of the total 6 is 1, where
        // the second begins. A draw of 1 lies at the very end and still has to give the last
        // option.
        random.script({c.draw});
        EXPECT_EQ(pickOf(options({1, 2, 3})), c.plan) << c.draw;
    }
    // without a plan (none or empty) an option is dropped and the draw repeated among the rest
    built = 0;
    // The first 0 takes option 0, which has an empty plan, the second takes option 1, which has
    // none, and 0.99 falls on option 2, the only one left. Three builders run, one for each draw.
    random.script({0, 0, 0.99});
    EXPECT_EQ(pickOf(options({1, 1, 1}, {false, false, true})), "[sniff(2)]");
    EXPECT_EQ(built, 3);
    // Two draws are enough: once both options are dropped the list is empty and no third number is
    // taken.
    random.script({0, 0});
    EXPECT_EQ(pickOf(options({1, 1}, {false, false})), "none");
    // nothing to draw from: no draw at all
    EXPECT_EQ(pickOf(options({})), "none");
    EXPECT_EQ(pickOf(options({0, 0})), "none");
    // Six single picks, three draws for the first list with gaps and two for the second make 11.
    // The empty and zero-weight lists add nothing.
    EXPECT_EQ(random.draws, 11);
}

TEST_F(Choice, TheDrawnPlanIsLoggedWithEachStepCut) {
    show({win(1, {600, 0, 400, 300})});
    struct Case {
        Support support;
        Point at;
        const char* option;
        std::vector<double> after; // the draws of the option's own plan
        std::string line;
    };
    // The log says "low" for the floor and "high" for a window top. Steps are joined by commas,
    // and a long one loses its tail, as in "5.)".
    const Case cases[] = {
        {Support::floor(), {700, 0}, "look around", {0.5}, "Mia low does pose(lookAround, 5.)"},
        {Support::platform(1),
         {800, 300},
         "groom a leg",
         {0, 1},
         "Mia high does pose(groomLeg, 3),pose(groom, 3)"},
        {Support::floor(), {700, 0}, "arch", {}, "Mia low does once(stretch),once(arch)"},
    };
    for (const Case& k : cases) {
        roster.notes.clear();
        Cat& c = pet(k.support, k.at);
        // Has to come before the scripting, since listing the options here would otherwise use up
        // numbers meant for the decision.
        double draw = drawFor(c, k.option);
        // The script follows the order inside decide(): the nap's numbers while the options are
        // listed, then the roulette, then whatever the chosen option's plan needs. The nap's two
        // are drawn even though another option wins.
        random.script({0.9, 0.5}); // the nap: no kneading, how long it sleeps
        random.script({draw});
        random.values.insert(random.values.end(), k.after.begin(), k.after.end());
        c.decide();
        ASSERT_FALSE(roster.notes.empty());
        EXPECT_EQ(roster.notes.back(), k.line);
        // A number left over would mean that the decision drew fewer than expected and that the
        // script no longer matches the code.
        EXPECT_TRUE(random.values.empty());
    }
}

// The rest options weigh three times during a call and everything that disturbs vanishes; the
// night, Low Power Mode and the battery make pets sleep more and roam less.
TEST_F(Choice, CallsNightsAndPowerScaleTheirOptions) {
    everythingAround();
    // Makes a new pet in the same state each time, so that two weight lists differ only by the
    // monitors and settings.
    auto rich = [&] {
        Cat& c = pet(Support::platform(1), {800, 300});
        c.zMode = ZMode::on(1);
        c.timeOnSupport = 0;
        c.hunger = 0.8;
        c.thirst = 0.8;
        // A plain return would copy the pet, because the lambda's deduced return type drops the
        // reference; the wrapper keeps it.
        return std::ref(c);
    };
    Cat& base = rich();
    // Taken while the monitors are still untouched. The names are then checked for presence
    // because the loop below walks this map: a name missing here would never have its factor
    // tested.
    auto before = byName(base);
    for (const char* name :
         {"nap",   "loaf", "sit",    "walk", "zoomies", "jump down", "come out", "climb", "hop",
          "slide", "hang", "tour",   "hide", "chase",   "sun",       "window",   "visit", "box",
          "yarn",  "cup",  "cuddle", "play", "tease",   "fight",     "beg"})
        EXPECT_TRUE(before.count(name)) << name;

    struct Case {
        const char* what;
        std::function<void()> setup;
        std::map<std::string, double> factors; // others stay as they are; 0: gone
    };
    const Case cases[] = {
        {"a call",
         [&] { monitors.call = true; },
         {{"nap", 3},
          {"loaf", 3},
          {"sun", 3},
          {"box", 3},
          {"zoomies", 0},
          {"come out", 0},
          {"hop", 0},
          {"hang", 0},
          {"tour", 0},
          {"chase", 0},
          {"window", 0},
          {"visit", 0},
          {"yarn", 0},
          {"cup", 0},
          {"play", 0},
          {"tease", 0},
          {"fight", 0},
          {"beg", 0}}},
        {"a call without the setting",
         [&] {
             monitors.call = true;
             settings.set(&SettingsValues::quietInCalls, false);
         },
         {}},
        {"half past eleven at night",
         [&] { monitors.hourNow = 23.5; },
         {{"nap", 2.2},
          {"walk", 1 / 2.2},
          {"zoomies", 1 / 2.2},
          {"hang", 1 / 2.2},
          {"tour", 1 / 2.2},
          {"sun", 0.4}}},
        {"the afternoon",
         [&] { monitors.hourNow = 14; },
         {{"nap", 1.3}, {"walk", 1 / 1.3}, {"zoomies", 1 / 1.3}, {"hang", 1 / 1.3}, {"tour", 1 / 1.3}}},
        {"night without night sleep",
         [&] {
             // One at night would otherwise favour sleep, so the empty map asks for every weight,
             // the sun's included, to stay as it was.
             monitors.hourNow = 1;
             settings.set(&SettingsValues::nightSleep, false);
         },
         {}},
        {"Low Power Mode",
         [&] { monitors.lowPowerMode = true; },
         {{"nap", 2.2}, {"walk", 1 / 2.2}, {"zoomies", 1 / 2.2}, {"hang", 1 / 2.2}, {"tour", 1 / 2.2}}},
        {"on battery",
         [&] { monitors.battery = true; },
         {{"nap", 1.4}, {"walk", 1 / 1.4}, {"zoomies", 1 / 1.4}, {"hang", 1 / 1.4}, {"tour", 1 / 1.4}}},
        {"on battery without saving it",
         [&] {
             monitors.battery = true;
             settings.set(&SettingsValues::saveBattery, false);
         },
         {}},
    };
    for (const Case& k : cases) {
        monitors = FakeMonitors{};
        // Settings outlive a row, so the ones that rows switch off are turned on again before the
        // next setup.
        settings.update([](SettingsValues& s) { s.quietInCalls = s.nightSleep = s.saveBattery = true; });
        k.setup();
        auto after = byName(rich());
        for (auto& [name, w] : before) {
            // A name not listed has factor 1 and must keep its weight. If such an option vanished,
            // the map lookup would give 0 and the comparison would fail.
            double f = k.factors.count(name) ? k.factors.at(name) : 1;
            if (f == 0)
                EXPECT_FALSE(after.count(name)) << k.what << ": " << name;
            else
                EXPECT_NEAR(after[name], w * f, 1e-9) << k.what << ": " << name;
        }
    }
}

TEST_F(Choice, ForcingAnActivityMultipliesItsWeightBySixty) {
    everythingAround();
    // Sets the forced word and lists the weights of a new pet in an otherwise equal state, so any
    // difference comes from the word alone.
    auto weightsWith = [&](const char* word) {
        context.environment.force = word;
        Cat& c = pet(Support::platform(1), {800, 300});
        c.hunger = c.thirst = 0.8;
        return weights(c);
    };
    auto plain = weightsWith("");
    struct Case {
        const char* word;
        std::set<std::string> forced;
    };
    // A word can lift several options, as "slide" does with climb and jump, or one of another
    // name, as "social" does with cuddle. The last three rows lift nothing: "nap" is an option but
    // not a forcing word, and case and spaces have to match exactly.
    const Case cases[] = {
        {"slide", {"climb", "jump", "slide"}},
        {"climb", {"climb"}},
        {"jump", {"jump"}},
        {"hop", {"hop"}},
        {"hang", {"hang"}},
        {"tour", {"tour"}},
        {"hide", {"hide"}},
        {"chase", {"chase"}},
        {"sun", {"sun"}},
        {"window", {"window"}},
        {"box", {"box"}},
        {"yarn", {"yarn"}},
        {"cup", {"cup"}},
        {"social", {"cuddle"}},
        {"play", {"play"}},
        {"tease", {"tease"}},
        {"fight", {"fight"}},
        {"beg", {"beg"}},
        {"nap", {}},
        {"Slide", {}},
        {"slide ", {}},
    };
    for (const Case& k : cases) {
        auto forced = weightsWith(k.word);
        // The lists are compared by position, so a different length has to stop the test before
        // the loop reads past the end. Going by position also keeps two "beg" rows apart.
        ASSERT_EQ(forced.size(), plain.size()) << k.word;
        for (std::size_t i = 0; i < plain.size(); ++i)
            EXPECT_NEAR(forced[i].second, plain[i].second * (k.forced.count(plain[i].first) ? 60 : 1), 1e-9)
                << k.word << ": " << plain[i].first;
    }
}

// Which eat, drink and beg rows a pet is offered: the rows of one need exclude each other.
TEST_F(Choice, FoodAndWaterOptionsFollowTheNeedsAndTheItems) {
    settings.update([](SettingsValues& s) {
        s.hunger = true;
        s.fountain = true;
    });
    struct Case {
        const char* what;
        double hunger, thirst;
        bool bowl, fountain;
        double level;
        bool runs;
        std::map<std::string, double> food; // eat, nibble, drink, sip, beg
    };
    // Rows sit close to the limits: 0.31 nibbles but 0.3 does not, and an empty bowl is ignored at
    // 0.69 yet tried at 0.7. Begging grows with hunger, from 5 at 0.7 to 7.5 at 0.8 and 10 at 0.9,
    // and a level of 0.001 still counts as empty.
    const Case cases[] = {
        {"hungry at a full bowl", 0.55, 0, true, false, 0.5, false, {{"eat", 14}}},
        {"hungry at an empty bowl", 0.69, 0, true, false, 0.001, false, {}},
        {"very hungry at an empty bowl", 0.7, 0, true, false, 0, false, {{"eat", 4}, {"beg", 5}}},
        {"very hungry, no bowl", 0.9, 0, false, false, 0, false, {{"beg", 10}}},
        {"peckish", 0.31, 0, true, false, 0.5, false, {{"nibble", 0.6}}},
        {"not hungry", 0.3, 0, true, false, 0.5, false, {}},
        {"thirsty at a running fountain", 0, 0.55, false, true, 0, true, {{"drink", 14}}},
        {"very thirsty, fountain off", 0, 0.7, false, true, 0, false, {{"drink", 4}, {"beg", 4}}},
        {"very thirsty, no fountain", 0, 0.8, false, false, 0, false, {{"beg", 6}}},
        {"a little thirsty", 0, 0.26, false, true, 0, true, {{"sip", 0.7}}},
        {"both", 0.8, 0.8, false, false, 0, false, {{"beg", 7.5 + 6}}},
    };
    for (const Case& k : cases) {
        items = TestItems{};
        if (k.bowl)
            items.props[PropKind::bowl] = {{900, 0}, Support::floor()};
        if (k.fountain)
            items.props[PropKind::fountain] = {{300, 0}, Support::floor()};
        items.levels[PropKind::bowl] = k.level;
        items.fountainRuns = k.runs;
        Cat& c = cat();
        c.hunger = k.hunger;
        c.thirst = k.thirst;
        std::map<std::string, double> food;
        for (auto& [name, w] : byName(c))
            if (name == "eat" || name == "nibble" || name == "drink" || name == "sip" || name == "beg")
                food[name] = w;
        // The size is compared before the lookups below, which would add missing names to the map.
        // Together they catch both an extra row and an absent one.
        EXPECT_EQ(food.size(), k.food.size()) << k.what;
        for (auto& [name, w] : k.food)
            EXPECT_NEAR(food[name], w, 1e-9) << k.what << ": " << name;
    }
    // a snubbed bowl or eight vain trips take the bowl off the list, not the begging
    Cat& c = cat();
    items.props[PropKind::bowl] = {{900, 0}, Support::floor()};
    // The bowl is still empty from the last table row, but at this hunger even an empty bowl is
    // offered, so only the snub can take "eat" away.
    c.hunger = 0.9;
    c.bowlSnubUntil = c.clock + 10;
    EXPECT_FALSE(byName(c).count("eat"));
    // The snub is lifted first so that the eight trips alone account for the missing option.
    c.bowlSnubUntil = 0;
    c.propAttempts = 8;
    EXPECT_FALSE(byName(c).count("eat"));
    EXPECT_TRUE(byName(c).count("beg"));
}

TEST_F(Choice, NightFactorByTheHour) {
    struct Case {
        double hour, factor;
    };
    for (Case c :
         {Case{0, 2.2}, Case{5.99, 2.2}, Case{6.99, 0.75}, Case{7, 1}, Case{12.5, 1}, Case{13, 1.3},
          Case{15.9, 1.3}, Case{16, 1}, Case{19.5, 0.75}, Case{20.99, 0.75}, Case{21, 1}, Case{23.5, 2.2},
          Case{-0.5, 2.2}, Case{-1, 1}, Case{24, 1}, Case{NAN, 1}, Case{INFINITY, 1}})
        EXPECT_EQ(Cat::nightFactor(c.hour), c.factor) << c.hour;
}

} // namespace
} // namespace px::test
