/*
 * Follows the whereabouts of pets from the server's JSON to what is stored and shown. An answer is
 * decoded into devices and pets, a status derives places and calls from them, and the status is
 * written to a JSON record and read back. The two readers differ in strictness: the server's
 * answer may omit many fields, which then get defaults, while the stored record must carry the
 * fields that are not optional. In both, one badly typed value makes the whole input unreadable.
 * The last test covers the German texts.
 */
#include "kit/presence/PlacesAPI.h"
#include "kit/presence/PlacesStatus.h"
#include "kit/presence/PlacesText.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>

using namespace px;
using nlohmann::json;

namespace {

json answerWith(const json& pet) {
    return {{"pets", json::array({pet})}};
}

// Builds a pet directly, without the decoder, so the status can be tested on its own.
PlacedPet placed(std::string id, PetPlace place, std::optional<PetMove> move = {},
                 std::optional<PetLeave> leave = {}) {
    PlacedPet p;
    // Assignment runs from the right: the string is moved into name and copied from there to petId
    // and id, so all three are equal.
    p.id = p.petId = p.name = std::move(id);
    p.species = "katze";
    p.place = std::move(place);
    p.move = std::move(move);
    p.leave = leave;
    return p;
}

} // namespace

TEST(PlacesAnswer, UnreadableAnswersFailAsAWhole) {
    const json pet = {{"id", "p1"}};
    // Adds one field to a copy of a pet that is otherwise valid, so a row can fail only because of
    // that field.
    auto petWith = [&](const char* key, json v) {
        json p = pet;
        p[key] = std::move(v);
        return answerWith(p).dump();
    };
    struct Row {
        const char* what;
        std::string body;
    };
    // Covers wrong types at each depth, from the whole body down to the target of a move. The
    // numeric rows guard against silent conversion: 1.5 must not become 1, and 4294967296 is 2 to
    // the power of 32, which cut down to 32 bits would be 0.
    const Row rows[] = {
        {"not JSON", "{\"pets\": ["},
        {"not an object", "[]"},
        {"no pets", R"({"devices": []})"},
        {"pets null", R"({"pets": null})"},
        {"pets an object", R"({"pets": {}})"},
        {"a pet without id", R"({"pets": [{"name": "Nelo"}]})"},
        {"a pet id null", R"({"pets": [{"id": null}]})"},
        {"a pet id a number", R"({"pets": [{"id": 3}]})"},
        {"a pet no object", R"({"pets": ["p1"]})"},
        {"name a number", petWith("name", 5)},
        {"here a string", petWith("here", "true")},
        {"since a fraction", petWith("since", 1.5)},
        {"since beyond 64 bits", petWith("since", std::numeric_limits<std::uint64_t>::max())},
        {"place without id", petWith("place", {{"name", "iPhone"}})},
        {"place a string", petWith("place", "dev-1")},
        {"place name a number", petWith("place", {{"id", "dev-1"}, {"name", 2}})},
        {"move a list", petWith("move", json::array())},
        {"move here a number, deep", petWith("move", {{"here", 1}})},
        {"move to without id, deep", petWith("move", {{"to", {{"name", "x"}}}})},
        {"move why a bool", petWith("move", {{"why", true}})},
        {"leave since a string", petWith("leave", {{"since", "5"}})},
        {"walk until a fraction", petWith("walk", {{"until", 2.5}})},
        {"a listed device without id", R"({"pets": [], "devices": [{"name": "Mac"}]})"},
        {"a listed device pets as text", R"({"pets": [], "devices": [{"id": "d", "pets": "2"}]})"},
        {"a listed device pets beyond int", R"({"pets": [], "devices": [{"id": "d", "pets": 4294967296}]})"},
        {"a listed device here a string", R"({"pets": [], "devices": [{"id": "d", "here": "yes"}]})"},
        {"devices an object", R"({"pets": [], "devices": {}})"},
        {"the caller without id", R"({"pets": [], "device": {"name": "Mac"}})"},
    };
    for (const auto& row : rows) {
        auto r = PlacesAPI::decode(row.body);
        // Has to stop the test here, because the next lines read the error, which exists only when
        // decoding failed.
        ASSERT_FALSE(r) << row.what;
        // All rows share one status and one message; the cause is not told apart for the user.
        EXPECT_EQ(r.error().status, -1) << row.what;
        EXPECT_EQ(r.error().message, "Die Antwort des Servers war nicht lesbar.") << row.what;
    }
}

