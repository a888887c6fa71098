// Sample pets and their adoption against px-service: the catalogue, adoption that never adopts a
// sample twice, adopted pets arriving through the sync, and a dog of the user's own.
#include "AccountFixture.h"

#include "kit/api/CatSync.h"
#include "kit/api/PetsAPI.h"
#include "kit/sprites/Dogs.h"

#include <algorithm>

namespace px::test {

using nlohmann::json;

struct Samples : AccountFixture {
    PetsAPI pets() { return PetsAPI(*client, clock); }
    std::string count(const std::string& where) {
        return sqlText("SELECT count(*) FROM pets WHERE " + where);
    }
};

TEST_F(Samples, TheCatalogueForEachHousehold) {
    // The catalogue needs no sign-in.
    auto all = pets().samples(std::nullopt);
    ASSERT_TRUE(all) << all.error().message;
    auto cats = pets().samples(Household::cats);
    auto dogs = pets().samples(Household::dogs);
    auto both = pets().samples(Household::both);
    ASSERT_TRUE(cats && dogs && both);
    EXPECT_EQ(*both, *all);
    EXPECT_GE(cats->size(), 3u);
    EXPECT_GE(dogs->size(), 2u);
    EXPECT_EQ(cats->size() + dogs->size(), all->size());
    for (const auto& s : *cats) {
        EXPECT_EQ(s.species, "katze");
        ASSERT_TRUE(s.cat) << s.key; // every sample cat comes with its look
        EXPECT_EQ(s.cat->name, s.name);
        EXPECT_TRUE(s.about) << s.key;
    }
    for (const auto& s : *dogs) {
        ASSERT_TRUE(s.dog) << s.key; // every sample dog is one of the built-in breeds
        EXPECT_EQ(s.dog->sprite, s.key);
        EXPECT_TRUE(s.about) << s.key;
    }
}

TEST_F(Samples, AdoptionIsRememberedByKeyAndArrivesThroughTheSync) {
    // Nothing to adopt sends nothing, even without a sign-in.
    EXPECT_TRUE(pets().adopt({}));
    auto refused = pets().adopt({"mimi"});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().status, 401);

    signIn();
    auto unknown = pets().adopt({"mimi", "gibtsnicht"});
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().status, 400);
    EXPECT_EQ(count("1"), "0"); // nothing of a refused adoption stays

    ASSERT_TRUE(pets().adopt({"mimi", "balu", "mimi"}));
    // A retry after a lost answer, and a later adoption that names the same sample again.
    ASSERT_TRUE(pets().adopt({"mimi", "balu"}));
    ASSERT_TRUE(pets().adopt({"kasimir", "balu"}));
    EXPECT_EQ(count("sample = 'mimi'"), "1");
    EXPECT_EQ(count("sample = 'balu'"), "1");
    EXPECT_EQ(count("sample = 'kasimir'"), "1");
    // Even after the adopted pet was deleted, the sample is not adopted again.
    sql("UPDATE pets SET deleted = 1 WHERE sample = 'kasimir'");
    ASSERT_TRUE(pets().adopt({"kasimir"}));
    EXPECT_EQ(count("sample = 'kasimir'"), "1");

    // The adopted pets reach a device as pets made elsewhere: new cats with the sample's look,
    // and the dog in the account's dogs.
    std::vector<CatProfile> cats;
    CatSync::Hooks hooks;
    hooks.read = [&] { return cats; };
    hooks.write = [&](std::vector<CatProfile> list) { cats = std::move(list); };
    AccountSession::Storage none{[](const std::string&) { return std::optional<json>(); },
                                 [](const std::string&, std::optional<json>) {}};
    CatSync sync(*session, SyncStateStore(none), queue, background, clock, hooks);
    sync.signedIn();
    queue.runPending();
    auto samples = pets().samples(std::nullopt);
    ASSERT_TRUE(samples);
    auto mimi = std::ranges::find_if(*samples, [](const SamplePet& s) { return s.key == "mimi"; });
    ASSERT_NE(mimi, samples->end());
    auto arrived = std::ranges::find_if(cats, [](const CatProfile& c) { return c.name == "Mimi"; });
    ASSERT_NE(arrived, cats.end());
    EXPECT_TRUE(arrived->id.starts_with("pet-"));
    EXPECT_EQ(arrived->appearance, mimi->cat->appearance);
    ASSERT_EQ(sync.dogs().size(), 1u);
    EXPECT_EQ(sync.dogs()[0].sprite, "balu");
    // The device's own id is bound at the service with the second push.
    EXPECT_EQ(sqlText("SELECT local_id FROM pets WHERE sample = 'mimi'"), arrived->id);
    // A second run adds nothing.
    sync.sync();
    queue.runPending();
    EXPECT_EQ(std::ranges::count_if(cats, [](const CatProfile& c) { return c.name == "Mimi"; }), 1);
}

TEST_F(Samples, ADogOfTheUsersOwn) {
    signIn();
    auto id = pets().addDog("Bello vom Rhein und der Mosel!!", Dogs::breeds()[0]);
    ASSERT_TRUE(id) << id.error().message;
    EXPECT_TRUE(id->starts_with("dog-"));
    EXPECT_EQ(sqlText("SELECT name FROM pets WHERE local_id = '" + *id + "'"), "Bello vom Rhein und der ");
    EXPECT_EQ(sqlText("SELECT species FROM pets WHERE local_id = '" + *id + "'"), "hund");

    session->signOut(false);
    auto refused = pets().addDog("Fips", std::nullopt);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().status, 401);
}

} // namespace px::test
