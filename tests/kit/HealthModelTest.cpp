// The health record's values: detail values, entry kinds, pets and entries as read and as sent.
#include "kit/api/AccountOverview.h"
#include "kit/api/HealthAPI.h"
#include "kit/api/PetFile.h"

#include <gtest/gtest.h>

using namespace px;
using nlohmann::json;

TEST(JSONValue, ReadsShowsAndCounts) {
    EXPECT_TRUE(JSONValue::fromJson(true).isBool()); // never the number 1
    EXPECT_TRUE(JSONValue::fromJson(1).isNumber());
    // Null, objects and arrays are no detail values of their own: each reads as the empty text
    // instead of failing, which is also why the record further down accepts a detail x that is
    // null.
    for (const json& j : {json(nullptr), json::object(), json::array({1})})
        EXPECT_EQ(JSONValue::fromJson(j), JSONValue::string(""));

    struct Case {
        JSONValue value;
        std::string text;
        std::optional<double> number;
    };
    // Whole numbers are shown without decimals, so 4.0 gives "4". A text yields a number with
    // either a decimal comma or a point ("3,5" gives 3.5), while "kg" and the empty text yield
    // none. Booleans show as German words and yield no number, not 0 or 1.
    for (const auto& c : std::vector<Case>{
             {JSONValue::number(3), "3", 3},
             {JSONValue::number(4.0), "4", 4},
             {JSONValue::number(2.5), "2.5", 2.5},
             {JSONValue::number(-0.1), "-0.1", -0.1},
             {JSONValue::number(1e300), "1e+300", 1e300},
             {JSONValue::boolean(false), "nein", std::nullopt},
             {JSONValue::boolean(true), "ja", std::nullopt},
             {JSONValue::string("3,5"), "3,5", 3.5},
             {JSONValue::string("4.2"), "4.2", 4.2},
             {JSONValue::string("kg"), "kg", std::nullopt},
             {JSONValue::string(""), "", std::nullopt},
         }) {
        EXPECT_EQ(c.value.text(), c.text);
        EXPECT_EQ(c.value.asNumber(), c.number) << c.text;
    }
}