TEST(PlacesAnswer, DefaultsNullsAndPlaces) {
    // Pet "d" sets its optional fields to null and must come out as if they were absent. Unknown
    // keys, both in a pet and at the top level, are ignored.
    const char* body = R"({
      "device": {"id": "mac-1"},
      "devices": [
        {"id": "mac-1", "client": "mac", "name": "Büro", "active": true, "lastActive": 1700, "pets": 2},
        {"id": "ios-1", "here": false},
        {"id": "web-1", "here": true, "name": null, "client": null, "pets": null, "lastActive": null}
      ],
      "pets": [
        {"id": "a", "here": true, "place": {"id": "ios-1"}, "since": 12},
        {"id": "b", "here": false, "petId": "srv-b", "name": "Trixa", "species": "hund"},
        {"id": "c", "place": {"id": "mac-1", "client": "mac"}, "move": {}, "leave": {}, "walk": {}},
        {"id": "d", "here": null, "place": null, "move": null, "leave": null, "walk": null,
         "name": null, "species": null, "petId": null, "since": null, "extra": [1, 2]},
        {"id": "e", "move": {"to": {"id": "ios-1"}, "here": false, "at": 99, "why": "ruf"},
         "leave": {"since": 5, "until": 9}, "walk": {"until": 7}}
      ],
      "unknown": {"anything": true}
    })";
    auto r = PlacesAPI::decode(body);
    ASSERT_TRUE(r) << r.error().message;
    const auto& s = *r;

    ASSERT_EQ(s.devices.size(), 3u);
    // The fields are id, client, name, current, last seen, active and number of pets; "lastActive"
    // from the answer ends up as last seen.
    EXPECT_EQ(s.devices[0], (PetDevice{"mac-1", "mac", "Büro", true, 1700, true, 2})); // current by caller id
    EXPECT_EQ(s.devices[1],
              (PetDevice{"ios-1", "", "Gerät", false, std::nullopt, false, 0})); // here false wins
    // "here" marks this device as current although the caller is another one, so more than one
    // device can be current. The null name becomes "Gerät", the null client an empty string and
    // the null count 0.
    EXPECT_EQ(s.devices[2], (PetDevice{"web-1", "", "Gerät", true, std::nullopt, false, 0}));

    ASSERT_EQ(s.pets.size(), 5u);
    EXPECT_EQ(s.pets[0].place, PetPlace::here()); // "here" wins over a place
    EXPECT_EQ(s.pets[0].since, 12);
    // With "here" false and no place given, the pet is outside.
    EXPECT_EQ(s.pets[1].place, PetPlace::outside());
    EXPECT_EQ(s.pets[1].petId, "srv-b");
    EXPECT_TRUE(s.pets[1].isDog());
    // A place naming this device's own id without "here" stays a device place.
    EXPECT_EQ(s.pets[2].place, PetPlace::onDevice("mac-1"));
    // An empty object still counts as a move and as a leave, filled with defaults, in contrast to
    // the walk below.
    EXPECT_EQ(s.pets[2].move, (PetMove{std::nullopt, false, 0, ""}));
    EXPECT_EQ(s.pets[2].leave, (PetLeave{0, 0}));
    EXPECT_FALSE(s.pets[2].walk); // an empty walk is no walk
    // Without a petId the pet's own id takes its place; the species falls back to "katze", and the
    // name stays empty.
    EXPECT_EQ(s.pets[3].petId, "d");
    EXPECT_EQ(s.pets[3].name, "");
    EXPECT_EQ(s.pets[3].species, "katze");
    EXPECT_EQ(s.pets[3].place, PetPlace::outside());
    EXPECT_FALSE(s.pets[3].move || s.pets[3].leave || s.pets[3].walk);
    // Target, here, time and reason, in that order. Only the target's id is kept from the nested
    // object.
    EXPECT_EQ(s.pets[4].move, (PetMove{"ios-1", false, 99, "ruf"}));
    EXPECT_EQ(s.pets[4].leave, (PetLeave{5, 9}));
    EXPECT_EQ(s.pets[4].walk, (PetWalk{7}));

    // Without a caller, no listed device without "here" is current.
    auto bare = PlacesAPI::decode(R"({"pets": [], "devices": [{"id": "mac-1"}]})");
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->devices[0].current);
    // Only pets: an empty snapshot.
    auto empty = PlacesAPI::decode(R"({"pets": []})");
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, PlacesStatus{});
    EXPECT_TRUE(empty->here().empty() && empty->leaving().empty() && empty->staying().empty());
}

