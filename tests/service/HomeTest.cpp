// Presence against the real service: two devices of one account (two sessions), each with the
// library's REST binding, and the presence controllers of two devices driving it.
#include "ServiceProcess.h"
#include "kit/api/APIClient.h"
#include "kit/core/Background.h"
#include "kit/core/Clock.h"
#include "kit/core/MainQueue.h"
#include "kit/presence/PetPlaces.h"
#include "kit/presence/PlacesAPI.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace px;
using namespace px::test;
using nlohmann::json;
using Ids = std::set<std::string>;

namespace {

struct HomeTest : ::testing::Test {
    TempDir dir{"px-home"};
    ServiceProcess service{dir.path / "service.sqlite"};
    std::string email = "zuhause@example.org";

    // A new session of the account, as another device signing in.
    std::string signIn(const std::string& client, const std::string& device) {
        APIClient anon(service.base(), std::nullopt);
        auto started = anon.call("POST", "auth/start", {}, json{{"email", email}}, false);
        EXPECT_TRUE(started) << (started ? "" : started.error().message);
        auto code = json::parse(started.value_or("{}")).value("devCode", "");
        auto verified =
            anon.call("POST", "auth/verify", {},
                      json{{"email", email}, {"code", code}, {"client", client}, {"device", device}}, false);
        EXPECT_TRUE(verified);
        return json::parse(verified.value_or("{}")).value("token", "");
    }

    void push(APIClient& c, std::initializer_list<const char*> ids) {
        json pets = json::array();
        for (const char* id : ids)
            pets.push_back({{"id", id}, {"updatedAt", 1}, {"species", "katze"}, {"profile", {{"name", id}}}});
        auto r = c.call("PUT", "sync/pets", {}, json{{"pets", pets}});
        ASSERT_TRUE(r) << r.error().message;
    }

