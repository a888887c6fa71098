/*
 * Checks the life of the props on a virtual desktop: which of them stand, where they stand, who
 * has reserved them, how full or dirty they are and what is stored about them. Most tests change a
 * setting or a stored value and then call sync, which brings the standing props in line; time
 * passes through tick or run. Settings, stored defaults, sounds and the manager come from the
 * shared household fixture. A test that needs stored values or switches read at the start sets
 * them first and then has the manager made anew.
 */
#include "tests/app/HouseholdFixture.h"

#include <gtest/gtest.h>

namespace px::test {
namespace {

struct Props : HouseholdFixture {
    void household(std::vector<CatProfile> profiles) {
        settings.set(&SettingsValues::cats, std::move(profiles));
    }
    // Walks the kinds in their fixed order, so the result can be compared as a list whatever order
    // the props were created in.
    std::vector<PropKind> standing() {
        std::vector<PropKind> out;
        for (auto k : propKind::allCases)
            if (props->prop(k))
                out.push_back(k);
        return out;
    }
};

TEST_F(Props, EachHouseholdGetsItsProps) {
    using K = PropKind;
    // No profiles at all give the same props as a cat. A household with only a dog gets the dog
    // bowl in place of the cat's bowl and no litter box; a mixed one gets all four.
    struct Case {
        std::vector<CatProfile> profiles;
        std::vector<K> want;
    } cases[] = {
        {{}, {K::bowl, K::fountain, K::litter}},
        {{profile("Rex", true)}, {K::dogBowl, K::fountain}},
        {{profile("Rex", true), profile("Mia")}, {K::bowl, K::dogBowl, K::fountain, K::litter}},
    };
    // One manager goes through all the cases, so sync also has to take props away: from the first
    // to the second case the bowl and the litter box go, and in the third they come back.
    for (auto& c : cases) {
        household(c.profiles);
        props->sync();
        EXPECT_EQ(standing(), c.want) << c.profiles.size();
    }
    // A setting takes its prop away; the others stay where they are.
    Point fountain = props->prop(K::fountain)->body.pos;
    props->removeFromMenu("litter");
    // A name that belongs to no prop must change nothing; the list below lacks only the litter
    // box.
    props->removeFromMenu("nonsense");
    props->sync();
    EXPECT_EQ(standing(), (std::vector<K>{K::bowl, K::dogBowl, K::fountain}));
    EXPECT_EQ(props->prop(K::fountain)->body.pos, fountain);
}

TEST_F(Props, AChosenVariantIsRecreatedInPlaceAndAMissingOneFallsBack) {
    props->sync();
    Prop* before = props->prop(PropKind::bowl);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->file, "bowl");
    // Moved by hand, so that the check below shows the new prop taking over the place of the old
    // one.
    before->body.pos = {500, 40};
    settings.set(&SettingsValues::catBowlStyle, std::optional<std::string>("rosa"));
    props->sync();
    // Asked for again after the sync, since a change of variant replaces the prop and the earlier
    // pointer no longer stands for it.
    Prop* after = props->prop(PropKind::bowl);
    EXPECT_EQ(after->file, "bowl-rosa");
    EXPECT_EQ(after->body.pos, (Point{500, 40}));
    // An id no variant has resolves to the first one.
    settings.set(&SettingsValues::catBowlStyle, std::optional<std::string>("weg"));
    props->sync();
    EXPECT_EQ(props->prop(PropKind::bowl)->file, "bowl");
}

TEST_F(Props, ReservationsHoldTwentySeconds) {
    propAt(PropKind::fountain, 700);
    PetId a{1}, b{2};
    EXPECT_TRUE(props->claim(PropKind::fountain, a));
    // A reservation blocks the others only: for the pet that holds it the prop isn't busy.
    EXPECT_FALSE(props->isBusy(PropKind::fountain, a));
    props->tick(19.9);
    EXPECT_TRUE(props->isBusy(PropKind::fountain, b));
    EXPECT_FALSE(props->claim(PropKind::fountain, b));
    // 19.9 and 0.1 make the full 20 seconds. The reservation ends exactly there, and the other pet
    // can take over without any release by the first.
    props->tick(0.1);
    EXPECT_FALSE(props->isBusy(PropKind::fountain, b));
    EXPECT_TRUE(props->claim(PropKind::fountain, b));
    // Nothing to claim where there is no prop.
    EXPECT_FALSE(props->claim(PropKind::dogBowl, a));
    EXPECT_FALSE(props->isBusy(PropKind::dogBowl, a));
}

TEST_F(Props, LevelsDirtAndWhatIsWritten) {
    // The limit itself still counts as empty: 0.001 is no food, 0.0011 is.
    props->setLevel(PropKind::bowl, 0.001);
    EXPECT_FALSE(props->hasFood(PropKind::bowl));
    props->setLevel(PropKind::bowl, 0.0011);
    EXPECT_TRUE(props->hasFood(PropKind::bowl));
    props->setLevel(PropKind::dogBowl, 0.4);
    // Bowl levels are stored with each change seen here, without a tick or a flush in between.
    EXPECT_EQ(defaults.number(PropManager::bowlLevelKey), 0.0011);
    EXPECT_EQ(defaults.number(PropManager::dogBowlLevelKey), 0.4);

    // The fountain's dirt is written only when its whole percent changes.
    props->setFountainDirt(0.305);
    // The key is taken out so that the next write shows by its return. The percent is cut off, not
    // rounded: 0.305 and 0.309 are both 30, so nothing is written, while 0.311 is 31. What gets
    // stored is the full value, not the percent.
    defaults.remove(PropManager::fountainDirtKey);
    props->setFountainDirt(0.309);
    EXPECT_FALSE(defaults.contains(PropManager::fountainDirtKey));
    props->setFountainDirt(0.311);
    EXPECT_EQ(defaults.number(PropManager::fountainDirtKey), 0.311);

    // Stored values come back; test switches replace them.
    defaults.set(PropManager::litterDirtKey, 0.4);
    defaults.set(PropManager::fountainOnKey, false);
    // The one bowl switch sets both bowls, over the stored 0.0011 and 0.4. A switch that isn't a
    // number is ignored, so the fountain keeps its stored 0.311.
    env.values = {{"PX_BOWL", "0.2"}, {"PX_FOUNTAIN_DIRT", "zwei"}};
    makeProps();
    EXPECT_EQ(props->bowlLevel(), 0.2);
    EXPECT_EQ(props->dogBowlLevel(), 0.2);
    EXPECT_EQ(props->litterDirt(), 0.4);
    EXPECT_EQ(props->fountainDirt(), 0.311);
    EXPECT_FALSE(props->fountainOn());

    // A running fountain goes from clean to fully dirty in 30 hours.
    props->setFountainOn(true);
    props->setFountainDirt(0);
    propAt(PropKind::fountain, 700);
    // 10800 seconds are 3 of the 30 hours, so a tenth of the dirt.
    props->tick(10800);
    EXPECT_NEAR(props->fountainDirt(), 0.1, 1e-9);
}

TEST_F(Props, TheFeederRefillsAnEmptyBowl) {
    // With this value the feeder doesn't wait: the first tick of a thirtieth of a second already
    // refills the bowl.
    env.values = {{"PX_AUTO_BOWL", "0"}};
    makeProps();
    propAt(PropKind::bowl, 900);
    // Not quite zero, but at the limit up to which a bowl counts as empty, so the feeder must act
    // on it too.
    props->setLevel(PropKind::bowl, 0.001);
    props->tick(1.0 / 30);
    EXPECT_EQ(props->bowlLevel(), 1);
    EXPECT_EQ(sounds.played.back(), (std::pair<std::string, float>{"Morse", 0.4f}));

    // With the feeder off an empty bowl stays empty.
    settings.set(&SettingsValues::autoBowl, false);
    props->setLevel(PropKind::bowl, 0);
    props->tick(5000);
    EXPECT_EQ(props->bowlLevel(), 0);
}

TEST_F(Props, CleaningSoundsAndRewards) {
    // Each kind has a limit that picks the sound, and the limit belongs to the upper side: the
    // litter box purrs at 0.25, the fountain changes from "Tink" at 0.29 to "Bottle" at 0.3.
    struct Case {
        PropKind kind;
        double dirt;
        const char* sound;
    } cases[] = {{PropKind::litter, 0.25, "Purr"},
                 {PropKind::litter, 0.005, "Frog"},
                 {PropKind::fountain, 0.29, "Tink"},
                 {PropKind::fountain, 0.3, "Bottle"}};
    Cat& cat = pet(300);
    cat.bladder = 0.9;
    for (auto& c : cases) {
        // Set back for each case, as the reward of an earlier one would otherwise add up.
        cat.affection = 0.5;
        // Switched off first, so that the check after the cleaning proves that cleaning turns the
        // fountain on.
        props->setFountainOn(false);
        if (c.kind == PropKind::litter) {
            props->setLitterDirt(c.dirt);
            props->cleanLitter();
            EXPECT_EQ(props->litterDirt(), 0);
            // Cleaning a box that is at least a quarter dirty earns 0.01 affection; an almost
            // clean one earns nothing.
            EXPECT_NEAR(cat.affection, c.dirt >= 0.25 ? 0.51 : 0.5, 1e-9) << c.dirt;
        } else {
            props->setFountainDirt(c.dirt);
            props->cleanFountain();
            EXPECT_EQ(props->fountainDirt(), 0);
            EXPECT_TRUE(props->fountainOn());
        }
        EXPECT_EQ(sounds.played.back().first, c.sound) << c.dirt;
    }
}

TEST_F(Props, StoredPositionsCountOnScreensGrownByTwoPoints) {
    // A stored point is lifted by 2 and must then lie on the 1440 x 900 screen grown by 2 on each
    // side. So x = -1 is within -2 and counts, -3 doesn't; y = 899 becomes 901, below 902, while
    // 901 becomes 903 and is out.
    struct Case {
        double x, y;
        bool used;
    } cases[] = {{700, 40, true}, {-1, 40, true}, {-3, 40, false}, {700, 899, true}, {700, 901, false}};
    for (auto& c : cases) {
        defaults.set(PropManager::positionsKey, nlohmann::json{{"fountain", {c.x, c.y}}});
        props->sync();
        Point at = props->prop(PropKind::fountain)->body.pos;
        if (c.used)
            EXPECT_EQ(at, (Point{c.x, c.y + 2})) << c.x << "," << c.y;
        else
            EXPECT_EQ(at, props->defaultPosition(PropKind::fountain)) << c.x << "," << c.y;
        // Stored places matter only when a prop is created, so the fountain is taken away here and
        // the next case's sync makes a new one from the new document.
        settings.set(&SettingsValues::fountain, false);
        props->sync();
        settings.set(&SettingsValues::fountain, true);
    }
    // A document of another shape counts for nothing.
    defaults.set(PropManager::positionsKey, nlohmann::json{{"fountain", {700, 40}}, {"bowl", "x"}});
    // The fountain's own entry is well formed, but the bowl's isn't, and that voids the whole
    // document: the fountain goes to its default place.
    settings.set(&SettingsValues::fountain, false);
    props->sync();
    settings.set(&SettingsValues::fountain, true);
    props->sync();
    EXPECT_EQ(props->prop(PropKind::fountain)->body.pos, props->defaultPosition(PropKind::fountain));
}

TEST_F(Props, AShortPressIsAClickAndALongerOneADragThatIsSavedEvenOnQuit) {
    Prop& bowl = propAt(PropKind::bowl, 900);
    props->setLevel(PropKind::bowl, 0.2);
    bowl.mouseDown({900, 5});
    // The limit between click and drag is 4 points: 3.9 is still a click, which fills the bowl,
    // while exactly 4 further down begins a drag.
    bowl.mouseDragged({903.9, 5});
    bowl.mouseUp({903.9, 5});
    EXPECT_EQ(props->bowlLevel(), 1);
    EXPECT_EQ(sounds.played.back().first, "Pop");

    props->claim(PropKind::bowl, PetId{7});
    bowl.mouseDown({900, 5});
    bowl.mouseDragged({904, 5});
    EXPECT_EQ(bowl.body.support.kind, Support::Kind::held);
    EXPECT_FALSE(bowl.usedBy); // dragging a prop away ends the reservation
    bowl.mouseDragged({600, 300});
    bowl.mouseUp({600, 300});
    // The bowl keeps the distance at which it was gripped. The press was 5 points above its
    // position, so a pointer at 300 puts it at 295.
    EXPECT_EQ(bowl.body.pos, (Point{600, 295}));
    EXPECT_EQ(bowl.body.support.kind, Support::Kind::air);
    // Letting go only sets the time of the save; nothing is stored yet.
    ASSERT_TRUE(props->saveAt());
    EXPECT_FALSE(defaults.contains(PropManager::positionsKey));
    // The program quits before the save was due: it is written all the same.
    props->flushPendingSave();
    auto saved = defaults.value(PropManager::positionsKey);
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)["bowl"], nlohmann::json({600, 295}));
    // The flush also clears the due time, so the same save isn't left waiting.
    EXPECT_FALSE(props->saveAt());
}