TEST(PlacesStatusDerive, PlacesCallsAndLeaving) {
    // The time is fixed at 1 because only the direction and the reason decide whether a move is a
    // call.
    auto move = [](bool here, std::string why) { return PetMove{std::nullopt, here, 1, std::move(why)}; };
    // One row for each case: a repeated id, calls with a known, an empty and an unknown reason,
    // the two reasons that are no call, a move to somewhere else, and departures here and
    // elsewhere.
    auto s = PlacesStatus::derive(
        {}, {
                placed("dup", PetPlace::here(), move(true, "ruf"), PetLeave{1, 2}),
                placed("dup", PetPlace::outside(), move(true, "")),
                placed("ruf", PetPlace::outside(), move(true, "ruf")),
                placed("empty", PetPlace::onDevice("d"), move(true, "")),
                placed("other", PetPlace::outside(), move(true, "hop")),
                placed("folgt", PetPlace::outside(), move(true, "folgt")),
                placed("gassi", PetPlace::outside(), move(true, "gassi")),
                placed("elsewhere", PetPlace::outside(), move(false, "ruf")),
                placed("stays", PetPlace::here()),
                placed("leavesElsewhere", PetPlace::onDevice("d"), std::nullopt, PetLeave{1, 2}),
            });
    EXPECT_EQ(s.places.at("dup"), PetPlace::here()); // the first of an id wins
    // Ten rows with one id used twice leave nine places.
    EXPECT_EQ(s.places.size(), 9u);
    // A call is a move towards this device with any reason but "folgt" and "gassi". The pet's
    // present place does not matter: "dup" is already here and still counts.
    EXPECT_EQ(s.called, (std::set<std::string>{"dup", "ruf", "empty", "other"}));
    EXPECT_EQ(s.here(), (std::set<std::string>{"dup", "stays"}));
    EXPECT_EQ(s.leaving(), (std::set<std::string>{"dup"})); // a departure elsewhere is no departure
    // Staying is here without leaving: "dup" and "stays" are here, "dup" has a leave, so "stays"
    // remains.
    EXPECT_EQ(s.staying(), (std::set<std::string>{"stays"}));

    PetMove m{std::nullopt, true, 0, "ruf"};
    // The same rule on a single move: each of the two special reasons has its own query and
    // excludes a call.
    EXPECT_TRUE(m.isCall());
    m.why = "folgt";
    EXPECT_TRUE(m.follows() && !m.isCall());
    m.why = "gassi";
    EXPECT_TRUE(m.isGassi() && !m.isCall());
}

