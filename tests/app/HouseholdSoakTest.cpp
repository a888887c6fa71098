// Many frames of a household with bowls, fountain, litter box and treats thrown now and then, the
// toys put out, thrown and taken away, pets coming and going and windows moving: claims and
// reservations stay with pets that are here, the box holds only pets sitting in it and the ball
// only a dog that fetches it.
#include "PetFixture.h"

#include "app/items/FeedingController.h"
#include "app/items/FoodManager.h"
#include "app/items/HouseholdItems.h"
#include "app/items/LaserController.h"
#include "app/items/PropManager.h"
#include "app/items/ToyManager.h"
#include "app/roster/CatManager.h"
#include "kit/core/Environment.h"
#include "kit/core/Random.h"
#include "platform/fake/FakeCaptureScreens.h"

#include <cmath>
#include <random>

namespace px::test {
namespace {

// The members are built in the order they stand: toys, props and food come before items, which
// takes all three. Destruction runs the other way, so the laser and the roster go before the
// managers attached to that roster. The roster stays null until the test builds it.
struct HouseholdSoak : WorldFixture {
    FakeOverlayHost overlays;
    Random random{21};
    FakeEnvironment env{{"PX_AUTO_BOWL", "40"}};
    ToyManager toys{{overlays, *world, settings, defaults, random, env}};
    PropManager props{propCollaborators()};
    FoodManager food{overlays, *world, settings, random};
    HouseholdItems items{props, food, nullptr, &toys};
    std::unique_ptr<CatManager> roster;
    FakeCaptureScreens capture;
    // The laser is built while there is no roster yet, so the lambda looks the pets up at each
    // call and answers with an empty list until then.
    LaserController laser{{overlays, *world, settings, random, capture, queue, nullptr,
                           [this] { return roster ? roster->pets() : std::vector<Cat*>{}; }}};

    PropManager::Collaborators propCollaborators() {
        PropManager::Collaborators c{overlays, *world, settings, defaults, random, env};
        c.syncBall = [this] { toys.syncBall(); };
        return c;
    }