TEST_F(Props, SavedPositionsHoldOnlyThePropsOnTheDesktop) {
    props->sync();
    // With false the positions are written before the call returns; with true, below, the write
    // waits for a later tick.
    props->savePositions(false);
    EXPECT_TRUE(defaults.value(PropManager::positionsKey)->contains("litter"));
    settings.set(&SettingsValues::litterBox, false);
    props->sync();
    props->savePositions(true);
    props->tick(1.5);
    auto saved = defaults.value(PropManager::positionsKey);
    // The first save had stored the litter box, so its absence shows that a save replaces the
    // whole document instead of merging into it.
    EXPECT_FALSE(saved->contains("litter"));
    EXPECT_TRUE(saved->contains("bowl"));
}

TEST_F(Props, AnOldSingleBowlBecomesTheDogBowlOnce) {
    settings.set(&SettingsValues::cats, std::vector<CatProfile>{});
    defaults.set(PropManager::bowlLevelKey, 0.3);
    defaults.set(PropManager::positionsKey, nlohmann::json{{"bowl", {800, 0}}});
    makeProps();
    // No pets yet: the migration waits.
    props->sync();
    EXPECT_FALSE(defaults.boolean(PropManager::migratedKey));
    // Only dogs, from the account: the bowl's level and place go to the dog bowl.
    PropManager::Collaborators c{itemOverlays, *world, settings, defaults, random, env};
    // The dog comes only through this callback; the list of cats in the settings stays empty.
    c.dogs = [] { return std::vector<CatProfile>{profile("Rex", true)}; };
    props = std::make_unique<PropManager>(std::move(c));
    props->sync();
    EXPECT_TRUE(defaults.boolean(PropManager::migratedKey));
    EXPECT_EQ(props->dogBowlLevel(), 0.3);
    // The level is moved, not copied: the cat's bowl starts full again.
    EXPECT_EQ(props->bowlLevel(), 1.0);
    // The stored height 0 comes back as 2, as with other stored places.
    EXPECT_EQ(props->prop(PropKind::dogBowl)->body.pos, (Point{800, 2}));
    EXPECT_FALSE(props->prop(PropKind::bowl));
    // A second synchronisation changes nothing.
    props->setLevel(PropKind::dogBowl, 0.5);
    props->sync();
    EXPECT_EQ(props->dogBowlLevel(), 0.5);
}

