/*
 * Checks the wire format of the pet sync and the state kept between runs. PetSyncPush turns local
 * cats, dogs and tombstones into the outgoing body, looking up stamps and service ids in a
 * SyncState by local id; PetSyncAnswer turns the service's body back into cats, dogs and states
 * keyed by id. An answer with a broken required field is rejected whole, while a bad optional one
 * falls back on its own. SyncState has to survive storage as an object or as JSON text, and stored
 * data that does not read becomes an empty state. One round trip joins both directions by echoing
 * a push back into the reader.
 */
#include "kit/api/PetState.h"
#include "kit/api/PetSyncAnswer.h"
#include "kit/api/PetSyncPush.h"
#include "kit/api/SyncState.h"
#include "kit/api/SyncStateStore.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

using namespace px;
using nlohmann::json;

namespace {

// Holds just the four fields an entry cannot do without. The id, species, state and profile are
// optional, so tests add them where they matter.
json pet(std::string petId, std::string name, std::int64_t updatedAt = 5, bool deleted = false) {
    return {{"petId", petId}, {"name", name}, {"updatedAt", updatedAt}, {"deleted", deleted}};
}

// The entries are objects, so nlohmann makes an array of the list; a list of string-and-value
// pairs would have become an object instead.
json answer(std::initializer_list<json> pets) {
    return {{"pets", json(pets)}};
}

} // namespace

TEST(PetSyncAnswer, UnreadableAnswersFailAsAWhole) {
    struct Row {
        const char* what;
        std::string body;
    };
    json good = pet("p1", "Mia");
    // Copies the good entry on each call, so a row has exactly one defect and its failure can be
    // blamed on that field. A key the good entry lacks, such as id, is added.
    auto with = [&](const char* key, json v) {
        json e = good;
        e[key] = v;
        return answer({e}).dump();
    };
    auto without = [&](const char* key) {
        json e = good;
        e.erase(key);
        return answer({e}).dump();
    };
    // The id may be missing, as the good entry shows, but once present it must be a string. The
    // largest unsigned 64-bit number is a valid JSON integer that does not fit the signed stamp,
    // so it has to fail rather than wrap to -1.
    const Row rows[] = {
        {"not JSON", "{\"pets\": ["},
        {"not an object", "[]"},
        {"no pets", "{}"},
        {"pets not a list", R"({"pets": {}})"},
        {"an entry no object", R"({"pets": [3]})"},
        {"stamp with a fraction", with("updatedAt", 1.5)},
        {"stamp as text", with("updatedAt", "5")},
        {"stamp beyond 64 bits", with("updatedAt", json(std::numeric_limits<std::uint64_t>::max()))},
        {"deleted as number", with("deleted", 1)},
        {"id as number", with("id", 7)},
        {"name as null", with("name", nullptr)},
        {"no petId", without("petId")},
        {"no name", without("name")},
        {"no updatedAt", without("updatedAt")},
        {"no deleted", without("deleted")},
    };
    for (const auto& row : rows) {
        auto read = PetSyncAnswer::read(row.body);
        // ASSERT rather than EXPECT, because the error is only there to be read once the result is
        // known to be a failure.
        ASSERT_FALSE(read) << row.what;
        EXPECT_EQ(read.error().status, -1) << row.what;
        EXPECT_EQ(read.error().message, "Die Antwort des Servers war nicht lesbar.") << row.what;
    }
}

TEST(PetSyncAnswer, LenientFieldsAndEmptyList) {
    // An empty list is a valid answer, unlike a missing one: it succeeds with nothing in it.
    auto empty = PetSyncAnswer::read(std::string(R"({"pets": []})"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->cats.empty());
    EXPECT_TRUE(empty->states.empty());
    EXPECT_TRUE(empty->dogs.empty());

    // A negative stamp is accepted as it is; only its type and its 64-bit range are checked.
    json odd = pet("p1", "Mia", -3);
    // A species that is no string counts as a cat, a profile that is no object is dropped, and
    // unknown keys are ignored. None of these costs the entry, let alone the answer.
    odd["species"] = 3;
    odd["profile"] = "x";
    odd["extra"] = {{"anything", true}};
    json rabbit = pet("p2", "Hoppel");
    rabbit["species"] = "kaninchen";
    auto read = PetSyncAnswer::read(answer({odd, rabbit}));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->cats.size(), 1u); // other species never reach the cat list
    EXPECT_EQ(read->cats[0].species, "katze");
    EXPECT_FALSE(read->cats[0].profile);
    EXPECT_FALSE(read->cats[0].id);
    EXPECT_EQ(read->cats[0].updatedAt, -3);
}

