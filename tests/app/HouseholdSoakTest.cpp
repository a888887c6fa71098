// Many frames of a household with bowls, fountain, litter box and treats thrown now and then,
// pets coming and going and windows moving: claims and reservations stay with pets that are here.
#include "PetFixture.h"

#include "app/items/FeedingController.h"
#include "app/items/FoodManager.h"
#include "app/items/HouseholdItems.h"
#include "app/items/PropManager.h"
#include "app/world/CatManager.h"
#include "kit/core/Environment.h"
#include "kit/core/Random.h"

#include <cmath>
#include <random>

namespace px::test {
namespace {

struct HouseholdSoak : WorldFixture {
    FakeOverlayHost overlays;
    Random random{21};
    FakeEnvironment env{{"PX_AUTO_BOWL", "40"}};
    PropManager props{{overlays, *world, settings, defaults, random, env}};
    FoodManager food{overlays, *world, settings, random};
    HouseholdItems items{props, food};
    std::unique_ptr<CatManager> roster;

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
    roster = std::make_unique<CatManager>(std::move(c));
    props.attach(roster.get(), nullptr);
    food.attach(roster.get());
    roster->sync();

    std::mt19937 rng(99);
    auto uni = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    std::vector<WindowInfo> windows;
    std::uint32_t nextWindow = 1;
    std::set<PetId> everSeen;
    int treatsGone = 0, propUses = 0;
    std::size_t lastTreats = 0;
    for (int f = 0; f < 40000; ++f) {
        if (f % 300 == 150)
            food.drop({uni(100, 1300), uni(300, 850)}, 3);
        if (f % 900 == 450)
            for (Cat* pet : roster->pets()) {
                pet->hunger = uni(0, 1);
                pet->thirst = uni(0, 1);
                pet->bladder = uni(0, 1);
                pet->noticeFood();
            }
        if (f % 2000 == 1000)
            household(int(uni(1, 3.99)), int(uni(0, 1.99)));
        if (f % 2000 == 1000)
            roster->sync();
        if (f % 60 == 0) {
            double r = uni(0, 1);
            if (r < 0.3 && windows.size() < 6)
                windows.insert(windows.begin(),
                               win(nextWindow++, {uni(0, 1200), uni(50, 700), uni(150, 600), uni(80, 400)}));
            else if (r < 0.5 && !windows.empty())
                windows.erase(windows.begin() + std::ptrdiff_t(uni(0, double(windows.size()) - 0.01)));
            windowList.windows = windows;
        }
        clock.advance(1.0 / 30);
        roster->tick();

        std::set<PetId> here;
        std::map<PropKind, int> users;
        for (Cat* pet : roster->pets()) {
            here.insert(pet->id);
            everSeen.insert(pet->id);
            if (pet->usingProp) {
                ++users[*pet->usingProp];
                ++propUses;
            }
        }
        for (const auto& t : food.treats()) {
            ASSERT_TRUE(!t->claimedBy || here.contains(*t->claimedBy)) << "frame " << f;
            ASSERT_TRUE(std::isfinite(t->body.pos.x) && std::isfinite(t->body.pos.y));
        }
        ASSERT_LE(food.treats().size(), FoodManager::maxTreats);
        if (food.treats().size() < lastTreats)
            treatsGone += int(lastTreats - food.treats().size());
        lastTreats = food.treats().size();
        for (auto kind : propKind::allCases) {
            ASSERT_LE(users[kind], 1) << propKind::toString(kind) << " frame " << f;
            if (const Prop* p = props.prop(kind))
                ASSERT_TRUE(!p->usedBy || here.contains(*p->usedBy)) << "frame " << f;
        }
    }
    EXPECT_GT(everSeen.size(), 4u);
    EXPECT_GT(treatsGone, 10);
    EXPECT_GT(propUses, 0);
}

} // namespace
} // namespace px::test