TEST(PlacesStatusStored, RoundTripAndEquality) {
    // This pet carries a target, a walk and a device place, so the round trip covers the fields
    // the others leave empty.
    PlacedPet walker = placed("w", PetPlace::onDevice("ios-1"), PetMove{"mac-1", true, 8, "gassi"});
    walker.walk = PetWalk{1234};
    walker.species = "hund";
    // One device has no last seen time and the other a negative one, so both absence and sign must
    // survive storage.
    PlacesStatus s = PlacesStatus::derive(
        {{"mac-1", "mac", "Büro", true, std::nullopt, true, 1},
         {"ios-1", "ios", "iPhone", false, -5, false, 1}},
        {placed("a", PetPlace::here(), PetMove{std::nullopt, false, 3, "ruf"}, PetLeave{10, 20}), walker,
         placed("o", PetPlace::outside())});
    json j = s.toJson();
    EXPECT_FALSE(j["devices"][0].contains("lastSeen")); // absent, never null
    EXPECT_FALSE(j["pets"][0]["move"].contains("to"));
    // A place is stored as an object whose single key names the case. The device case holds its id
    // under "_0", the others an empty object.
    EXPECT_EQ(j["places"]["w"], json({{"device", {{"_0", "ios-1"}}}}));
    EXPECT_EQ(j["places"]["a"], json({{"here", json::object()}}));
    EXPECT_EQ(PlacesStatus::fromJson(j), s);
    // Going through text is a check of its own: the nlohmann parser stores non-negative integers
    // as unsigned, so reading must not insist on the signed type that was written.
    EXPECT_EQ(PlacesStatus::fromJson(json::parse(j.dump())), s);

    // Order of the lists matters, order of the called set does not.
    PlacesStatus swapped = s;
    std::swap(swapped.pets[0], swapped.pets[1]);
    EXPECT_NE(swapped, s);
    swapped = s;
    std::swap(swapped.devices[0], swapped.devices[1]);
    EXPECT_NE(swapped, s);
    json calledReordered = j;
    // The stored set is taken as it is and not derived again: the move of "w" has the reason
    // "gassi", so deriving would leave it out.
    calledReordered["called"] = json::array({"w"});
    s.called = {"w"};
    EXPECT_EQ(PlacesStatus::fromJson(calledReordered), s);
}

TEST(PlacesStatusStored, UnreadableRecords) {
    // The pet needs a move, since some rows below remove or change its fields; leave and walk are
    // absent and are added by the rows that need them.
    PlacesStatus s = PlacesStatus::derive({{"d", "ios", "iPhone", false, std::nullopt, false, 0}},
                                          {placed("a", PetPlace::here(), PetMove{"d", false, 1, "ruf"})});
    const json good = s.toJson();
    // If the unedited record were unreadable, the rows expecting a failure would prove nothing.
    ASSERT_TRUE(PlacesStatus::fromJson(good));
    // Edits a fresh copy, so each row differs from the good record in one respect only.
    auto edit = [&](std::function<void(json&)> f) {
        json j = good;
        f(j);
        return j;
    };
    struct Row {
        const char* what;
        json record;
        bool readable;
    };
    // Optional values such as last seen, the target of a move and the walk may be null. The lists,
    // the called set and the fields of a device, pet, move or leave that are erased here must be
    // present.
    const Row rows[] = {
        {"no devices", edit([](json& j) { j.erase("devices"); }), false},
        {"no called", edit([](json& j) { j.erase("called"); }), false},
        {"places null", edit([](json& j) { j["places"] = nullptr; }), false},
        {"called holds a number", edit([](json& j) { j["called"] = {1}; }), false},
        {"place with two cases", edit([](json& j) {
             // Two known cases at once are ambiguous and are refused.
             j["places"]["a"] = {{"here", json::object()}, {"outside", json::object()}};
         }),
         false},
        {"place naming no case", edit([](json& j) {
             // An unknown key alone names no case; next to a known one, as in the "note" row
             // below, it is ignored.
             j["places"]["a"] = {{"elsewhere", json::object()}};
         }),
         false},
        {"place device without _0", edit([](json& j) {
             // The device case means nothing without the id it should carry.
             j["places"]["a"] = {{"device", json::object()}};
         }),
         false},
        {"place here not an object", edit([](json& j) {
             // The value of a case must be an object, even for "here", where its contents do not
             // matter, as the row with "x" shows.
             j["places"]["a"] = {{"here", true}};
         }),
         false},
        {"place with an unknown key beside", edit([](json& j) { j["places"]["a"]["note"] = 1; }), true},
        {"here holding keys", edit([](json& j) {
             j["places"]["a"]["here"] = {{"x", 1}};
         }),
         true},
        {"device without client", edit([](json& j) { j["devices"][0].erase("client"); }), false},
        {"device lastSeen null", edit([](json& j) { j["devices"][0]["lastSeen"] = nullptr; }), true},
        {"pet without petId", edit([](json& j) { j["pets"][0].erase("petId"); }), false},
        {"pet without since", edit([](json& j) { j["pets"][0].erase("since"); }), false},
        {"move without why", edit([](json& j) { j["pets"][0]["move"].erase("why"); }), false},
        {"move to null", edit([](json& j) { j["pets"][0]["move"]["to"] = nullptr; }), true},
        {"leave missing until", edit([](json& j) {
             // The server's answer may leave out "until" and get 0, but a stored leave must have
             // both times.
             j["pets"][0]["leave"] = {{"since", 1}};
         }),
         false},
        {"walk null", edit([](json& j) { j["pets"][0]["walk"] = nullptr; }), true},
        {"not an object", json::array(), false},
    };
    // Compares against the expected outcome, so accepted and refused records share one loop, and
    // the label names the row that failed.
    for (const auto& row : rows)
        EXPECT_EQ(PlacesStatus::fromJson(row.record).has_value(), row.readable) << row.what;
}