TEST(PetSyncAnswer, StatesAndDogs) {
    json a = pet("p1", "Mia");
    a["id"] = "cat-1";
    a["state"] = {{"hunger", 0.5}};
    // Shares the id cat-1 with the entry before it under another petId. The later state replaces
    // the earlier one as a whole, so hunger ends at 0.7, not 0.5.
    json later = pet("p9", "Mia");
    later["id"] = "cat-1";
    later["state"] = {{"hunger", 0.7}, {"mood", "froh"}};
    json noObject = pet("p3", "Lou");
    noObject["id"] = "cat-3";
    noObject["state"] = 4;
    // With no id of its own, this dog takes its petId d1 as id. Its state is still not recorded,
    // since states are kept only for entries that carry an id.
    json dogByPetId = pet("d1", "Bello");
    dogByPetId["species"] = "hund";
    dogByPetId["state"] = {{"hunger", 1}};
    // A deleted dog is left out of the dog list, which is why dogs[1] below is dog-3 and not
    // dog-2.
    json goneDog = pet("d2", "Rex", 5, true);
    goneDog["species"] = "hund";
    goneDog["id"] = "dog-2";
    json dog = pet("d3", "Fiffi");
    dog["species"] = "hund";
    dog["id"] = "dog-3";
    dog["profile"] = {{"personality",
                       {{"activity", 0.9},
                        {"sleepiness", 0.1},
                        {"curiosity", 0.5},
                        {"shyness", 0.2},
                        {"sociability", 0.8}}}};

    auto read = PetSyncAnswer::read(answer({a, later, noObject, dogByPetId, goneDog, dog}));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->states.size(), 1u); // a later entry wins; no id, no state; a non-object is none
    EXPECT_EQ(read->states["cat-1"], later["state"]);
    ASSERT_EQ(read->dogs.size(), 2u);
    EXPECT_EQ(read->dogs[0].id, "d1");
    EXPECT_EQ(read->dogs[0].name, "Bello");
    EXPECT_TRUE(read->dogs[0].isDog());
    EXPECT_EQ(read->dogs[1].id, "dog-3");
    EXPECT_DOUBLE_EQ(read->dogs[1].personality.activity, 0.9);
    // Both entries for cat-1 stay in the cat list; only the states are merged by id. The third cat
    // is therefore cat-3, kept although its state was no object.
    ASSERT_EQ(read->cats.size(), 3u);
    EXPECT_EQ(read->cats[2].id, "cat-3");
}

TEST(PetSyncAnswer, IdsBreakingTheSafeIdRuleAreLeftOut) {
    struct Row {
        const char* what;
        json entry;
        bool kept;
    };
    // Assigning to the json copies the characters, so the entry does not depend on the temporary
    // strings whose c_str() is passed in below.
    auto withId = [](json e, const char* id) {
        e["id"] = id;
        return e;
    };
    auto dog = [](json e) {
        e["species"] = "hund";
        return e;
    };
    // A usable id is 1 to 64 characters long, has no slash and does not start with a dot. Without
    // an id, a dog is judged by its petId and a cat by the local id made from it. The petId
    // 00000/../etc is exactly 12 characters long, so the slashes fall within the tail that
    // localIdForPet keeps. Once a dog has a good id, its petId no longer decides.
    const Row rows[] = {
        {"plain id", withId(pet("p", "A"), "A-1_b.c"), true},
        {"parent folder", withId(pet("p", "A"), "../x"), false},
        {"slash", withId(pet("p", "A"), "a/b"), false},
        {"leading dot", withId(pet("p", "A"), ".hidden"), false},
        {"empty", withId(pet("p", "A"), ""), false},
        {"65 characters", withId(pet("p", "A"), std::string(65, 'a').c_str()), false},
        {"64 characters", withId(pet("p", "A"), std::string(64, 'a').c_str()), true},
        {"id-less cat, plain service id", pet("0123456789abcdef", "A"), true},
        {"id-less cat, slash in the kept tail", pet("00000/../etc", "A"), false},
        {"id-less dog, unsafe service id", dog(pet("../d", "A")), false},
        {"dog with a safe id, unsafe service id", dog(withId(pet("../d", "A"), "dog-1")), true},
    };
    for (const auto& row : rows) {
        json e = row.entry;
        e["state"] = {{"hunger", 0.2}};
        auto read = PetSyncAnswer::read(answer({e}));
        ASSERT_TRUE(read) << row.what;
        // A refused entry is counted and skipped, and the answer around it still reads. This
        // differs from a malformed field, which fails the whole answer.
        EXPECT_EQ(read->refused, row.kept ? 0 : 1) << row.what;
        EXPECT_EQ(read->cats.size() + read->dogs.size(), row.kept ? 1u : 0u) << row.what;
        // A refused entry must not leave its state behind either, or that state would be filed
        // under the very id that was turned down.
        if (!row.kept) {
            EXPECT_TRUE(read->states.empty()) << row.what;
        }
    }
    // Keeps the last 12 characters of the service id: of these 19, the first 7 are cut. A shorter
    // id such as abc is used whole.
    EXPECT_EQ(PetSyncAnswer::localIdForPet("0123456789abcdefghi"), "pet-789abcdefghi");
    EXPECT_EQ(PetSyncAnswer::localIdForPet("abc"), "pet-abc");
}