TEST_F(Props, FramesFollowTheBowlAndTheFountain) {
    Prop& bowl = propAt(PropKind::bowl, 900);
    props->setLevel(PropKind::bowl, 0);
    EXPECT_EQ(bowl.currentFrame(), bowl.frames[0]);
    props->setLevel(PropKind::bowl, 0.7);
    EXPECT_EQ(bowl.currentFrame(), bowl.frames[2]);
    Prop& fountain = propAt(PropKind::fountain, 700);
    props->setFountainOn(false);
    EXPECT_EQ(fountain.currentFrame(), fountain.frames[0]);
    props->setFountainOn(true);
    // Set by hand, so the expected picture doesn't depend on ticks. The same moment is used again
    // below, which leaves the dirt as the only reason for another picture.
    fountain.animTime = 1.0;
    EXPECT_EQ(fountain.currentFrame(), fountain.frames[4]);
    props->setFountainDirt(0.6);
    auto dirty = fountain.currentFrame();
    EXPECT_NE(dirty, fountain.frames[4]);
    EXPECT_EQ(fountain.currentFrame(), dirty); // made once per level
    // The fountain's spot is beside it on the pet's side, facing it.
    double d = fountain.width() * 0.3 + 11 * 0.9;
    // A pet exactly at the fountain's middle is sent to its left side and faces right; only from
    // further right does it get the other side.
    EXPECT_EQ(fountain.spot(700).x, 700 - d);
    EXPECT_TRUE(fountain.spot(700).faceRight);
    EXPECT_FALSE(fountain.spot(800).faceRight);
    Prop& litter = propAt(PropKind::litter, 200);
    // The litter box is different: its spot is its own middle, wherever the pet comes from.
    EXPECT_EQ(litter.spot(150).x, 200);
}

