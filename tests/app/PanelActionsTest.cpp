/*
 * Drives the panel's actions through a recording household and logging callbacks, then compares
 * the recorded text, names and numbers with what each action should have caused. The recorder's
 * state is set by hand before an action and is not changed by the calls it receives, so a test
 * decides what the next action sees. Work that an action hands over for after the panel has closed
 * is kept in a list until the test runs it, which makes the order of closing and acting visible.
 * The last test turns to the panel's view of a pet and checks when it counts as being on the
 * active window.
 */
#include "PetFixture.h"

#include "app/menu/PanelActions.h"
#include "app/menu/PanelHousehold.h"
#include "app/menu/PanelPet.h"

#include <gtest/gtest.h>

namespace px::test {
namespace {

using Kind = MenuAction::Kind;

// Records what the actions asked of the household.
class RecordingHousehold final : public PanelHousehold {
  public:
    // The values up to the cup are answers for the getters below; the lists after them collect
    // what was asked.
    std::optional<bool> fountain;
    double dirt = 0;
    std::optional<double> litter;
    bool cup = false;
    std::vector<std::string> calls;
    std::vector<std::pair<std::string, double>> comeTos;
    std::vector<std::pair<std::string, int>> slots;

    std::optional<bool> fountainOn() const override { return fountain; }
    double fountainDirt() const override { return dirt; }
    std::optional<double> litterDirt() const override { return litter; }
    bool hasToy(ToyKind kind) const override { return kind == ToyKind::cup && cup; }

    // The mode is logged as its enum number, so reordering LaserMode changes the expected text:
    // automatic reads "laser 1".
    void setLaser(LaserMode mode) override { calls.push_back("laser " + std::to_string(int(mode))); }
    void sendAway(double minutes) override { calls.push_back("away " + std::to_string(int(minutes))); }
    void beginFeeding() override { calls.push_back("feed"); }
    void refill(PropKind bowl) override {
        calls.push_back("refill " + std::string(propKind::toString(bowl)));
    }
    void cleanFountain() override { calls.push_back("clean fountain"); }
    // The text is cut, not rounded: 0 becomes "0.000000" and then "0.0", while 0.29 would read
    // "0.2". Three characters suffice for values from 0 to below 10.
    void setFountainDirt(double d) override { calls.push_back("dirt " + std::to_string(d).substr(0, 3)); }
    void toggleFountain() override { calls.push_back("toggle fountain"); }
    void setLitterDirt(double d) override { calls.push_back("litter " + std::to_string(d).substr(0, 3)); }
    void placeCup() override { calls.push_back("place cup"); }
    void removeCup() override { calls.push_back("remove cup"); }
    void takePhoto() override { calls.push_back("photo"); }
    void comeTo(Cat& pet, double x) override { comeTos.emplace_back(pet.profile.name, x); }
    void comeHere(Cat& dog, int slot) override { slots.emplace_back(dog.profile.name, slot); }
};

struct PanelActionsTest : PetFixture {
    RecordingHousehold home;
    std::vector<std::string> log;
    // Closures passed to closeThen wait here until runDeferred, so a test can look between the
    // closing and the action itself.
    std::vector<std::function<void()>> deferred;
    std::vector<double> closeDelays;
    std::vector<std::string> saved;
    int refreshes = 0;

    // Declared last because members are built in order: the household reference and the callbacks
    // point at the members above, which must exist before and outlive it.
    PanelActions actions{
        {.settings = settings,
         .household = home,
         .pets = [this] { return roster.pets(); },
         .toggleVisibility = [this](const std::string& id) { log.push_back("toggle " + id); },
         .saveAffection = [this](const Cat& c) { saved.push_back(c.profile.name); },
         .playSound = [this](std::string_view name, double) { log.push_back("sound " + std::string(name)); },
         .pointerX = [] { return 500.0; },
         .openSettings = [this] { log.push_back("settings"); },
         .checkForUpdates = [this] { log.push_back("updates"); },
         .quit = [this] { log.push_back("quit"); }},
        {.closeThen =
             [this](std::function<void()> f) {
                 log.push_back("close");
                 deferred.push_back(std::move(f));
             },
         .closeAfter = [this](double s) { closeDelays.push_back(s); },
         .refreshIfOpen = [this] { ++refreshes; }}};