TEST(PetSyncPush, BodyOrderAndOptionalKeys) {
    SyncState state;
    // With nothing to send, the pets key still goes out with an empty list. The extra parentheses
    // keep the preprocessor from splitting the macro's arguments at the commas inside the braces.
    EXPECT_EQ((PetSyncPush{{}, {}, &state, {}}.body()), json::parse(R"({"pets": []})"));

    auto cats = CatProfile::defaults();
    ASSERT_GE(cats.size(), 2u);
    // Cutting the list to two cats fixes the count checked below: two cats, one dog and one
    // tombstone make four entries.
    cats.resize(2);
    CatProfile dog = cats[0];
    dog.id = "dog-1";
    dog.species = "dog";
    CatProfile quietDog = dog;
    quietDog.id = "dog-2";
    // The first cat has a stamp but no service id, the second the reverse. Each thus shows one
    // default of the other: a missing stamp goes out as 0, a missing service id leaves the key
    // out.
    state.updatedAt[cats[0].id] = 1700;
    state.petIds[cats[1].id] = "srv-2";
    state.tombstones["gone"] = 1800;
    // The push holds a pointer to the state, so the state has to outlive it. The callback gives
    // three kinds of answer: values, an empty object, or nothing for dog-2.
    PetSyncPush push{cats, {dog, quietDog}, &state, [&](const std::string& id) -> std::optional<json> {
                         if (id == cats[0].id || id == "dog-1")
                             return json{{"hunger", 0.25}};
                         if (id == cats[1].id)
                             return json::object(); // held, nothing known: no state goes out
                         return std::nullopt;
                     }};
    json body = push.body();
    const json& pets = body["pets"];
    // Entries come in a fixed order: cats, then dogs, then tombstones. The dog without a state is
    // missing altogether, whereas a cat without one is still sent.
    ASSERT_EQ(pets.size(), 4u);
    EXPECT_EQ(pets[0]["id"], cats[0].id);
    EXPECT_EQ(pets[0]["species"], "katze");
    EXPECT_EQ(pets[0]["updatedAt"], 1700);
    EXPECT_FALSE(pets[0].contains("petId"));
    EXPECT_EQ(pets[0]["state"], (json{{"hunger", 0.25}}));
    EXPECT_EQ(profileFromJson(pets[0]["profile"]).value(), cats[0]);
    EXPECT_EQ(pets[1]["updatedAt"], 0);
    EXPECT_EQ(pets[1]["petId"], "srv-2");
    EXPECT_FALSE(pets[1].contains("state"));
    // Comparing the whole object shows what a dog entry leaves out: no profile and no petId. The
    // local species dog is written as hund on the wire.
    EXPECT_EQ(pets[2],
              (json{{"id", "dog-1"}, {"species", "hund"}, {"updatedAt", 0}, {"state", {{"hunger", 0.25}}}}));
    EXPECT_EQ(pets[3], (json{{"id", "gone"}, {"deleted", true}, {"updatedAt", 1800}}));
}

TEST(PetSyncPush, StateObjectKeepsRemoteValuesUnderLiveOnes) {
    json remote = {{"mood", "froh"}, {"hunger", 0.9}, {"affection", 0.1}};
    // Three layers, the later one winning: remote values, live numbers, then affection. Hunger
    // goes from 0.9 to 0.3 and affection from 0.1 to 0.6, while mood survives because nothing live
    // replaces it. The NAN thirst is skipped, as JSON has no way to write it.
    json s = PetSyncPush::stateObject(remote, {{"hunger", 0.3}, {"thirst", NAN}}, 0.6);
    EXPECT_EQ(s, (json{{"mood", "froh"}, {"hunger", 0.3}, {"affection", 0.6}}));
    EXPECT_EQ(PetSyncPush::stateObject(std::nullopt, {}, std::nullopt), json::object());
}

