/*
 * Pins down how a pet profile is made, compared and stored as JSON, and which names the closed
 * sets of species and coats accept. Several tests copy a built-in profile and change one field, so
 * a failure points at that field. Reading JSON yields a whole profile or nothing, which is why a
 * result is asserted before it is dereferenced. New names depend on the list passed in, while ids
 * are random and can be checked only by form and spread.
 */
#include "kit/model/CatProfile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <regex>

using namespace px;
using nlohmann::json;

namespace {
CatProfile named(std::string name) {
    auto p = CatProfile::defaults()[0];
    p.name = std::move(name);
    return p;
}
} // namespace

TEST(CatProfile, IsDogOnlyForExactDog) {
    struct Case {
        // An absent species and an empty one are separate cases, and neither makes a dog.
        std::optional<std::string> species;
        bool dog;
    } cases[] = {{"dog", true}, {std::nullopt, false}, {"hund", false}, {"Dog", false}, {"", false}};
    for (auto& c : cases) {
        CatProfile p = CatProfile::defaults()[0];
        p.species = c.species;
        EXPECT_EQ(p.isDog(), c.dog) << c.species.value_or("<absent>");
    }
}

TEST(CatProfile, MakeNewNamesSkipClashesAndRestartTheScan) {
    EXPECT_EQ(CatProfile::makeNew({}).name, "Katze 1");
    // Three profiles put the first candidate at 4, which none of them has.
    EXPECT_EQ(CatProfile::makeNew(CatProfile::defaults()).name, "Katze 4");
    // The candidate starts at 3, clashes with the second profile, moves to 4, and the scan restarts.
    std::vector<CatProfile> two{named("Katze 2"), named("Katze 3")};
    EXPECT_EQ(CatProfile::makeNew(two).name, "Katze 4");
    // The order matters here: 3 clashes with the second profile and gives 4, which the first
    // profile holds. A scan that went on without restarting would return the duplicate "Katze 4".
    std::vector<CatProfile> tricky{named("Katze 4"), named("Katze 3")};
    EXPECT_EQ(CatProfile::makeNew(tricky).name, "Katze 5");
}

TEST(CatProfile, MakeNewGivesFreshIdAndBalancedCat) {
    std::regex idForm("cat-[0-9a-f]{8}");
    std::set<std::string> ids;
    for (int i = 0; i < 50; ++i) {
        auto p = CatProfile::makeNew({});
        EXPECT_TRUE(std::regex_match(p.id, idForm)) << p.id;
        EXPECT_TRUE(p.enabled);
        // Fails if either optional is set, because a new profile must be a plain cat with
        // generated art.
        EXPECT_FALSE(p.species || p.sprite);
        EXPECT_EQ(p.personality, Personality::balanced());
        ids.insert(p.id);
    }
    // Eight hex digits allow a rare repeat, so the bound leaves room for one while still catching
    // a constant or barely varying id.
    EXPECT_GT(ids.size(), 45u);
}

TEST(CatProfile, DefaultsAreTheThreeHouseCats) {
    auto& d = CatProfile::defaults();
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].id, "nelo");
    EXPECT_EQ(d[1].appearance.pattern, CoatPattern::calico);
    EXPECT_EQ(d[2].appearance.eyes, "#A9A548");
    EXPECT_DOUBLE_EQ(d[1].personality.sleepiness, 0.75);
    EXPECT_DOUBLE_EQ(Personality::balanced().shyness, 0.4);
}

TEST(CatProfile, JsonLeavesOutAbsentOptionalsAndRoundTrips) {
    auto p = CatProfile::defaults()[0];
    auto j = toJson(p);
    EXPECT_FALSE(j.contains("species"));
    EXPECT_FALSE(j.contains("sprite"));
    EXPECT_EQ(j["appearance"]["pattern"], "van");
    // Going through dump and parse proves that the text form, not just the json object, keeps
    // every compared field.
    auto back = profileFromJson(json::parse(j.dump()));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, p);

    p.species = "dog";
    p.sprite = "beagle";
    auto again = profileFromJson(toJson(p));
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, p);
}

TEST(CatProfile, JsonReadingFailsWholeOnMissingOrMistypedKeys) {
    auto good = toJson(CatProfile::defaults()[1]);
    auto nullSprite = good;
    // A null sprite reads as absent and is no error, unlike the wrong types below.
    nullSprite["sprite"] = nullptr;
    auto r = profileFromJson(nullSprite);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->sprite);

    std::vector<std::function<void(json&)>> breakers{
        [](json& j) { j.erase("enabled"); },
        [](json& j) { j["enabled"] = "yes"; },
        [](json& j) { j["appearance"].erase("nose"); },
        [](json& j) { j["appearance"]["pattern"] = "spotted"; },
        [](json& j) { j["personality"]["shyness"] = "0.3"; },
        [](json& j) { j["species"] = 3; },
        [](json& j) { j.erase("id"); },
    };
    for (std::size_t i = 0; i < breakers.size(); ++i) {
        // Each breaker gets its own copy, so one case's damage cannot make the next one fail.
        auto j = good;
        breakers[i](j);
        EXPECT_FALSE(profileFromJson(j)) << "case " << i;
    }
}

TEST(CatProfile, EqualityAndHashFollowTheFields) {
    auto a = CatProfile::defaults()[0].appearance;
    auto b = a;
    b.base = "#c9824a"; // same colour, other letter case: a different appearance
    EXPECT_NE(a, b);
    Personality p = Personality::balanced(), q = p;
    // 0.0 and -0.0 compare equal but differ in their bits, so a hash over the raw bits would break
    // the rule that equal values hash alike.
    p.activity = 0.0;
    q.activity = -0.0;
    EXPECT_EQ(p, q);
    EXPECT_EQ(std::hash<Personality>{}(p), std::hash<Personality>{}(q));
    EXPECT_EQ(std::hash<CatProfile>{}(CatProfile::defaults()[2]),
              std::hash<CatProfile>{}(CatProfile::defaults()[2]));
}

TEST(CatProfile, ClosedSetsKeepTheirOrderAndRawValues) {
    EXPECT_EQ(species::allCases.size(), 10u);
    EXPECT_EQ(species::toString(species::allCases[3]), "meerschweinchen");
    EXPECT_EQ(species::title(Species::andere), "Anderes Tier");
    // Two species share one emoji, so an emoji cannot serve to look a species up.
    EXPECT_EQ(species::emoji(Species::meerschweinchen), species::emoji(Species::hamster));
    EXPECT_FALSE(species::fromString("Katze"));
    EXPECT_EQ(coat::allCases.size(), 8u);
    EXPECT_EQ(coat::displayName(CoatPattern::calico), "Glückskatze (Calico)");
    EXPECT_EQ(coat::fromString("colorpoint"), CoatPattern::colorpoint);
    EXPECT_FALSE(coat::fromString("Van"));
}
