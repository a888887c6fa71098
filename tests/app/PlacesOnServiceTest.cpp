// Two computers of one account, each with the desktop's presence side over its own session, on a
// real px-service. Their desktops are small stand-ins: pets no longer placed here walk out and
// go through the flap when the test says so.
#include "app/account/Places.h"
#include "kit/core/Background.h"
#include "kit/core/Clock.h"
#include "kit/core/MainQueue.h"
#include "kit/presence/PlacesAPI.h"
#include "platform/fake/MemoryDefaults.h"
#include "tests/common/TempDir.h"
#include "tests/service/ServiceProcess.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace px;
using namespace px::test;
using nlohmann::json;
using Ids = std::set<std::string>;

namespace {

std::string signIn(const std::string& base, const std::string& device) {
    APIClient anon(base, std::nullopt);
    auto started = anon.call("POST", "auth/start", {}, json{{"email", "haus@example.org"}}, false);
    EXPECT_TRUE(started);
    auto code = json::parse(started.value_or("{}")).value("devCode", "");
    auto verified = anon.call(
        "POST", "auth/verify", {},
        json{{"email", "haus@example.org"}, {"code", code}, {"client", "mac"}, {"device", device}}, false);
    EXPECT_TRUE(verified);
    return json::parse(verified.value_or("{}")).value("token", "");
}

struct Computer {
    APIClient client;
    MemoryDefaults defaults;
    VirtualMainQueue queue;
    InlineBackground background;
    FakeWallClock clock{double(std::time(nullptr))};
    std::unique_ptr<AccountSession> session;
    std::unique_ptr<Places> places;
    Ids desktop;    // pets on the desktop
    Ids walkingOut; // ... of which these head for the flap
    std::vector<std::string> notes;

    Computer(const std::string& base, const std::string& token) : client(base, token) {
        AccountSession::Storage storage{[this](const std::string& k) { return defaults.value(k); },
                                        [this](const std::string& k, std::optional<json> v) {
                                            if (v)
                                                defaults.set(k, *v);
                                            else
                                                defaults.remove(k);
                                        }};
        defaults.set(AccountSession::emailKey, "haus@example.org");
        session = std::make_unique<AccountSession>(client, storage, queue, background, clock);
        session->restore();
        Places::Parts parts{
            *session, std::make_shared<PlacesAPI>(client, true), storage, defaults, queue, background, clock,
            "Rechner"};
        parts.setHere = [this](const std::optional<Ids>& ids, bool) {
            if (!ids)
                return;
            for (const auto& id : desktop)
                if (!ids->count(id))
                    walkingOut.insert(id);
            for (const auto& id : *ids)
                desktop.insert(id), walkingOut.erase(id);
        };
        parts.onDesktop = [this](const std::string& id) { return desktop.count(id) > 0; };
        parts.note = [this](std::string_view line) { notes.emplace_back(line); };
        places = std::make_unique<Places>(std::move(parts));
        places->start();
        turn();
    }
    void turn() {
        for (int i = 0; i < 20; ++i)
            queue.runPending();
    }
    void poll() {
        places->model().refresh();
        turn();
    }
    // The pets walking out reach the flap.
    void throughTheFlap() {
        for (const auto& id : Ids(walkingOut)) {
            desktop.erase(id);
            walkingOut.erase(id);
            places->wentOut(id);
        }
        turn();
    }
    std::string place(const std::string& id) const {
        auto p = places->model().place(id);
        return p.isHere() ? "here" : p.isOutside() ? "outside" : "elsewhere";
    }
};

} // namespace

TEST(PlacesOnService, CallingSendingAwayAndQuittingMovePetsThroughTheFlap) {
    TempDir dir{"px-places"};
    ServiceProcess service{dir.path / "service.sqlite"};
    ASSERT_TRUE(service.running());
    auto tokenA = signIn(service.base(), "Büro"), tokenB = signIn(service.base(), "Küche");
    {
        APIClient a(service.base(), tokenA);
        json pets = json::array();
        for (const char* id : {"nelo", "trixa", "wumbi"})
            pets.push_back({{"id", id}, {"updatedAt", 1}, {"species", "katze"}, {"profile", {{"name", id}}}});
        ASSERT_TRUE(a.call("PUT", "sync/pets", {}, json{{"pets", pets}}));
    }
    Computer a(service.base(), tokenA), b(service.base(), tokenB);
    EXPECT_EQ(a.desktop, (Ids{"nelo", "trixa", "wumbi"}));
    b.poll();
    EXPECT_TRUE(b.desktop.empty());

    // Called from B: Nelo walks out on A, goes through its flap, and A reports her gone.
    b.places->call("nelo");
    b.turn();
    EXPECT_TRUE(b.places->isComing("nelo"));
    a.poll();
    EXPECT_EQ(a.walkingOut, Ids{"nelo"});
    EXPECT_EQ(a.place("nelo"), "here"); // still on A until she is through
    b.poll();
    EXPECT_EQ(b.place("nelo"), "elsewhere");
    a.throughTheFlap();
    EXPECT_EQ(a.notes.back(), "home: left nelo");
    b.poll();
    EXPECT_EQ(b.place("nelo"), "here");
    EXPECT_TRUE(b.desktop.count("nelo"));
    EXPECT_EQ(a.place("nelo"), "elsewhere");

    // Sent away from A: Trixa goes out through the flap and is outside for everyone.
    a.places->model().sendAway("trixa");
    a.turn();
    EXPECT_EQ(a.walkingOut, Ids{"trixa"});
    a.throughTheFlap();
    b.poll();
    EXPECT_EQ(b.place("trixa"), "outside");
    EXPECT_EQ(b.places->overview()[1].text, "draußen");

    // A quits while Wumbi, called by B, is still on his way out: the service lets him go.
    b.places->call("wumbi");
    b.turn();
    a.poll();
    EXPECT_EQ(a.walkingOut, Ids{"wumbi"});
    bool replied = false;
    EXPECT_TRUE(a.places->quitting([&] { replied = true; }));
    a.turn();
    EXPECT_TRUE(replied);
    EXPECT_EQ(a.notes.back(), "home: no longer reporting departures (server told)");
    b.poll();
    EXPECT_EQ(b.place("wumbi"), "here");
    EXPECT_EQ(b.desktop, (Ids{"nelo", "wumbi"}));
}