TEST(PetSyncWire, PushedCatsComeBackAsTheyWent) {
    auto cats = CatProfile::defaults();
    // An umlaut and quotation marks have to survive both the escaping in dump and the parsing on
    // the way back.
    cats[0].name = "Müsli \"die Kleine\"";
    SyncState state;
    state.updatedAt[cats[0].id] = 42;
    // The callback is left empty here although there are cats to send, so the push has to cope
    // without one.
    json pushed = PetSyncPush{cats, {}, &state, {}}.body();
    // What the service echoes: the entries as pushed, each with its service id and name.
    json echoed = json::array();
    int n = 0;
    for (json e : pushed["pets"]) {
        // The push leaves out name and deleted, and petId for a cat the service does not know yet.
        // The reader requires all of them, so the echo fills them in; updatedAt is already there.
        e["petId"] = "srv-" + std::to_string(++n);
        e["name"] = e["profile"]["name"];
        e["deleted"] = false;
        echoed.push_back(e);
    }
    auto read = PetSyncAnswer::read(json{{"pets", echoed}}.dump());
    ASSERT_TRUE(read);
    ASSERT_EQ(read->cats.size(), cats.size());
    for (std::size_t i = 0; i < cats.size(); ++i) {
        EXPECT_EQ(read->cats[i].id, cats[i].id);
        EXPECT_EQ(read->cats[i].profile, cats[i]);
        EXPECT_EQ(read->cats[i].name, cats[i].name);
    }
    EXPECT_EQ(read->cats[0].updatedAt, 42);
}

// PetState lists affection, hunger, thirst and bladder in that order. Affection has a floor of
// 0.05 and the others of 0; the cap of 1 shows for hunger. NAN lands on the floor, so 0.01 and NAN
// both give an affection of 0.05. Keys missing from the entry keep their old value.
TEST(PetState, AdoptBringsValuesIntoRange) {
    struct Row {
        const char* what;
        std::map<std::string, double> entry;
        PetState expected;
        bool affection;
    };
    const PetState start{0.5, 0.5, 0.5, 0.5};
    const Row rows[] = {
        {"out of range", {{"hunger", 1.7}, {"thirst", -0.3}, {"affection", 0.01}}, {0.05, 1, 0, 0.5}, true},
        {"not a number", {{"bladder", NAN}, {"affection", NAN}}, {0.05, 0.5, 0.5, 0}, true},
        {"infinite", {{"hunger", INFINITY}, {"thirst", -INFINITY}}, {0.5, 1, 0, 0.5}, false},
        {"affection only", {{"affection", 0.8}}, {0.8, 0.5, 0.5, 0.5}, true},
        {"other keys ignored", {{"mood", 3}}, start, false},
        {"empty", {}, start, false},
    };
    for (const auto& row : rows) {
        PetState s = start;
        // The return value tells whether the entry held an affection at all, even an unusable one
        // such as NAN.
        EXPECT_EQ(s.adopt(row.entry), row.affection) << row.what;
        EXPECT_EQ(s, row.expected) << row.what;
    }
    EXPECT_EQ(start.values().size(), 4u);
    // Members that are no numbers are dropped one by one, so mood goes and hunger stays. An entry
    // that is no object yields no numbers.
    auto numbers = PetState::numbers({{"a", {{"hunger", 0.5}, {"mood", "x"}}}, {"b", 3}});
    EXPECT_EQ(numbers["a"], (std::map<std::string, double>{{"hunger", 0.5}}));
    EXPECT_TRUE(numbers["b"].empty());
}

TEST(SyncState, StoredDocuments) {
    // The four members must be present but may be empty; fresh and dogs may be missing and then
    // read as false and as no list.
    auto minimal = SyncState::fromStored(
        json::parse(R"({"snapshot": {}, "updatedAt": {}, "petIds": {}, "tombstones": {}})"));
    EXPECT_EQ(minimal, SyncState{});
    EXPECT_FALSE(minimal.fresh);
    EXPECT_FALSE(minimal.dogs);

    struct Row {
        const char* what;
        std::optional<json> stored;
    };
    // One unreadable part discards the whole document: in the second row the snapshot is fine, yet
    // it is not kept once tombstones is missing. The caller gets an empty state, not an error.
    const Row unreadable[] = {
        {"nothing stored", std::nullopt},
        {"no tombstones", json::parse(R"({"snapshot": {"a": "{}"}, "updatedAt": {}, "petIds": {}})")},
        {"a stamp as text",
         json::parse(R"({"snapshot": {}, "updatedAt": {"a": "1"}, "petIds": {}, "tombstones": {}})")},
        {"bytes that are no JSON", json("{\"snapshot\": ")},
        {"a dog that is no profile",
         json::parse(R"({"snapshot": {}, "updatedAt": {}, "petIds": {}, "tombstones": {}, "dogs": [1]})")},
    };
    for (const auto& row : unreadable)
        EXPECT_EQ(SyncState::fromStored(row.stored), SyncState{}) << row.what;

    // Both optional members are written only when set, so an ordinary state stores neither.
    json plain = SyncState{}.toJson();
    EXPECT_FALSE(plain.contains("fresh"));
    EXPECT_FALSE(plain.contains("dogs"));
    EXPECT_EQ(SyncState::signedIn().toJson()["fresh"], true);
    SyncState falseFresh = SyncState::fromStored(
        json::parse(R"({"snapshot": {}, "updatedAt": {}, "petIds": {}, "tombstones": {}, "fresh": false})"));
    EXPECT_FALSE(falseFresh.fresh);
}