    void sql(const std::string& statement) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(service.db().c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 5000);
        EXPECT_EQ(sqlite3_exec(db, statement.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }

    void SetUp() override { ASSERT_TRUE(service.running()); }
};

PlacesStatus ok(const APIResult<PlacesStatus>& r) {
    EXPECT_TRUE(r) << (r ? "" : r.error().message);
    return r.value_or(PlacesStatus{});
}

// Every pet in exactly one place, the same one as every other device sees it.
void samePlaces(const PlacesStatus& a, const std::string& aId, const PlacesStatus& b,
                const std::string& bId) {
    ASSERT_EQ(a.pets.size(), b.pets.size());
    auto absolute = [](const PetPlace& p, const std::string& self) {
        return p.isHere() ? self : p.isDevice() ? p.device : std::string("outside");
    };
    for (std::size_t i = 0; i < a.pets.size(); ++i)
        EXPECT_EQ(absolute(a.pets[i].place, aId), absolute(b.pets[i].place, bId)) << a.pets[i].id;
}

std::string selfId(const PlacesStatus& s) {
    for (const auto& d : s.devices)
        if (d.current)
            return d.id;
    return "";
}

} // namespace

TEST_F(HomeTest, ACallLeavesThroughTheFlapAndArrives) {
    APIClient a(service.base(), signIn("mac", "Büro")), b(service.base(), signIn("mac", "Küche"));
    push(a, {"nelo", "trixa"});
    PlacesAPI onA(a, true), onB(b, true);

    auto atA = ok(onA.status(false));
    EXPECT_EQ(atA.here(), (Ids{"nelo", "trixa"})); // first synced by A: they start there
    auto atB = ok(onB.status(false));
    EXPECT_TRUE(atB.here().empty());
    ASSERT_EQ(atB.devices.size(), 2u);
    EXPECT_EQ(atB.devices[0].name, "Büro");
    EXPECT_EQ(atB.devices[0].pets, 2);
    EXPECT_TRUE(atB.devices[1].current);
    EXPECT_TRUE(atB.devices[1].active);
    samePlaces(atA, selfId(atA), atB, selfId(atB));

    // B calls Nelo: it is called on B and leaving A, still on A.
    atB = ok(onB.call("nelo"));
    EXPECT_EQ(atB.called, Ids{"nelo"});
    EXPECT_EQ(atB.places.at("nelo"), PetPlace::onDevice(selfId(atA)));
    atA = ok(onA.status(false));
    EXPECT_EQ(atA.leaving(), Ids{"nelo"});
    EXPECT_EQ(atA.staying(), Ids{"trixa"});
    ASSERT_TRUE(atA.pet("nelo")->move);
    EXPECT_EQ(atA.pet("nelo")->move->to, selfId(atB));
    samePlaces(atA, selfId(atA), atB, selfId(atB));

    // A's desktop walked it out through the flap and says so: now it is on B.
    atA = ok(onA.left({"nelo"}));
    EXPECT_EQ(atA.places.at("nelo"), PetPlace::onDevice(selfId(atB)));
    atB = ok(onB.status(false));
    EXPECT_EQ(atB.here(), Ids{"nelo"});
    EXPECT_TRUE(atB.called.empty());
    EXPECT_FALSE(atB.pet("nelo")->move);
}

TEST_F(HomeTest, WithoutDepartureReportsMovesAreImmediate) {
    APIClient a(service.base(), signIn("ios", "iPhone")), b(service.base(), signIn("mac", "Büro"));
    push(a, {"nelo"});
    PlacesAPI onA(a, false), onB(b, true);
    ok(onA.status(false));
    auto atB = ok(onB.call("nelo"));
    EXPECT_EQ(atB.here(), Ids{"nelo"}); // A does not report: no waiting for a flap

    // Sending away from a reporting device walks out first; then it is outside.
    atB = ok(onB.sendAway("nelo"));
    EXPECT_EQ(atB.leaving(), Ids{"nelo"});
    EXPECT_EQ(atB.pet("nelo")->move, (PetMove{std::nullopt, false, atB.pet("nelo")->move->at, "weg"}));
    atB = ok(onB.left({"nelo"}));
    EXPECT_EQ(atB.places.at("nelo"), PetPlace::outside());
    EXPECT_EQ(ok(onA.status(false)).places.at("nelo"), PetPlace::outside());

    // Called from outside: here at once.
    atB = ok(onB.call(std::vector<std::string>{"nelo"}, true));
    EXPECT_EQ(atB.here(), Ids{"nelo"});
}

TEST_F(HomeTest, CallingBackTimeOutAndQuitting) {
    APIClient a(service.base(), signIn("mac", "Büro")), b(service.base(), signIn("mac", "Küche"));
    push(a, {"nelo", "trixa", "wumbi"});
    PlacesAPI onA(a, true), onB(b, true);
    ok(onA.status(false));
    ok(onB.call("nelo"));
    ok(onB.call("trixa"));

    // Trixa is called back on A before she left: she stays.
    auto atA = ok(onA.call("trixa"));
    EXPECT_EQ(atA.leaving(), Ids{"nelo"});
    EXPECT_EQ(atA.staying(), (Ids{"trixa", "wumbi"}));

    // A departure nobody reports ends when its time runs out.
    sql("UPDATE places SET leave_until = 1 WHERE leave_until IS NOT NULL");
    EXPECT_EQ(ok(onB.status(false)).here(), Ids{"nelo"});

    // A quits with Wumbi leaving: her departure completes at once, and Trixa, left on a computer
    // nobody uses, follows the user to B.
    ok(onB.call("wumbi"));
    EXPECT_EQ(ok(onA.status(false)).leaving(), Ids{"wumbi"});
    atA = ok(onA.stopReporting());
    EXPECT_EQ(atA.places.at("wumbi"), PetPlace::onDevice(selfId(ok(onB.status(false)))));
    EXPECT_EQ(ok(onB.status(false)).here(), (Ids{"nelo", "trixa", "wumbi"}));
}

TEST_F(HomeTest, PetsFollowTheUserAndLeaveWithASignOut) {
    APIClient a(service.base(), signIn("mac", "Büro")), b(service.base(), signIn("mac", "Küche"));
    push(a, {"nelo"});
    PlacesAPI onA(a, true), onB(b, true);
    ok(onA.status(true)); // nobody at A
    auto atB = ok(onB.status(false));
    ASSERT_TRUE(atB.pet("nelo")->move);
    EXPECT_EQ(atB.pet("nelo")->move->why, "folgt");
    EXPECT_TRUE(atB.pet("nelo")->move->here);
    EXPECT_TRUE(atB.called.empty()); // following is no call
    // A call hurries it.
    atB = ok(onB.call("nelo"));
    EXPECT_EQ(atB.called, Ids{"nelo"});
    ok(onA.left({"nelo"}));
    EXPECT_EQ(ok(onB.status(false)).here(), Ids{"nelo"});

    // B signs out: its pets are outside, and B is no device of the account any more.
    ASSERT_TRUE(b.call("POST", "auth/logout", {}, json::object()));
    auto atA = ok(onA.status(false));
    EXPECT_EQ(atA.places.at("nelo"), PetPlace::outside());
    EXPECT_EQ(atA.devices.size(), 1u);
}

TEST_F(HomeTest, RenamingRefusalsAndWalks) {
    APIClient a(service.base(), signIn("mac", "Büro"));
    PlacesAPI onA(a, true);
    auto renamed = ok(onA.setDeviceName("  Wohnzimmer-Mac  "));
    EXPECT_EQ(renamed.devices.at(0).name, "Wohnzimmer-Mac");
    EXPECT_EQ(ok(onA.setDeviceName(std::string(70, 'x'))).devices.at(0).name, std::string(60, 'x'));

    auto walk = onA.gassi({"nelo"});
    ASSERT_FALSE(walk);
    EXPECT_EQ(walk.error().status, 404);
    EXPECT_EQ(walk.error().message, "Gassi geht gerade nicht.");

    struct Row {
        const char* method;
        const char* path;
        json body;
        int status;
    };
    const Row rows[] = {
        {"POST", "home/call", json{{"pets", "nelo"}}, 400},
        {"POST", "home/call", json{{"pets", {1}}}, 400},
        {"POST", "home/send", json::object(), 400},
        {"PUT", "home/device", json{{"name", "   "}}, 400},
        {"PUT", "home/device", json{{"name", 5}}, 400},
        {"POST", "home/call", json{{"pets", {"unknown"}}}, 200}, // names no pet: nothing happens
    };
    for (const auto& row : rows) {
        auto r = a.call(row.method, APIPath(row.path), {}, row.body);
        EXPECT_EQ(r ? 200 : r.error().status, row.status) << row.path << " " << row.body.dump();
    }
    APIClient stranger(service.base(), std::string("kein-token"));
    auto refused = PlacesAPI(stranger, true).status(false);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().status, 401);
}