    void runDeferred() {
        // The list is emptied before the closures run, so one that defers more work adds to a
        // fresh list instead of disturbing this loop.
        for (auto& f : std::exchange(deferred, {}))
            f();
    }
};

TEST_F(PanelActionsTest, ActionsThatLeaveThePanelRunOnlyAfterItClosed) {
    for (MenuAction a :
         {MenuAction::laserMode(LaserMode::manual), MenuAction::of(Kind::feed), MenuAction::of(Kind::photo),
          MenuAction::of(Kind::settings), MenuAction::of(Kind::updates)}) {
        log.clear();
        home.calls.clear();
        actions.perform(a);
        EXPECT_EQ(log, std::vector<std::string>{"close"}) << int(a.kind);
        EXPECT_TRUE(home.calls.empty());
        runDeferred();
        // One entry is "close", the other the action's own: laser, feed and photo land in the
        // household's calls, settings and updates in the log. Hence the sum, whichever list it is.
        EXPECT_EQ(log.size() + home.calls.size(), 2u) << int(a.kind);
    }
    // The others act at once and refresh the open panel.
    refreshes = 0;
    // The laser mode decides: manual closes the panel first, as above, while automatic acts with
    // the panel open.
    actions.perform(MenuAction::laserMode(LaserMode::automatic));
    actions.perform(MenuAction::of(Kind::refillDogBowl));
    EXPECT_EQ(home.calls, (std::vector<std::string>{"laser 1", "refill dogBowl"}));
    EXPECT_EQ(refreshes, 2);
    EXPECT_TRUE(deferred.empty());
}

TEST_F(PanelActionsTest, AwayKeepsThePanelUpForAMomentAndPauseFlips) {
    actions.perform(MenuAction::awayFor(45));
    EXPECT_EQ(home.calls, std::vector<std::string>{"away 45"});
    // The pets are sent off at once; only the closing is delayed, by 1.2 s.
    EXPECT_EQ(closeDelays, std::vector<double>{1.2});
    actions.perform(MenuAction::of(Kind::togglePause));
    EXPECT_TRUE(settings->paused);
    actions.perform(MenuAction::toggleCat("nelo"));
    // The log is compared whole, so this also shows that neither going away nor pausing went
    // through closeThen.
    EXPECT_EQ(log, std::vector<std::string>{"toggle nelo"});
    actions.perform(MenuAction::of(Kind::quit));
    EXPECT_EQ(log.back(), "quit");
}

TEST_F(PanelActionsTest, FountainCleansSwitchesOffOrRewardsTheWaitingBeforeSwitchingOn) {
    struct Case {
        std::optional<bool> on;
        double dirt;
        std::vector<std::string> calls;
    };
    // Cleaning needs a running fountain with dirt of at least 0.3. At 0.29 it is switched off
    // instead, and one that is off is switched on even at 0.8; both reset the dirt before
    // toggling.
    for (const Case& c :
         {Case{true, 0.3, {"clean fountain"}}, Case{true, 0.29, {"dirt 0.0", "toggle fountain"}},
          Case{false, 0.8, {"dirt 0.0", "toggle fountain"}}}) {
        home.calls.clear();
        home.fountain = c.on;
        home.dirt = c.dirt;
        actions.perform(MenuAction::of(Kind::toggleFountain));
        EXPECT_EQ(home.calls, c.calls) << c.dirt;
    }
    EXPECT_TRUE(saved.empty());

    Cat& waiting = add("Mia");
    // Only the step a pet is in sets the two apart: both start at 0.5, and the one waiting at the
    // fountain gains 0.03 and is saved.
    waiting.current = step::WaitFountain{};
    waiting.affection = 0.5;
    Cat& other = add("Leo");
    other.affection = 0.5;
    home.fountain = false;
    actions.perform(MenuAction::of(Kind::toggleFountain));
    EXPECT_DOUBLE_EQ(waiting.affection, 0.53);
    EXPECT_DOUBLE_EQ(other.affection, 0.5);
    EXPECT_EQ(saved, std::vector<std::string>{"Mia"});
}

TEST_F(PanelActionsTest, LitterRewardsOnlyCatsInNeedOfADirtyBox) {
    Cat& cat = add("Mia");
    // Exactly at the limit for being in need; 0.79 below just misses it, and the dog is passed
    // over even with a full bladder.
    cat.bladder = 0.8;
    cat.affection = 0.5;
    Cat& relaxed = add("Leo");
    relaxed.bladder = 0.79;
    Cat& dog = add("Bello", true);
    dog.bladder = 1;
    dog.affection = 0.5;

    struct Case {
        double dirt;
        bool litterSetting;
        const char* sound;
        double affection;
    };
    // At 0.01 there is nothing worth cleaning and the other sound plays, though the dirt is still
    // set to 0. The reward of 0.01 needs both dirt of at least 0.25 and the litter box setting, so
    // only the last case gives 0.51.
    for (const Case& c : {Case{0.01, true, "sound Frog", 0.5}, Case{0.24, true, "sound Purr", 0.5},
                          Case{0.25, false, "sound Purr", 0.5}, Case{0.25, true, "sound Purr", 0.51}}) {
        log.clear();
        home.calls.clear();
        cat.affection = 0.5;
        home.litter = c.dirt;
        settings.set(&SettingsValues::litterBox, c.litterSetting);
        actions.perform(MenuAction::of(Kind::cleanLitter));
        EXPECT_EQ(home.calls, std::vector<std::string>{"litter 0.0"});
        EXPECT_EQ(log, std::vector<std::string>{c.sound}) << c.dirt;
        EXPECT_DOUBLE_EQ(cat.affection, c.affection) << c.dirt;
        EXPECT_DOUBLE_EQ(dog.affection, 0.5);
    }
    // The list is not cleared between cases, so a single name means that the first three saved
    // nobody.
    EXPECT_EQ(saved, std::vector<std::string>{"Mia"});
}

TEST_F(PanelActionsTest, CallsSkipPetsOutsideOrLeavingAndDogsComeByDistance) {
    Cat& near = add("Near", true);
    // The pointer is at 500, so this dog is 20 away and the next one 400; slots are given from the
    // nearest outwards.
    near.pos.x = 520;
    Cat& far = add("Far", true);
    far.pos.x = 100;
    Cat& out = add("Out", true);
    out.isOutside = true;
    Cat& leaving = add("Leaving");
    leaving.leavingSince = 3;
    add("Cat");

    actions.perform(MenuAction::of(Kind::come));
    EXPECT_EQ(home.slots, (std::vector<std::pair<std::string, int>>{{"Near", 0}, {"Far", 1}}));
    far.isOutside = true;
    home.slots.clear();
    actions.perform(MenuAction::of(Kind::come));
    // A dog coming alone gets -1 instead of slot 0, which is for the first of several.
    EXPECT_EQ(home.slots, (std::vector<std::pair<std::string, int>>{{"Near", -1}}));

    actions.perform(MenuAction::of(Kind::callAll));
    // Cats and dogs alike are called to the pointer's x. As this list was never cleared, it also
    // shows that the dogs' call before did not use comeTo.
    EXPECT_EQ(home.comeTos, (std::vector<std::pair<std::string, double>>{{"Near", 500}, {"Cat", 500}}));
}

TEST_F(PanelActionsTest, WakeAllStretchesOnlyTheRestingAndCupFlips) {
    random.lenient = true;
    Cat& sleeper = standing(Support::floor(), {100, 875}, "Mia");
    sleeper.anim = AnimKind::sleep;
    Cat& loafer = standing(Support::floor(), {300, 875}, "Leo");
    loafer.anim = AnimKind::loaf;
    Cat& groomer = standing(Support::floor(), {500, 875}, "Tom");
    groomer.anim = AnimKind::groom;
    // A running pose gives the check below something to lose if waking disturbed a pet that is not
    // resting.
    groomer.current = step::Pose{AnimKind::groom, 5};
    actions.perform(MenuAction::of(Kind::wakeAll));
    for (Cat* c : {&sleeper, &loafer}) {
        // The resting pose is left; stretch, arch and yawn come next.
        EXPECT_FALSE(c->current) << c->profile.name;
        // This must stop the test on a mismatch, since the lines after it index into the plan.
        ASSERT_EQ(c->plan.size(), 3u) << c->profile.name;
        EXPECT_EQ(std::get<step::Once>(c->plan[0]).kind, AnimKind::stretch);
        EXPECT_EQ(std::get<step::Once>(c->plan[2]).kind, AnimKind::yawn);
    }
    EXPECT_TRUE(groomer.current && std::holds_alternative<step::Pose>(*groomer.current));

    actions.perform(MenuAction::of(Kind::cup));
    // The recorder does not place the cup itself, so its presence is set by hand for the second
    // press to remove it.
    home.cup = true;
    actions.perform(MenuAction::of(Kind::cup));
    EXPECT_EQ(home.calls, (std::vector<std::string>{"place cup", "remove cup"}));
}

} // namespace
} // namespace px::test

namespace px::test {
namespace {

TEST_F(PanelActionsTest, OnlyStandingOnTheActiveWindowCountsAsSittingOnIt) {
    world->activeWindowID = 7;
    Cat& pet = add("Mia");
    // Both the window and the kind of support must match: platform 8 fails on the id, while
    // hanging, wall and slide fail despite having id 7.
    for (auto [support, expected] :
         {std::pair{Support::platform(7), true}, std::pair{Support::platform(8), false},
          std::pair{Support::hang(7), false}, std::pair{Support::wall(7, WallSide::left), false},
          std::pair{Support::slide(7), false}}) {
        pet.support = support;
        EXPECT_EQ(PanelPet::of(pet, world.get(), nullptr).onActiveWindow, expected) << int(support.kind);
    }
    // Without an active window, the platform that counted a moment ago no longer does.
    world->activeWindowID.reset();
    pet.support = Support::platform(7);
    EXPECT_FALSE(PanelPet::of(pet, world.get(), nullptr).onActiveWindow);
}

} // namespace
} // namespace px::test