TEST(PlacesText, Texts) {
    struct Row {
        // Seconds since 1970 in UTC; the offset below is added to them to get the local time.
        // Fixed offsets keep the result independent of the machine's own time zone.
        std::int64_t seconds;
        int offset;
        const char* text;
    };
    // 2026-06-01 16:15 UTC is 18:15 in a zone two hours east.
    const Row rows[] = {
        {1780330500, 2 * 3600, "zurück gegen 18:15"},
        {7 * 3600 + 5 * 60, 0, "zurück gegen 07:05"},
        {19 * 3600 + 30 * 60 + 59, 0, "zurück gegen 19:30"},
        {13 * 3600 + 5 * 60, -14 * 3600, "zurück gegen 23:05"}, // the day before, in the zone
        {-30, 0, "zurück gegen 23:59"},                         // half a minute before 1970
    };
    // Minutes are rounded down, also before 1970. 19:30:59 still reads 19:30, and -30 falls into
    // the last minute of the day before, 23:59; rounding towards zero would give 00:00.
    for (const auto& row : rows)
        EXPECT_EQ(PlacesText::backAround(row.seconds, TimeZone::fixed(row.offset)), row.text) << row.seconds;

    EXPECT_EQ(PlacesText::movedTo("Nelo", "iPhone"), "Nelo ist jetzt auf iPhone.");
    EXPECT_EQ(PlacesText::movedOut("Nelo"), "Nelo ist jetzt draußen.");
    // An empty name is inserted as it is, so the space in front of the verb remains.
    EXPECT_EQ(PlacesText::coming(""), " kommt gleich");
    EXPECT_EQ(PlacesText::comesSoon("Trixa"), "Trixa kommt bald von selbst");
    EXPECT_EQ(PlacesText::backFromWalk("Balu"), "Balu ist vom Gassi zurück.");
    // Turned into a string so that the characters are compared; two plain char pointers would be
    // compared by address.
    EXPECT_EQ(std::string(PlacesText::flap), "Die Katzenklappe geht auf \u2026");
    EXPECT_EQ(PlacesText::removeDevices(), "Geräte entfernst du auf purrmanorix.app im Konto.");
}
