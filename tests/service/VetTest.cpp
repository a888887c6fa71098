// The vet directory against px-service: searches by postcode, place and name, emergencies only,
// queries that carry LIKE wildcards or query syntax, the limit, favourites, 401 and offline.
#include "AccountFixture.h"

#include "kit/api/VetAPI.h"

#include <algorithm>
#include <map>

namespace px::test {

struct Vets : AccountFixture {
    VetAPI vets() { return VetAPI(*client); }
    std::vector<std::string> ids(const std::string& q, bool emergency = false, int limit = 40) {
        auto r = vets().search(q, std::nullopt, emergency, limit);
        EXPECT_TRUE(r) << q << ": " << (r ? "" : r.error().message);
        std::vector<std::string> out;
        for (const auto& p : r.value_or(std::vector<VetPractice>{}))
            out.push_back(p.id);
        return out;
    }
};

TEST_F(Vets, SearchByPostcodePlaceAndName) {
    // The directory needs no sign-in.
    auto all = vets().search("", std::nullopt, false, 100);
    ASSERT_TRUE(all) << all.error().message;
    ASSERT_GE(all->size(), 20u);

    struct Case {
        const char* query;
        bool emergency;
        std::vector<std::string> expected; // exactly these, in any order
    };
    for (const auto& c : std::vector<Case>{
             {"10969", false, {"vet-001"}},
             {"109", false, {"vet-001", "vet-002"}},                // a postcode's start
             {"hamburg", false, {"vet-005", "vet-006", "vet-007"}}, // a place, in any case
             {"Hamburg", true, {"vet-006"}},                        // emergencies only
             {"Lindenhof", false, {"vet-001"}},                     // a name
             {"  Samtpfote\t", false, {"vet-025"}},                 // trimmed
             {"Tierklinik Köln", false, {"vet-012"}},               // every word must be found
             {"Kanal Hamburg", false, {}},
             {"Rathausplatz 99999", false, {}},
         }) {
        auto got = ids(c.query, c.emergency);
        auto want = c.expected;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << c.query;
    }

    // A search for a place measures from it and comes nearest first.
    auto berlin = vets().search("Berlin", std::nullopt, false, 40);
    ASSERT_TRUE(berlin);
    ASSERT_EQ(berlin->size(), 4u);
    for (std::size_t i = 0; i < berlin->size(); ++i) {
        ASSERT_TRUE((*berlin)[i].distanceKm);
        if (i) {
            EXPECT_LE(*(*berlin)[i - 1].distanceKm, *(*berlin)[i].distanceKm);
        }
    }
    auto emergencies = vets().search("", std::nullopt, true, 100);
    ASSERT_TRUE(emergencies);
    EXPECT_EQ(emergencies->size(), 9u);
    for (const auto& p : *emergencies)
        EXPECT_TRUE(p.emergency) << p.id;

    // Near a position: all practices by distance, the nearest first.
    auto near = vets().search("", VetAPI::Position{53.55, 9.99}, false, 3);
    ASSERT_TRUE(near) << near.error().message;
    ASSERT_EQ(near->size(), 3u);
    for (const auto& p : *near)
        EXPECT_EQ(p.city, "Hamburg");
    auto nearEmergency = vets().search("tierklinik", VetAPI::Position{48.14, 11.58}, true, 1);
    ASSERT_TRUE(nearEmergency);
    ASSERT_EQ(nearEmergency->size(), 1u);
    EXPECT_EQ(nearEmergency->front().id, "vet-009");
}

TEST_F(Vets, DistancesAreMeasuredFromTheSearchedPlaceWhateverTheFilter) {
    // Only some of a town's practices keep an emergency service, and a practice's name narrows the
    // search to one: neither moves the place the distances are measured from.
    for (const char* place : {"Berlin", "Hamburg", "109"}) {
        auto all = vets().search(place, std::nullopt, false, 40);
        ASSERT_TRUE(all) << place;
        std::map<std::string, double> km;
        for (const auto& p : *all) {
            ASSERT_TRUE(p.distanceKm) << place << " " << p.id;
            km[p.id] = *p.distanceKm;
        }
        auto emergency = vets().search(place, std::nullopt, true, 40);
        ASSERT_TRUE(emergency) << place;
        ASSERT_FALSE(emergency->empty()) << place;
        ASSERT_LT(emergency->size(), all->size()) << place;
        for (const auto& p : *emergency) {
            ASSERT_TRUE(p.distanceKm) << place << " " << p.id;
            EXPECT_EQ(*p.distanceKm, km.at(p.id)) << place << " " << p.id;
        }
    }
    // A practice's name among the words narrows the list, not the place.
    auto berlin = vets().search("Berlin", std::nullopt, false, 40);
    auto lindenhof = vets().search("Lindenhof Berlin", std::nullopt, false, 40);
    ASSERT_TRUE(berlin && lindenhof);
    ASSERT_EQ(lindenhof->size(), 1u);
    ASSERT_TRUE(lindenhof->front().distanceKm);
    for (const auto& p : *berlin) {
        if (p.id == lindenhof->front().id) {
            EXPECT_EQ(p.distanceKm, lindenhof->front().distanceKm);
        }
    }
}

TEST_F(Vets, WildcardsAndQuerySyntaxAreFoundLiterally) {
    // Nothing in the directory carries these characters: each finds nothing instead of everything.
    for (const char* q :
         {"%", "_", "\\", "%%", "Lindenhof&notdienst=1", "Lindenhof%", "a_b", "'--", "10969#x"})
        EXPECT_TRUE(ids(q).empty()) << q;
    // "&notdienst=1" inside the query is text, not the emergency switch.
    EXPECT_EQ(ids("Kanal&notdienst=1").size(), 0u);

    sql("INSERT INTO vets (id, name, postcode, city, emergency, lat, lon) VALUES "
        "('vet-x', 'Praxis 100% Pfote_&notdienst=1', '12345', 'Teststadt', 0, 52, 13), "
        "('vet-y', 'Praxis 1000 Pfoten', '12345', 'Teststadt', 0, 52, 13)");
    EXPECT_EQ(ids("100%"), std::vector<std::string>{"vet-x"});
    EXPECT_EQ(ids("Pfote_"), std::vector<std::string>{"vet-x"});
    EXPECT_EQ(ids("% Pfote_&notdienst=1"), std::vector<std::string>{"vet-x"});
    EXPECT_TRUE(ids("100%", true).empty()); // and the real switch still works beside it
    auto both = ids("Teststadt");
    EXPECT_EQ(both.size(), 2u);
}

TEST_F(Vets, TheLimitIsClamped) {
    EXPECT_EQ(ids("", false, 0).size(), 1u);
    EXPECT_EQ(ids("", false, -5).size(), 1u);
    EXPECT_EQ(ids("", false, 3).size(), 3u);
    sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 150) "
        "INSERT INTO vets (id, name, lat, lon) SELECT 'many-' || i, 'Viele ' || i, 50, 10 FROM n");
    EXPECT_EQ(ids("", false, 100000).size(), 100u);
    // A limit that is no number is refused.
    APIClient raw(service.base(), std::nullopt);
    auto r = raw.call("GET", "vets", {{"limit", "viele"}}, std::nullopt, false);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().status, 400);
    auto tooLong = vets().search(std::string(300, 'a'), std::nullopt, false, 10);
    ASSERT_FALSE(tooLong);
    EXPECT_EQ(tooLong.error().status, 400);
}

