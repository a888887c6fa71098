// Reading practices of the vet directory, the links made from them, and the search requests.
#include "kit/api/VetPractice.h"
#include "kit/api/VetAPI.h"

#include <gtest/gtest.h>

using namespace px;
using nlohmann::json;

namespace {

// Builds practices from small JSON objects and checks what is read from them, then what is derived
// from their fields. The object made here holds just the four keys a practice cannot do without,
// and the other cases add, replace or erase a key on a copy of it. The address and link checks
// parse it once and then change the fields directly, so values set earlier carry over to later
// checks. The search checks stand apart and compare the query items and JSON body built from plain
// arguments.
json base() {
    return {{"id", "v1"}, {"name", "Praxis"}, {"lat", 52.5}, {"lon", 13.4}};
}

// Sets one key on the base object, replacing it if present. A failed parse is reported with its
// JSON and yields a default practice, so the calling test carries on instead of reading an empty
// result.
VetPractice with(const char* key, json value) {
    auto j = base();
    j[key] = std::move(value);
    auto p = VetPractice::fromJson(j);
    EXPECT_TRUE(p) << j.dump();
    return p.value_or(VetPractice{});
}

} // namespace

TEST(VetPractice, ReadsEmergencyAndOpeningHoursLeniently) {
    EXPECT_TRUE(with("emergency", true).emergency);
    EXPECT_TRUE(with("emergency", 1).emergency);
    EXPECT_FALSE(with("emergency", 0).emergency);
    EXPECT_FALSE(with("emergency", "ja").emergency); // a string never makes it unreadable
    EXPECT_FALSE(with("emergency", nullptr).emergency);
    EXPECT_FALSE(VetPractice::fromJson(base())->emergency);

    EXPECT_EQ(with("opening_hours", "Mo–Fr").openingHours, "Mo–Fr");
    auto j = base();
    j["opening_hours"] = "alt";
    j["openingHours"] = "neu";
    EXPECT_EQ(VetPractice::fromJson(j)->openingHours, "neu");
    j["openingHours"] = nullptr; // null counts as absent: the other key is read
    EXPECT_EQ(VetPractice::fromJson(j)->openingHours, "alt");
}

TEST(VetPractice, OneUnreadablePracticeMakesTheAnswerUnreadable) {
    auto good = base();
    for (auto [key, value] : std::vector<std::pair<const char*, json>>{{"lat", nullptr},
                                                                       {"id", 7},
                                                                       {"name", nullptr},
                                                                       {"phone", 12345},
                                                                       {"distanceKm", "3"},
                                                                       {"website", false}}) {
        auto bad = base();
        bad[key] = value;
        // Null in the table stands for a missing key, so latitude and name are tested as absent,
        // not as null.
        if (value.is_null())
            bad.erase(key);
        // The good entry comes first, so a reader that returned the entries parsed before the bad
        // one would fail here.
        auto r = VetPractice::readList(json{{"vets", {good, bad}}}.dump());
        ASSERT_FALSE(r) << key;
        EXPECT_EQ(r.error().status, -1);
        EXPECT_EQ(r.error().message, "Die Antwort des Servers war nicht lesbar.");
    }
    for (const char* body : {"", "[]", "{}", R"({"vets": {}})", "<html>"})
        EXPECT_FALSE(VetPractice::readList(body)) << body;
    // The same id twice still counts as two entries: the list is not deduplicated.
    auto fine = VetPractice::readList(json{{"vets", {good, good}}}.dump());
    ASSERT_TRUE(fine);
    EXPECT_EQ(fine->size(), 2u);
}

