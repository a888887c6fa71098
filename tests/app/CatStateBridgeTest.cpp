// The pets' state for the account sync: what the roster hands over, and what it takes from
// elsewhere (only pets that are away take anything).
#include "app/account/CatStateBridge.h"
#include "PetFixture.h"

#include <gtest/gtest.h>

using namespace px;
using px::test::PetFixture;

namespace {

struct CountingStores final : PetStores {
    std::vector<std::string> affectionSaved;
    int needsSaves = 0;
    void saveAffection(const Cat& pet) override { affectionSaved.push_back(pet.profile.id); }
    void saveNeeds(const std::vector<Cat*>&) override { ++needsSaves; }
};

struct StateBridge : PetFixture {
    CountingStores counting;
};

} // namespace

TEST_F(StateBridge, CurrentHasFourValuesForEveryPet) {
    EXPECT_TRUE(CatStateBridge::current(roster.pets()).empty());
    Cat& mia = add("Mia");
    add("Lou");
    add("Rex", true);
    mia.hunger = 0.25;
    mia.affection = 0.8;
    auto map = CatStateBridge::current(roster.pets());
    ASSERT_EQ(map.size(), 3u);
    for (const auto& [id, values] : map)
        EXPECT_EQ(values.size(), 4u) << id;
    EXPECT_EQ(map["Mia-id"]["hunger"], 0.25);
    EXPECT_EQ(map["Mia-id"]["affection"], 0.8);
}

TEST_F(StateBridge, OnlyPetsAwayTakeTheValuesBroughtIntoRange) {
    Cat& here = add("Mia");
    Cat& away = add("Lou");
    Cat& onlyLove = add("Rex");
    away.isOutside = true;
    onlyLove.isOutside = true;
    here.hunger = away.hunger = onlyLove.hunger = 0.5;
    onlyLove.thirst = 0.4;
    PetState::Map map{
        {"Mia-id", {{"hunger", 0.9}, {"affection", 0.9}}},
        {"Lou-id", {{"hunger", 1.7}, {"thirst", -0.3}, {"bladder", 0.2}, {"affection", 0.01}, {"other", 3}}},
        {"Rex-id", {{"affection", 0.6}}},
    };
    CatStateBridge::adopt(map, roster.pets(), counting);
    EXPECT_EQ(here.hunger, 0.5); // on this computer: its own values
    EXPECT_EQ(away.hunger, 1.0);
    EXPECT_EQ(away.thirst, 0.0);
    EXPECT_EQ(away.bladder, 0.2);
    EXPECT_EQ(away.affection, 0.05);
    EXPECT_EQ(onlyLove.affection, 0.6);
    EXPECT_EQ(onlyLove.hunger, 0.5); // a missing key keeps the value
    EXPECT_EQ(onlyLove.thirst, 0.4);
    EXPECT_EQ(counting.affectionSaved, (std::vector<std::string>{"Lou-id", "Rex-id"}));
    EXPECT_EQ(counting.needsSaves, 1);

    // An empty map changes nothing and still saves the needs once.
    CatStateBridge::adopt({}, roster.pets(), counting);
    EXPECT_EQ(counting.needsSaves, 2);
    EXPECT_EQ(counting.affectionSaved.size(), 2u);
}