TEST(SyncState, RoundTripInBothStoredForms) {
    SyncState s = SyncState::signedIn();
    const CatProfile& cat = CatProfile::defaults()[0];
    s.snapshot[cat.id] = SyncState::snapshotText(cat);
    // Needs more than 32 bits. Together with the zero and the negative stamp below, it shows that
    // stamps are stored as plain signed 64-bit numbers with no special values.
    s.updatedAt[cat.id] = 1'765'000'000'123;
    s.updatedAt["old"] = 0;
    s.petIds[cat.id] = "srv-1";
    s.tombstones["gone"] = -4;
    CatProfile dog = cat;
    dog.id = "dog-1";
    dog.species = "dog";
    dog.sprite = "dackel";
    s.dogs = std::vector{dog};
    EXPECT_EQ(SyncState::fromStored(s.toJson()), s);
    // Here the stored value is a JSON string holding the document's text, which fromStored has to
    // parse a second time.
    EXPECT_EQ(SyncState::fromStored(json(s.toJson().dump())), s); // bytes of the JSON text
    // Snapshot texts are stable: equal profiles give equal texts, keys sorted.
    EXPECT_EQ(SyncState::snapshotText(cat), SyncState::snapshotText(CatProfile(cat)));
    // Parsing and dumping again gives the same text only if it was compact with sorted keys, the
    // form nlohmann writes by default. Profiles can then be compared through their texts.
    EXPECT_EQ(json::parse(s.snapshot[cat.id]).dump(), s.snapshot[cat.id]);
}

TEST(SyncStateStore, ARestartKeepsSnapshotsAndTombstones) {
    std::map<std::string, json> defaults;
    // Stands in for the real key-value storage: a missing key reads as nothing, and writing
    // nothing removes the key. Both lambdas refer to the local map, so it must outlive the stores
    // built on it.
    AccountSession::Storage storage{[&](const std::string& key) -> std::optional<json> {
                                        auto it = defaults.find(key);
                                        if (it == defaults.end())
                                            return std::nullopt;
                                        return it->second;
                                    },
                                    [&](const std::string& key, std::optional<json> value) {
                                        if (value)
                                            defaults[key] = *value;
                                        else
                                            defaults.erase(key);
                                    }};
    SyncStateStore first(storage);
    EXPECT_EQ(first.key(), "Purrmanorix.sync.v1");
    EXPECT_EQ(first.load(), SyncState{}); // nothing stored yet

    // The middle of a sync: a scan has taken a local deletion, the push has not been answered.
    SyncState s;
    const CatProfile& cat = CatProfile::defaults()[0];
    s.snapshot[cat.id] = SyncState::snapshotText(cat);
    s.updatedAt[cat.id] = 1000;
    // The deleted cat has no snapshot any more, but its stamp, service id and tombstone must all
    // survive, or the deletion could not be sent after the restart.
    s.updatedAt["gone"] = 900;
    s.petIds["gone"] = "srv-9";
    s.tombstones["gone"] = 1100;
    first.save(s);

    // A second store on the same storage plays the restarted program: whatever it loads must have
    // come from the storage, not from the first store's memory.
    SyncStateStore afterRestart(storage);
    EXPECT_EQ(afterRestart.load(), s);

    // Unreadable stored data starts empty and is overwritten at the next save.
    defaults["Purrmanorix.sync.v1"] = "kaputt";
    EXPECT_EQ(afterRestart.load(), SyncState{});
    afterRestart.save(SyncState::signedIn());
    // Indexing by key works only on an object, so this also shows that save writes the document
    // itself and not its text.
    EXPECT_EQ(defaults["Purrmanorix.sync.v1"]["fresh"], true);
    EXPECT_EQ(SyncStateStore(storage).load(), SyncState::signedIn());
}
