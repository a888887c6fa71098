// Reading the service's sample pets, and the body of a new dog.
#include "kit/api/PetsAPI.h"
#include "kit/sprites/Dogs.h"

#include <gtest/gtest.h>

#include <regex>

using namespace px;
using nlohmann::json;

namespace {

// Serves twice: as the profile of a cat that reads in full, and as the profile of a dog of a
// built-in breed, where it must have no effect.
const char* const catProfile = R"({"id": "sample-mimi", "name": "Mimi", "enabled": true,
    "appearance": {"pattern": "tabby", "base": "#B98A5A", "secondary": "#EAD8BE", "accent": "#6E4A2E",
                   "eyes": "#8BBF4A", "nose": "#D98A8A"},
    "personality": {"activity": 0.6, "sleepiness": 0.4, "curiosity": 0.8, "shyness": 0.3, "sociability": 0.6}})";

// Keeps the order of the samples, so the tests can compare which ones are offered and in what
// order. An empty household means no choice has been made.
std::vector<std::string> keys(const std::vector<SamplePet>& samples, std::optional<Household> household) {
    std::vector<std::string> out;
    for (const auto& s : samples)
        if (PetsAPI::offered(s, household))
            out.push_back(s.key);
    return out;
}

} // namespace

// A sample needs a string key and a string name. The species may be missing or null, but a number
// fails the whole list, stricter than PetSyncAnswer, which takes such an entry for a cat.
TEST(PetsAPI, UnreadableSampleListsFailAsAWhole) {
    for (const char* body : {
             R"({})",                                                     // no samples
             R"({"samples": {}})",                                        // not a list
             R"({"samples": [{"key": "a"}]})",                            // no name
             R"({"samples": [{"name": "A"}]})",                           // no key
             R"({"samples": [{"key": "a", "name": 3}]})",                 // name a number
             R"({"samples": [{"key": 1, "name": "A"}]})",                 // key a number
             R"({"samples": [{"key": "a", "name": "A", "species": 3}]})", // species a number
             R"({"samples": ["a"]})",                                     // no object
             R"(nicht json)",
             R"([])",
         }) {
        auto r = PetsAPI::readSamples(body);
        // The body is the failure label, since these rows have no names; stopping here keeps
        // error() from being called on a success.
        ASSERT_FALSE(r) << body;
        EXPECT_EQ(r.error().status, -1) << body;
        EXPECT_EQ(r.error().message, "Die Antwort des Servers war nicht lesbar.") << body;
    }
}

