// The panel's care section and away mode on the real props, treats and treat mode.
#include "tests/app/HouseholdFixture.h"

#include "app/menu/DesktopHousehold.h"
#include "app/menu/PanelActions.h"
#include "app/roster/CatManager.h"

#include <gtest/gtest.h>

namespace px::test {
namespace {

using Kind = MenuAction::Kind;

struct DesktopHouseholdTest : HouseholdFixture {
    DesktopHousehold home{{.props = props.get(), .feeding = feeding.get()}};
    std::vector<std::function<void()>> deferred;
    PanelActions actions{
        {.settings = settings, .household = home, .pets = [this] { return pets->roster.pets(); }},
        {.closeThen = [this](std::function<void()> f) { deferred.push_back(std::move(f)); }}};

    void runDeferred() {
        for (auto& f : std::exchange(deferred, {}))
            f();
    }
};

TEST_F(DesktopHouseholdTest, TheFeedTileOpensTreatModeOnceThePanelIsGoneAndAClickThrowsTreats) {
    EXPECT_TRUE(home.canFeed());
    actions.perform(MenuAction::of(Kind::feed));
    EXPECT_FALSE(capture.isOpen());
    runDeferred();
    ASSERT_TRUE(capture.isOpen());
    capture.send(CaptureEvent::Kind::leftDown, {700, 500});
    queue.advance(0);
    EXPECT_EQ(food.treats().size(), 3u);
    EXPECT_FALSE(capture.isOpen());

    // Without a treat mode the tile is not offered and the action does nothing.
    DesktopHousehold bare({});
    EXPECT_FALSE(bare.canFeed());
    bare.beginFeeding();
    EXPECT_EQ(capture.opened(), 1);
}

TEST_F(DesktopHouseholdTest, CareTilesReadTheStandingPropsAndActOnThem) {
    // Nothing stands before the first synchronisation: the panel shows no care tiles but treats.
    EXPECT_FALSE(home.hasProps());
    EXPECT_EQ(home.bowlLevel(PropKind::bowl), std::nullopt);
    EXPECT_EQ(home.fountainOn(), std::nullopt);
    EXPECT_EQ(home.litterDirt(), std::nullopt);

    props->sync(); // a household of cats: bowl, fountain and litter box
    EXPECT_TRUE(home.hasProps());
    EXPECT_EQ(home.bowlLevel(PropKind::dogBowl), std::nullopt);
    props->setLevel(PropKind::bowl, 0.2);
    EXPECT_EQ(home.bowlLevel(PropKind::bowl), 0.2);
    actions.perform(MenuAction::of(Kind::refillBowl));
    EXPECT_EQ(home.bowlLevel(PropKind::bowl), 1.0);
    ASSERT_FALSE(sounds.played.empty());
    EXPECT_EQ(sounds.played.back().first, "Pop");

    // A clean running fountain is switched off, a dirty one cleaned and kept running.
    props->setFountainDirt(0.1);
    actions.perform(MenuAction::of(Kind::toggleFountain));
    EXPECT_EQ(home.fountainOn(), false);
    EXPECT_EQ(home.fountainDirt(), 0);
    actions.perform(MenuAction::of(Kind::toggleFountain));
    props->setFountainDirt(0.5);
    actions.perform(MenuAction::of(Kind::toggleFountain));
    EXPECT_EQ(home.fountainOn(), true);
    EXPECT_EQ(home.fountainDirt(), 0);

    // Cleaning the litter box lets a pet that snubbed it use it again at once.
    Cat& mia = pet(300);
    mia.litterSnubUntil = 1e9;
    props->setLitterDirt(0.6);
    actions.perform(MenuAction::of(Kind::cleanLitter));
    EXPECT_EQ(home.litterDirt(), 0.0);
    EXPECT_EQ(mia.litterSnubUntil, 0);

    // The reset puts a dragged prop back at its default place and forgets the saved places.
    Prop& bowl = *props->prop(PropKind::bowl);
    bowl.body.pos = {1200, 300};
    props->savePositions(false);
    ASSERT_TRUE(defaults.contains(PropManager::positionsKey));
    actions.perform(MenuAction::of(Kind::resetProps));
    EXPECT_EQ(bowl.body.pos, props->defaultPosition(PropKind::bowl));
    EXPECT_FALSE(defaults.contains(PropManager::positionsKey));
}

// The roster's away state takes the props, the treats and a running treat mode off the desktop;
// the props come back with the household.
TEST_F(DesktopHouseholdTest, AwayTakesPropsTreatsAndTreatModeAndBringsThePropsBack) {
    bool awayMode = false;
    FakeOverlayHost petOverlays;
    CatManager::Collaborators c{*world, settings, queue, clock, random, petOverlays};
    c.spritesFor = [](const CatProfile&) { return tinySprites(); };
    c.items = items.get();
    c.hooks = items.get();
    c.awayMode = [&awayMode] { return awayMode; };
    CatManager roster(std::move(c));
    settings.set(&SettingsValues::cats, std::vector<CatProfile>{profile("Mia")});
    roster.sync();
    props->sync();
    Prop& bowl = *props->prop(PropKind::bowl);
    props->setHidden(false);
    ASSERT_TRUE(bowl.window().isVisible());
    food.drop({700, 400}, 3);
    feeding->begin();
    ASSERT_TRUE(capture.isOpen());

    awayMode = true;
    roster.updateAway(false);
    EXPECT_FALSE(bowl.window().isVisible());
    EXPECT_TRUE(food.treats().empty());
    EXPECT_FALSE(capture.isOpen());

    awayMode = false;
    roster.updateAway(false);
    EXPECT_TRUE(bowl.window().isVisible());
    EXPECT_FALSE(props->hidden());
}

} // namespace
} // namespace px::test