    // Replaces the whole list and counts the names from 0 again, so household(1, 0) leaves Cat0
    // alone. It only writes the setting; the test calls roster->sync() afterwards.
    void household(int cats, int dogs) {
        std::vector<CatProfile> list;
        for (int i = 0; i < cats; ++i)
            list.push_back(PetFixture::profile("Cat" + std::to_string(i)));
        for (int i = 0; i < dogs; ++i)
            list.push_back(PetFixture::profile("Dog" + std::to_string(i), true));
        settings.set(&SettingsValues::cats, list);
    }
};

TEST_F(HouseholdSoak, ClaimsAndReservationsStayWithPetsThatAreHere) {
    settings.set(&SettingsValues::scale, 2.0);
    household(3, 1);
    CatManager::Collaborators c{*world, settings, queue, clock, random, overlays};
    c.spritesFor = [](const CatProfile&) { return tinySprites(); };
    c.items = &items;
    c.hooks = &items;
    // The managers' attach calls below take the raw pointer, so the roster has to exist before
    // them, and the first sync() comes once everything is connected.
    roster = std::make_unique<CatManager>(std::move(c));
    items.laser = &laser;
    props.attach(roster.get(), nullptr);
    food.attach(roster.get());
    toys.attach(roster.get());
    roster->sync();

    // The script of events draws from its own seeded generator, apart from the `random` that the
    // managers and the roster share.
    std::mt19937 rng(99);
    auto uni = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    std::vector<WindowInfo> windows;
    // Counts up only, so a window that opens later does not get the id of a closed one.
    std::uint32_t nextWindow = 1;
    std::set<PetId> everSeen;
    // These counters show at the end that the checked situations came up at all; without them the
    // checks in the loop could pass because nothing happened.
    int treatsGone = 0, propUses = 0, boxVisits = 0, ballsHeld = 0, chaseFrames = 0;
    std::size_t lastTreats = 0;
    // 40000 frames of 1/30 s are about 22 minutes on the fake clock.
    for (int f = 0; f < 40000; ++f) {
        if (f % 300 == 150)
            food.drop({uni(100, 1300), uni(300, 850)}, 3);
        // Each of these frames is also a treat frame (450 % 300 is 150), so treats have just been
        // dropped when the pets are told to look for food.
        if (f % 900 == 450)
            for (Cat* pet : roster->pets()) {
                pet->hunger = uni(0, 1);
                pet->thirst = uni(0, 1);
                pet->bladder = uni(0, 1);
                pet->noticeFood();
            }
        // Truncation gives 1 to 3 cats and 0 or 1 dog, so at least one pet stays in the list.
        if (f % 2000 == 1000)
            household(int(uni(1, 3.99)), int(uni(0, 1.99)));
        if (f % 2000 == 1000)
            roster->sync();
        if (f % 400 == 200) {
            double r = uni(0, 1);
            // With the box out, r = 0.2 throws yarn and only r below 0.05 toggles the box; with no
            // box, r = 0.2 puts it out. That keeps the box around most of the time, as the visits
            // need it.
            if (r < 0.05 || (r < 0.25 && !toys.toy(ToyKind::box)))
                toys.toggleBox();
            else if (r < 0.45)
                toys.throwYarn();
            else if (r < 0.55)
                toys.placeCup();
            else
                toys.throwBall(Point{uni(0, 1440), uni(0, 900)});
        }
        if (f % 700 == 350 && toys.toy(ToyKind::box)) {
            // The pets are kept busy by treats and needs; now and then one is sent to the box.
            auto all = roster->pets();
            // The 0.01 keeps the index in range: four pets give values below 3.99 and so indices 0
            // to 3. The list must not be empty.
            Cat* pet = all[std::size_t(uni(0, double(all.size()) - 0.01))];
            if (!pet->isOutside && !pet->isDog)
                pet->interrupt({step::SeekBox{}});
        }
        if (f % 1300 == 650)
            if (Toy* ball = toys.toy(ToyKind::ball)) {
                // The user picks the ball up and throws it.
                Point at = ball->body.pos;
                // Press, drag and release all fall between two ticks; the clock does not advance
                // in between.
                ball->mouseDown(at);
                ball->mouseDragged({at.x + 30, at.y + 40});
                ball->mouseUp({at.x + 60, at.y + 80});
            }
        // The laser runs by itself now and then, and is sometimes switched off early.
        if (f % 5000 == 2500)
            laser.startAuto();
        // Hits every other automatic run, 1000 frames after its start: the one from frame 2500 is
        // stopped at 3500, the one from 7500 is left to itself.
        if (f % 10000 == 3500)
            laser.stop();
        if (f % 60 == 0) {
            double r = uni(0, 1);
            // At six windows the first branch is closed, so r = 0.2 removes a window instead of
            // adding one.
            if (r < 0.3 && windows.size() < 6)
                windows.insert(windows.begin(),
                               win(nextWindow++, {uni(0, 1200), uni(50, 700), uni(150, 600), uni(80, 400)}));
            else if (r < 0.5 && !windows.empty())
                windows.erase(windows.begin() + std::ptrdiff_t(uni(0, double(windows.size()) - 0.01)));
            windowList.windows = windows;
        }
        clock.advance(1.0 / 30);
        // All events of the frame come before the tick, and the checks below look at the state it
        // leaves behind.
        roster->tick();

        std::set<PetId> here;
        std::map<PropKind, int> users;
        if (laser.on()) {
            ASSERT_TRUE(std::isfinite(laser.dot.x) && std::isfinite(laser.dot.y)) << "frame " << f;
            ASSERT_TRUE(laser.dotWindow()) << "frame " << f;
        } else {
            ASSERT_FALSE(laser.dotWindow()) << "frame " << f;
        }
        for (Cat* pet : roster->pets()) {
            if (step::is<step::ChaseLaser>(pet->current)) {
                // Counts pets, not frames: two pets chasing in one frame add 2.
                ++chaseFrames;
                // The chase ends on the first frame the pet sees the laser off.
                ASSERT_TRUE(laser.on() || pet->stepTime == 0) << "frame " << f;
            }
            // Has to be complete before the claims on treats and props are compared with it below.
            here.insert(pet->id);
            everSeen.insert(pet->id);
            if (pet->usingProp) {
                // This is the pet's side of a reservation; the prop's own usedBy is checked
                // separately further down.
                ++users[*pet->usingProp];
                ++propUses;
            }
        }
        for (const auto& t : food.treats()) {
            ASSERT_TRUE(!t->claimedBy || here.contains(*t->claimedBy)) << "frame " << f;
            ASSERT_TRUE(std::isfinite(t->body.pos.x) && std::isfinite(t->body.pos.y));
        }
        ASSERT_LE(food.treats().size(), FoodManager::maxTreats);
        // Only a net loss between two frames counts: 5 treats, then 3, adds 2, while one eaten as
        // another lands adds nothing.
        if (food.treats().size() < lastTreats)
            treatsGone += int(lastTreats - food.treats().size());
        lastTreats = food.treats().size();
        if (const Toy* box = toys.toy(ToyKind::box)) {
            ASSERT_LE(box->occupants.size(), 2u) << "frame " << f;
            for (PetId id : box->occupants) {
                const Cat* pet = roster->find(id);
                ASSERT_TRUE(pet && !pet->isOutside && pet->inBox) << "frame " << f;
            }
            boxVisits += int(box->occupants.size());
        }
        if (const Toy* ball = toys.toy(ToyKind::ball); ball && ball->heldBy) {
            const Cat* dog = roster->find(*ball->heldBy);
            ASSERT_TRUE(dog && dog->isDog) << "frame " << f;
            ASSERT_TRUE(dog->fetchPhase || step::is<step::Heel>(dog->current)) << "frame " << f;
            ++ballsHeld;
        }
        for (const auto& [kind, t] : toys.toys())
            ASSERT_TRUE(std::isfinite(t->body.pos.x) && std::isfinite(t->body.pos.y)) << "frame " << f;
        for (auto kind : propKind::allCases) {
            // operator[] creates a 0 for a kind that no pet uses, so the check covers every kind.
            ASSERT_LE(users[kind], 1) << propKind::toString(kind) << " frame " << f;
            if (const Prop* p = props.prop(kind)) {
                ASSERT_TRUE(!p->usedBy || here.contains(*p->usedBy)) << "frame " << f;
            }
        }
    }
    // The run begins with four pets, so a fifth id means that somebody new came in later.
    EXPECT_GT(everSeen.size(), 4u);
    EXPECT_GT(treatsGone, 10);
    EXPECT_GT(propUses, 0);
    EXPECT_GT(boxVisits, 0);
    EXPECT_GT(ballsHeld, 0);
    EXPECT_GT(chaseFrames, 1000);
}

} // namespace
} // namespace px::test