TEST(VetPractice, AddressPhoneWebAndDistance) {
    VetPractice p = *VetPractice::fromJson(base());
    EXPECT_EQ(p.address(), "");
    p.street = "Lindenstraße";
    p.postcode = "10969";
    EXPECT_EQ(p.address(), "Lindenstraße, 10969");
    p.housenumber = "12";
    p.city = "Berlin";
    EXPECT_EQ(p.address(), "Lindenstraße 12, 10969 Berlin");

    struct Phone {
        std::optional<std::string> text;
        std::optional<std::string> url;
    };
    // The link takes the first number only: "+49 (30) 1234; +49 30 5678" ends at the semicolon and
    // loses brackets and spaces, giving +49301234. Separators before the first digit are skipped,
    // and text without a digit gives no link. The last literal is split because \x01 would
    // otherwise take the 3 as a further hex digit.
    for (const auto& c : std::vector<Phone>{
             {std::nullopt, std::nullopt},
             {"030 123 45 / 030 999", "tel:03012345"},
             {"+49 (30) 1234; +49 30 5678", "tel:+49301234"},
             {";,/ 089-55", "tel:08955"},
             {"Notruf", std::nullopt},
             {"+", std::nullopt},
             {"++49 30 12+34", "tel:+49301234"},  // one plus, and only at the start
             {"\xd9\xa0\xd9\xa1 030", "tel:030"}, // digits of other scripts are not dialled
             {"030\n12\x01"
              "3",
              "tel:030123"},
         }) {
        p.phone = c.text;
        EXPECT_EQ(p.phoneURL(), c.url) << c.text.value_or("(none)");
    }

    struct Web {
        std::optional<std::string> text;
        std::optional<std::string> url;
    };
    // An address without a scheme gets https, http and https stay as written, and another scheme
    // gives no link, with or without slashes.
    for (const auto& c : std::vector<Web>{
             {std::nullopt, std::nullopt},
             {"", std::nullopt},
             {"www.praxis.example", "https://www.praxis.example"},
             {"http://praxis.example/team", "http://praxis.example/team"},
             {"https://praxis.example", "https://praxis.example"},
             {"ftp://praxis.example", std::nullopt},
             {"javascript://praxis.example/%0Aalert(1)", std::nullopt},
             {"file:///etc/passwd", std::nullopt},
             {"javascript:alert(1)", std::nullopt},
             {"praxis example", std::nullopt},
         }) {
        p.website = c.text;
        EXPECT_EQ(p.websiteURL(), c.url) << c.text.value_or("(none)");
    }

    EXPECT_EQ(p.distanceText(), std::nullopt);
    // One decimal, rounded, with a decimal comma: 1.26 becomes 1,3.
    for (auto [km, text] : std::vector<std::pair<double, const char*>>{
             {3.0, "3,0 km"}, {12, "12,0 km"}, {1.26, "1,3 km"}, {0.04, "0,0 km"}}) {
        p.distanceKm = km;
        EXPECT_EQ(p.distanceText(), text);
    }

    p.lat = 52.52;
    p.lon = 13.405;
    p.name = "Praxis & Söhne";
    EXPECT_EQ(p.mapURL(),
              std::string(VetPractice::mapBase) + "?ll=52.52%2C13.405&q=Praxis%20%26%20S%C3%B6hne");
    p.lat = 52;
    p.lon = -1;
    // Whole degrees keep their ".0"; the closing ampersand in the searched text pins the end of
    // the longitude.
    EXPECT_TRUE(p.mapURL()->find("ll=52.0%2C-1.0&") != std::string::npos) << *p.mapURL();
}

TEST(VetAPI, SearchRequests) {
    using Items = QueryItems;
    EXPECT_EQ(VetAPI::searchQuery("   ", false, 40), (Items{{"limit", "40"}}));
    EXPECT_EQ(VetAPI::searchQuery(" \t", true, 40), (Items{{"limit", "40"}, {"notdienst", "1"}}));
    EXPECT_EQ(VetAPI::searchQuery("\tBerlin ", false, 5), (Items{{"limit", "5"}, {"q", "Berlin"}}));
    // Spaces and tabs are trimmed from the ends, but a line break stays part of the search text.
    EXPECT_EQ(VetAPI::searchQuery("10969\n", true, 40),
              (Items{{"limit", "40"}, {"q", "10969\n"}, {"notdienst", "1"}}));

    // Coordinates are sent as text with two decimals, so 13.4049 becomes "13.40" with its zero
    // kept, while the limit stays a number. An empty search and an unset emergency flag leave
    // their keys out.
    auto body = VetAPI::searchBody("", {52.519, 13.4049}, false, 40);
    EXPECT_EQ(body, (json{{"lat", "52.52"}, {"lon", "13.40"}, {"limit", 40}}));
    // Rounding keeps the sign, so -0.004 becomes "-0.00", and 179.999 rounds up to "180.00".
    body = VetAPI::searchBody(" Linden ", {-0.004, 179.999}, true, 3);
    EXPECT_EQ(
        body,
        (json{{"lat", "-0.00"}, {"lon", "180.00"}, {"limit", 3}, {"q", "Linden"}, {"notdienst", true}}));
}