TEST(PetsAPI, SamplesAndWhichHouseholdsGetThem) {
    auto empty = PetsAPI::readSamples(R"({"samples": []})");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());

    // Taken from the breed table rather than written out, so the expectations below follow the
    // table when a breed's look or text changes.
    const auto& balu = Dogs::breeds().front();
    // Seven samples go in. A bad profile or about text costs only that field, while a key unfit as
    // a file name costs the sample.
    json body = {
        {"samples",
         {{{"key", "mimi"}, {"name", "Mimi"}, {"profile", json::parse(catProfile)}, {"about", "Getigert"}},
          {{"key", "flocke"}, {"species", "katze"}, {"name", "Flocke"}, {"profile", "x"}, {"about", 5}},
          {{"key", "hopsi"}, {"species", "kaninchen"}, {"name", "Hopsi"}},
          {{"key", balu.key}, {"species", "hund"}, {"name", "Bruno"}, {"profile", json::parse(catProfile)}},
          {{"key", "wuffi"}, {"species", "hund"}, {"name", "Wuffi"}, {"about", "Eigener Text"}},
          {{"key", "../etc"}, {"species", "hund"}, {"name", "Pfad"}},
          {{"key", "nullart"}, {"species", nullptr}, {"name", "Null"}}}}};
    auto r = PetsAPI::readSamples(body.dump());
    ASSERT_TRUE(r) << r.error().message;
    const auto& s = *r;
    ASSERT_EQ(s.size(), 6u); // the key that could name a path is left out

    EXPECT_EQ(s[0].species, "katze"); // no species: a cat
    ASSERT_TRUE(s[0].cat);
    EXPECT_EQ(s[0].cat->name, "Mimi");
    EXPECT_EQ(s[0].about, "Getigert");
    EXPECT_FALSE(s[0].dog);

    EXPECT_FALSE(s[1].cat); // a profile that does not read
    EXPECT_FALSE(s[1].about);
    EXPECT_EQ(s[1].name, "Flocke");

    // A species that is neither cat nor dog keeps its key and name but gets no profile of either
    // kind.
    EXPECT_FALSE(s[2].cat);
    EXPECT_FALSE(s[2].dog);

    // A built-in breed: its look under the sample's key and name, its text; the profile is ignored.
    EXPECT_FALSE(s[3].cat);
    ASSERT_TRUE(s[3].dog);
    EXPECT_EQ(s[3].dog->id, balu.key);
    EXPECT_EQ(s[3].dog->name, "Bruno");
    EXPECT_EQ(s[3].dog->sprite, balu.key);
    EXPECT_EQ(s[3].dog->appearance, balu.appearance);
    EXPECT_EQ(s[3].dog->personality, balu.personality);
    EXPECT_TRUE(s[3].dog->isDog());
    EXPECT_EQ(s[3].about, balu.about);

    EXPECT_FALSE(s[4].dog); // no breed of that key
    EXPECT_EQ(s[4].about, "Eigener Text");
    EXPECT_EQ(s[5].species, "katze"); // null species

    // Without a choice, or with both, nothing is filtered. The split is dogs against the rest: the
    // rabbit hopsi goes to cat households, and wuffi counts as a dog by species although no breed
    // matches its key.
    EXPECT_EQ(keys(s, std::nullopt),
              (std::vector<std::string>{"mimi", "flocke", "hopsi", balu.key, "wuffi", "nullart"}));
    EXPECT_EQ(keys(s, Household::both), keys(s, std::nullopt));
    EXPECT_EQ(keys(s, Household::cats), (std::vector<std::string>{"mimi", "flocke", "hopsi", "nullart"}));
    EXPECT_EQ(keys(s, Household::dogs), (std::vector<std::string>{balu.key, "wuffi"}));
}

TEST(PetsAPI, NewDogBody) {
    auto id = PetsAPI::newDogId();
    // The pattern fixes the form of a new id, dog- and eight lowercase hex digits, which also fits
    // the id rule that PetSyncAnswer applies.
    EXPECT_TRUE(std::regex_match(id, std::regex("dog-[0-9a-f]{8}"))) << id;
    EXPECT_NE(PetsAPI::newDogId(), PetsAPI::newDogId());

    // 30 characters, umlauts among them: only the first 24 go out.
    auto plain = PetsAPI::dogBody(id, "Ölaf der Große vom Bärental Üb", std::nullopt, 1234);
    ASSERT_EQ(plain["pets"].size(), 1u);
    const auto& pet = plain["pets"][0];
    EXPECT_EQ(pet["id"], id);
    EXPECT_EQ(pet["species"], "hund");
    EXPECT_EQ(pet["updatedAt"], 1234);
    // Without a breed the profile holds only name and species, with no sprite. The species is dog
    // inside the profile but hund on the entry around it.
    EXPECT_EQ(pet["profile"], (json{{"name", "Ölaf der Große vom Bären"}, {"species", "dog"}}));

    const auto& breed = Dogs::breeds()[1];
    auto withBreed = PetsAPI::dogBody(id, "Fips", breed, 1);
    // With a breed, its key becomes the sprite and its personality goes along.
    EXPECT_EQ(withBreed["pets"][0]["profile"]["sprite"], breed.key);
    EXPECT_EQ(withBreed["pets"][0]["profile"]["personality"], toJson(breed.personality));
}