TEST_F(Vets, FavouritesPerAccount) {
    auto anonymous = vets().favorites();
    ASSERT_FALSE(anonymous);
    EXPECT_EQ(anonymous.error().status, 401);
    EXPECT_EQ(vets().setFavorite("vet-001", true).error().status, 401);

    signIn();
    ASSERT_TRUE(vets().favorites()->empty());
    ASSERT_TRUE(vets().setFavorite("vet-003", true));
    ASSERT_TRUE(vets().setFavorite("vet-001", true));
    ASSERT_TRUE(vets().setFavorite("vet-003", true)); // twice is once
    auto favs = vets().favorites();
    ASSERT_TRUE(favs);
    ASSERT_EQ(favs->size(), 2u);
    EXPECT_EQ((*favs)[0].id, "vet-003");
    EXPECT_EQ((*favs)[0].name, "Tierklinik Spreebogen");
    ASSERT_TRUE(vets().setFavorite("vet-003", false));
    ASSERT_TRUE(vets().setFavorite("vet-003", false));
    EXPECT_EQ(vets().favorites()->size(), 1u);

    // An id is one path segment: slashes and dots stay inside it and name no other endpoint.
    for (const char* id : {"gibtsnicht", "vet-001/../../me", "../vets", "vet-001?x=1", "vet 001"}) {
        auto r = vets().setFavorite(id, true);
        ASSERT_FALSE(r) << id;
        EXPECT_EQ(r.error().status, 404) << id;
    }
    for (const char* id : {"", ".", ".."}) {
        auto r = vets().setFavorite(id, true);
        ASSERT_FALSE(r) << id;
        EXPECT_EQ(r.error().status, 400) << id; // never sent
    }
    EXPECT_EQ(vets().favorites()->size(), 1u);

    // Another account has favourites of its own.
    session->signOut(false);
    queue.runPending();
    signIn("hund@example.org");
    EXPECT_TRUE(vets().favorites()->empty());
}

TEST_F(Vets, OfflineIsStatusZero) {
    service.stop(SIGTERM);
    auto r = vets().search("Berlin", std::nullopt, false, 40);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().status, 0);
    EXPECT_TRUE(r.error().message.starts_with("Keine Verbindung zu ")) << r.error().message;
}

} // namespace px::test