TEST(RecordKind, CatalogueAndUnknownWords) {
    EXPECT_EQ(recordkind::allCases.size(), 8u);
    // Each kind must survive the way to its word and back, so a new kind needs an entry in both
    // directions, and the count above has to be raised with it.
    for (auto k : recordkind::allCases)
        EXPECT_EQ(recordkind::fromString(recordkind::toString(k)), k);
    EXPECT_EQ(recordkind::info(RecordKind::impfung).defaultRepeatDays, 365);
    EXPECT_EQ(recordkind::info(RecordKind::besuch).nextDueLabel, "Kontrolltermin");
    EXPECT_EQ(recordkind::fields(RecordKind::besuch)[1],
              (recordkind::Field{"behandlung", "Behandlung", true}));
    EXPECT_TRUE(recordkind::fields(RecordKind::gewicht).empty());

    // A kind word outside the catalogue does not refuse the entry. The word is kept as received in
    // kind, and recordKind() answers notiz for it, so nothing is lost by reading.
    auto r = HealthRecord::fromJson({{"id", "r1"},
                                     {"petId", "p1"},
                                     {"kind", "zahnreinigung"},
                                     {"date", "2026-01-02"},
                                     {"title", "T"},
                                     {"data", {{"x", nullptr}}}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->kind, "zahnreinigung");
    EXPECT_EQ(r->recordKind(), RecordKind::notiz);
    EXPECT_EQ(r->data.at("x"), JSONValue::string(""));

    // Pets treat their species word the same way: a known one maps to its species, an unknown one
    // falls back to andere.
    EXPECT_EQ(Pet("p", "Hü", "pferd").kind(), Species::pferd);
    EXPECT_EQ(Pet("p", "X", "einhorn").kind(), Species::andere);
}

TEST(HealthBodies, PetAndEntryBodies) {
    Pet pet("p1", "", "hund");
    pet.breed = "";
    pet.notes = "frisst Gras";
    pet.vetId = "vet-001";
    auto b = pet.body();
    // The count catches a field added to or lost from the body even when no line below names it.
    EXPECT_EQ(b.size(), 14u);
    // The two empty texts part ways here: an empty name is sent as "", an empty breed as null.
    EXPECT_EQ(b["name"], "");
    EXPECT_TRUE(b["breed"].is_null());
    EXPECT_TRUE(b["neutered"].is_null()); // sent as null, not left out
    EXPECT_EQ(b["notes"], "frisst Gras");
    EXPECT_EQ(b["species"], "hund");
    EXPECT_FALSE(b.contains("id") || b.contains("vetId") || b.contains("appId"));
    // Setting appId takes species out of the body, so 14 fields become 13. Setting neutered does
    // not change the count, because it was already there as null.
    pet.appId = "cat-1";
    pet.neutered = false;
    b = pet.body();
    EXPECT_EQ(b.size(), 13u);
    EXPECT_FALSE(b.contains("species"));
    EXPECT_EQ(b["neutered"], false);

    HealthRecord r("", "p1", RecordKind::impfung, "2026-03-01", "Tollwut",
                   {{"impfstoff", JSONValue::string("Rabisin")},
                    {"dosis", JSONValue::number(1)},
                    {"nach", JSONValue::boolean(true)}},
                   "", std::nullopt, "");
    // The repeat interval is an argument of body(): with none given the key is left out
    // altogether, unlike costCents, which is sent as null.
    auto rb = r.body(std::nullopt);
    EXPECT_EQ(rb["nextDue"], "");         // an empty next-due day stays a text ...
    EXPECT_TRUE(rb["vetName"].is_null()); // ... while an empty vet name is null
    EXPECT_TRUE(rb["costCents"].is_null());
    EXPECT_FALSE(rb.contains("repeatDays") || rb.contains("id") || rb.contains("petId"));
    // nlohmann compares whole and floating numbers by value, so 1 and 1.0 would both pass for
    // dosis.
    EXPECT_EQ(rb["data"], (json{{"impfstoff", "Rabisin"}, {"dosis", 1.0}, {"nach", true}}));
    EXPECT_EQ(r.body(365)["repeatDays"], 365);

    // No argument carries a kind, yet the body has one: it is "sonstiges". Without a repeat
    // interval there are exactly these five keys.
    EXPECT_EQ(HealthAPI::reminderBody("Wurmkur", "2026-04-01", std::nullopt, 3, true),
              (json{{"title", "Wurmkur"},
                    {"dueDate", "2026-04-01"},
                    {"leadDays", 3},
                    {"email", true},
                    {"kind", "sonstiges"}}));
    // The interval of 90 adds the sixth key. Zero lead days and a false email flag still count, so
    // neither is dropped for being zero or false.
    EXPECT_EQ(HealthAPI::reminderBody("W", "2026-04-01", 90, 0, false).size(), 6u);
}

TEST(HealthBodies, StrictAnswers) {
    json reminder = {{"id", "m1"},     {"petId", "p1"}, {"title", "Impfen"}, {"dueDate", "2026-05-01"},
                     {"email", false}, {"done", false}};
    auto m = Reminder::fromJson(reminder);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->kind, std::nullopt);
    // Each round starts from a fresh copy, so exactly one key is missing and the refusal can be
    // put down to it.
    for (const char* key : {"email", "done", "dueDate"}) {
        auto bad = reminder;
        bad.erase(key);
        EXPECT_FALSE(Reminder::fromJson(bad)) << key;
    }
    // leadDays may be absent, as in the reminder above, but when present it must be a whole
    // number: 1.5 refuses the whole reminder.
    auto badType = reminder;
    badType["leadDays"] = 1.5;
    EXPECT_FALSE(Reminder::fromJson(badType));

    json pet = {{"id", "p1"}, {"name", "Mimi"}, {"species", "katze"}};
    json file = {
        {"pet", pet}, {"records", json::array()}, {"reminders", {reminder}}, {"documents", json::array()}};
    ASSERT_TRUE(PetFile::fromJson(file));
    auto noDocs = file;
    noDocs.erase("documents");
    EXPECT_FALSE(PetFile::fromJson(noDocs)); // also when the list would be empty
    auto badDoc = file;
    // The size comes as the text "12" here. One unreadable document refuses the whole file; it is
    // not skipped.
    badDoc["documents"] = {
        {{"id", "d"}, {"petId", "p1"}, {"name", "x.pdf"}, {"mime", "application/pdf"}, {"size", "12"}}};
    EXPECT_FALSE(PetFile::fromJson(badDoc));

    EXPECT_TRUE(AccountOverview::fromJson(
        {{"pets", {pet}}, {"due", json::array()}, {"unread", 0}, {"today", "2026-01-01"}}));
    // Only unread is missing compared with the call before: an absent count is not read as 0.
    EXPECT_FALSE(
        AccountOverview::fromJson({{"pets", {pet}}, {"due", json::array()}, {"today", "2026-01-01"}}));
    auto neutered = pet;
    // neutered may be absent, as in pet, but the word "ja" is not taken for true, although a
    // detail value shows true that way.
    neutered["neutered"] = "ja";
    EXPECT_FALSE(Pet::fromJson(neutered));
}
