/*
 * Checks the choice of animals a household makes, then the sample pets and ready-made cat looks. A
 * Household is one of three fixed answers and HouseholdSpecies is the same choice as a set:
 * kinds() leads from answer to set, household() leads back and gives none for an empty set. The
 * set drops species that cannot be selected, both when it is built and when it is toggled.
 * SampleChoice carries state from call to call: offer() compares the new list with the one before,
 * so its result depends on the order of offers and toggles.
 */
#include "kit/model/CatPresets.h"
#include "kit/model/DogBreed.h"
#include "kit/model/Household.h"
#include "kit/model/HouseholdSpecies.h"
#include "kit/model/SampleChoice.h"
#include "kit/model/SamplePet.h"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace px;

namespace {
// The constructor filters, so a set written here with vogel or fisch comes out without them.
HouseholdSpecies set(std::set<Species> s) {
    return HouseholdSpecies(s);
}
// The optional fields start empty, cat and dog among them, so figure() finds nothing until a test
// fills one in.
SamplePet sample(const std::string& key) {
    return SamplePet{key, "katze", key, std::nullopt, std::nullopt, std::nullopt};
}
} // namespace

TEST(Household, ServiceWordsAreExactAndCaseSensitive) {
    struct Case {
        const char* word;
        std::optional<Household> want;
    };
    // The whole word must match: a capital letter, the English name and a trailing blank are each
    // refused.
    const Case cases[] = {{"katzen", Household::cats}, {"hunde", Household::dogs},
                          {"beides", Household::both}, {"Katzen", std::nullopt},
                          {"cats", std::nullopt},      {"", std::nullopt},
                          {"beides ", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(household::fromServer(c.word), c.want) << c.word;
    // There are two separate vocabularies, one for the service and one for toString(), and each
    // has to read back its own words. Mixing them fails, as the "katzen" line after the loop
    // shows.
    for (Household h : household::allCases) {
        EXPECT_EQ(household::fromServer(household::serverValue(h)), h);
        EXPECT_EQ(household::fromString(household::toString(h)), h);
    }
    EXPECT_EQ(household::fromString("katzen"), std::nullopt);
}

TEST(Household, KindsFollowTheTable) {
    EXPECT_EQ(household::kinds(Household::cats), set({Species::katze}));
    EXPECT_EQ(household::kinds(Household::dogs), set({Species::hund}));
    EXPECT_EQ(household::kinds(Household::both), set({Species::katze, Species::hund}));
    for (Household h : household::allCases) {
        EXPECT_EQ(household::kinds(h).household(), h);
        EXPECT_EQ(household::kinds(h).hasCats(), household::hasCats(h));
        EXPECT_EQ(household::kinds(h).hasDogs(), household::hasDogs(h));
    }
    EXPECT_EQ(household::title(Household::both), "Katzen und Hunde");
}

TEST(HouseholdSpecies, KeepsOnlySelectableSpecies) {
    EXPECT_EQ(set({Species::katze, Species::vogel}).species(), std::set<Species>{Species::katze});
    EXPECT_TRUE(set({Species::fisch, Species::andere}).isEmpty());
    // No answer gives the preset, not an empty set.
    EXPECT_EQ(HouseholdSpecies(std::optional<Household>{}), HouseholdSpecies::preset());
    EXPECT_EQ(HouseholdSpecies(std::optional<Household>{Household::dogs}), set({Species::hund}));

    auto h = set({Species::katze});
    h.toggle(Species::vogel);
    EXPECT_EQ(h, set({Species::katze}));
    h.toggle(Species::hund);
    EXPECT_EQ(h.ordered(), (std::vector<Species>{Species::katze, Species::hund}));
}

TEST(HouseholdSpecies, ToggledKeepingOneNeverEmptiesTheSet) {
    auto onlyDogs = set({Species::hund});
    // Plain toggle() does take out the last species, and the set then matches none of the three
    // answers. The lines below show the variant that refuses this.
    auto emptied = onlyDogs;
    emptied.toggle(Species::hund);
    EXPECT_TRUE(emptied.isEmpty());
    EXPECT_EQ(emptied.household(), std::nullopt);

    // None means refused: taking out hund would leave nothing. The call works on a copy, so the
    // caller has to store the result itself.
    EXPECT_EQ(onlyDogs.toggledKeepingOne(Species::hund), std::nullopt);
    EXPECT_EQ(onlyDogs, set({Species::hund})) << "the original stays as it was";
    EXPECT_EQ(onlyDogs.toggledKeepingOne(Species::katze), set({Species::katze, Species::hund}));
    EXPECT_EQ(set({Species::katze, Species::hund}).toggledKeepingOne(Species::katze), set({Species::hund}));
    // An unselectable species changes nothing, so the copy is never empty for it either.
    EXPECT_EQ(onlyDogs.toggledKeepingOne(Species::vogel), onlyDogs);

    // From every non-empty set, no species toggles it empty.
    for (auto start : {set({Species::katze}), set({Species::hund}), set({Species::katze, Species::hund})}) {
        for (Species s : species::allCases) {
            // A refusal comes back as none and passes; a set that comes back must hold at least
            // one species.
            auto next = start.toggledKeepingOne(s);
            EXPECT_TRUE(!next || !next->isEmpty());
        }
    }
}

TEST(HouseholdSpecies, IsLastAndTitles) {
    EXPECT_TRUE(set({Species::katze}).isLast(Species::katze));
    EXPECT_FALSE(set({Species::katze, Species::hund}).isLast(Species::katze));
    EXPECT_FALSE(HouseholdSpecies().isLast(Species::katze));
    // One species in the set is not enough; it must be the one asked about.
    EXPECT_FALSE(set({Species::hund}).isLast(Species::katze));

    // The titles are matched by position, so this table must follow the order of species::allCases
    // and have an entry for each species there.
    const char* titles[] = {"Katzen", "Hunde", "Kaninchen", "Meerschweinchen", "Hamster",
                            "Vogel",  "Pferd", "Reptil",    "Fisch",           "Anderes Tier"};
    for (std::size_t i = 0; i < species::allCases.size(); ++i)
        EXPECT_EQ(HouseholdSpecies::title(species::allCases[i]), titles[i]);
}

TEST(HouseholdSpecies, EqualSetsHashAlike) {
    std::unordered_set<HouseholdSpecies> seen;
    // The three inserts reach the same set by different ways: another order, a vogel that is
    // filtered out, and the table of kinds. Both equality and hash must ignore these differences
    // for one element to remain.
    seen.insert(set({Species::hund, Species::katze}));
    seen.insert(set({Species::katze, Species::hund, Species::vogel}));
    seen.insert(household::kinds(Household::both));
    EXPECT_EQ(seen.size(), 1u);
}

TEST(SampleChoice, OfferKeepsTheUsersChoice) {
    SampleChoice choice;
    std::vector<SamplePet> ab{sample("a"), sample("b")};
    // On the first offer every sample is new, so all start picked.
    choice.offer(ab);
    EXPECT_EQ(choice.chosen, (std::set<std::string>{"a", "b"}));

    choice.toggle("a");
    std::vector<SamplePet> abc{sample("a"), sample("b"), sample("c")};
    // Only c is new compared with the last offer, so only c is picked by itself; a was already
    // known and keeps its un-picked state.
    choice.offer(abc);
    EXPECT_EQ(choice.chosen, (std::set<std::string>{"b", "c"})) << "a stays un-picked, c starts picked";
    EXPECT_EQ(choice.offered(), (std::set<std::string>{"a", "b", "c"}));

    std::vector<SamplePet> c{sample("c")};
    // Withdrawn samples leave the picks: b goes although the user had not un-picked it. That a was
    // once un-picked is forgotten too, which the next offer shows.
    choice.offer(c);
    EXPECT_EQ(choice.chosen, (std::set<std::string>{"c"}));

    // A sample offered again after it was withdrawn counts as new.
    choice.offer(ab);
    EXPECT_EQ(choice.chosen, (std::set<std::string>{"a", "b"}));

    choice.toggle("zzz");
    EXPECT_TRUE(choice.chosen.contains("zzz")) << "toggling does not ask whether the key is offered";
}

TEST(SamplePet, FigureIsTheCatElseTheDog) {
    auto s = sample("x");
    EXPECT_EQ(s.figure(), std::nullopt);
    CatProfile dog = CatProfile::defaults()[1];
    dog.species = "dog";
    s.dog = dog;
    EXPECT_EQ(s.figure(), dog);
    // The dog is still set at this point, so this shows that the cat wins when both are there.
    s.cat = CatProfile::defaults()[0];
    EXPECT_EQ(s.figure(), CatProfile::defaults()[0]);
}

TEST(CatPresets, TwelveLooksInOrder) {
    const auto& all = CatPresets::all();
    // This has to stop the test on failure, since front() and back() below must not be called on
    // an empty list.
    ASSERT_EQ(all.size(), 12u);
    EXPECT_EQ(all.front().name, "Rote Tigerkatze");
    EXPECT_EQ(all.back().name, "Rot-weiß");
    EXPECT_EQ(&all, &CatPresets::all()) << "built once";
    auto byName = [&](std::string_view n) {
        for (const auto& p : all)
            if (p.name == n)
                return p.look;
        // ADD_FAILURE notes the miss and goes on. The fatal macros return without a value, which a
        // lambda that returns a look does not allow.
        ADD_FAILURE() << n;
        return CatAppearance{};
    };
    EXPECT_EQ(byName("Siam"), (CatAppearance{CoatPattern::colorpoint, "#5B4336", "#EFE3CF", "#3E2C22",
                                             "#5EA6E0", "#6A4B44"}));
    EXPECT_EQ(byName("Weiße Katze").secondary, "#FFFFFF");
    EXPECT_EQ(byName("Smoking-Kater").pattern, CoatPattern::tuxedo);
}