TEST_F(HomeTest, TwoControllersMoveAPetThroughTheFlap) {
    APIClient a(service.base(), signIn("mac", "Büro")), b(service.base(), signIn("mac", "Küche"));
    push(a, {"nelo", "trixa"});
    struct Device {
        APIClient& client;
        std::map<std::string, json> defaults;
        VirtualMainQueue queue;
        InlineBackground background;
        FakeWallClock clock;
        std::unique_ptr<AccountSession> session;
        std::unique_ptr<PetPlaces> places;
        std::vector<std::optional<Ids>> told;

        explicit Device(APIClient& c) : client(c) {
            AccountSession::Storage storage{[this](const std::string& k) -> std::optional<json> {
                                                auto it = defaults.find(k);
                                                return it == defaults.end() ? std::nullopt
                                                                            : std::optional(it->second);
                                            },
                                            [this](const std::string& k, std::optional<json> v) {
                                                if (v)
                                                    defaults[k] = *v;
                                                else
                                                    defaults.erase(k);
                                            }};
            defaults[AccountSession::emailKey] = "zuhause@example.org";
            session = std::make_unique<AccountSession>(client, storage, queue, background, clock);
            session->restore();
            places = std::make_unique<PetPlaces>(*session, std::make_shared<PlacesAPI>(client, true), storage,
                                                 "Purrmanorix.places.v1", queue, background, 5);
            places->onChange = [this](const std::optional<Ids>& ids, bool) { told.push_back(ids); };
        }
        void turn() {
            for (int i = 0; i < 20; ++i)
                queue.runPending();
        }
    } devA(a), devB(b);

    devA.places->setActive(true);
    devB.places->setActive(true);
    devA.turn();
    devB.turn();
    EXPECT_EQ(devA.told.back(), (Ids{"nelo", "trixa"}));
    EXPECT_EQ(devB.told.back(), Ids{});

    devB.places->call("nelo");
    devB.turn();
    EXPECT_TRUE(devB.places->isCalled("nelo"));
    devA.places->refresh();
    devA.turn();
    EXPECT_EQ(devA.told.back(), Ids{"trixa"}); // Nelo walks out on A's desktop
    EXPECT_EQ(devA.places->leavingText("nelo"), "unterwegs zu Küche");

    devA.places->left({"nelo"}); // through the flap
    devA.turn();
    devB.queue.advance(5);
    devB.turn();
    EXPECT_EQ(devB.places->here(), Ids{"nelo"});
    EXPECT_EQ(devB.told.back(), Ids{"nelo"});

    // A quits with Trixa on her way out: the service completes her departure.
    devA.places->sendAway("trixa");
    devA.turn();
    EXPECT_EQ(devA.places->leaving(), Ids{"trixa"});
    devA.places->setActive(false); // stop reporting
    devA.turn();
    devB.places->refresh();
    devB.turn();
    EXPECT_EQ(devB.places->place("trixa"), PetPlace::outside());
}