TEST_F(Props, ThePropsSettleOnTheFloorAndShowTheirPicture) {
    props->sync();
    run(2);
    for (auto kind : {PropKind::bowl, PropKind::fountain, PropKind::litter}) {
        Prop* p = props->prop(kind);
        EXPECT_EQ(p->body.support.kind, Support::Kind::floor) << propKind::toString(kind);
        EXPECT_TRUE(p->window().isVisible());
        // Height counts upwards from the floor, so a window at 0 rests on it.
        EXPECT_EQ(p->window().frame().y, 0);
    }
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the text begins so.
    EXPECT_EQ(items->propsAndTreats().rfind(" props=bowl:", 0), 0u);
}

// The screen shrinks from 1440 x 900 to 1024 x 768 (a new mode): the bowl, fountain and litter box
// and a treat that stood beyond its new right end come onto it, each wholly on the floor; what
// still stands on it stays where it is.
TEST_F(Props, AfterTheScreenShrankEverythingOnTheFloorStandsOnIt) {
    Prop& bowl = propAt(PropKind::bowl, 1328);
    Prop& fountain = propAt(PropKind::fountain, 1268);
    Prop& litter = propAt(PropKind::litter, 300);
    food.drop({1400, 10}, 1);
    run(2);
    ASSERT_EQ(food.treats().size(), 1u);
    ASSERT_EQ(food.treats().front()->body.support, Support::floor());

    screens.list = {Screen{{0, 0, 1024, 768}, {0, 0, 1024, 743}, 60}};
    // The world takes in the new screen first; only then are the items told, as they are moved
    // onto the floor the world knows.
    world->refresh();
    items->itemsScreensChanged();
    run(0.1);
    for (Prop* p : {&bowl, &fountain}) {
        // The window's whole frame is checked, since a position on the screen could still leave
        // half the picture beyond the edge.
        const Rect f = p->window().frame();
        EXPECT_GE(f.minX(), 0);
        EXPECT_LE(f.maxX(), 1024);
        EXPECT_EQ(p->body.pos.y, 0);
        EXPECT_EQ(p->body.support, Support::floor());
    }
    EXPECT_EQ(litter.body.pos.x, 300);
    EXPECT_LE(food.treats().front()->body.pos.x, 1024 - 4);
    EXPECT_EQ(food.treats().front()->body.pos.y, 0);
    // and the new places are kept
    props->flushPendingSave();
    auto kept = defaults.value(PropManager::positionsKey);
    ASSERT_TRUE(kept);
    EXPECT_EQ((*kept)["bowl"], nlohmann::json::array({bowl.body.pos.x, bowl.body.pos.y}));
}

} // namespace
} // namespace px::test
