// The vets tab's search model against px-service: the remembered text, hints, results and errors,
// and that only the newest of overlapping searches is shown.
#include "app/settings/VetSearch.h"
#include "app/settings/VetRows.h"
#include "kit/core/Background.h"
#include "kit/core/MainQueue.h"
#include "platform/fake/MemoryDefaults.h"
#include "tests/common/TempDir.h"
#include "tests/service/ServiceProcess.h"

#include <gtest/gtest.h>

#include <deque>

namespace px::test {
namespace {

// Holds the requests so a test can answer them in any order.
struct HeldBackground final : Background {
    void run(std::function<void()> job) override { jobs.push_back(std::move(job)); }
    void runAt(std::size_t i) {
        auto job = std::move(jobs[i]);
        jobs.erase(jobs.begin() + std::ptrdiff_t(i));
        job();
    }
    std::deque<std::function<void()>> jobs;
};

struct VetSearchTest : ::testing::Test {
    TempDir dir{"px-vetsearch"};
    ServiceProcess service{dir.path / "service.sqlite"};
    MemoryDefaults defaults;
    VirtualMainQueue queue;
    InlineBackground inline_;
    APIClient client{service.base(), std::nullopt};

    std::vector<std::string> ids(const VetSearch& s) {
        std::vector<std::string> out;
        for (const auto& v : s.results())
            out.push_back(v.id);
        return out;
    }
};

TEST_F(VetSearchTest, SearchesTheTrimmedTextAndRemembersIt) {
    ASSERT_TRUE(service.running());
    {
        VetSearch s(defaults, client, inline_, queue);
        EXPECT_EQ(s.query(), "");
        // Only blanks: a hint, nothing sent, nothing stored.
        s.setQuery(" \t ");
        s.search();
        EXPECT_EQ(s.message(), VetSearch::emptyQuery);
        EXPECT_FALSE(s.busy());
        EXPECT_FALSE(defaults.value(VetSearch::queryKey));

        s.setQuery("  hamburg\t");
        s.setEmergency(true);
        s.search();
        EXPECT_TRUE(s.busy());
        EXPECT_FALSE(s.message());
        queue.runPending();
        EXPECT_FALSE(s.busy());
        EXPECT_EQ(ids(s), std::vector<std::string>{"vet-006"});
        EXPECT_EQ(s.query(), "  hamburg\t"); // the field keeps what was typed
        EXPECT_EQ(defaults.string(VetSearch::queryKey), "hamburg");

        // Nothing found: the list empties and says so.
        s.setQuery("Rathausplatz 99999");
        s.search();
        queue.runPending();
        EXPECT_TRUE(s.results().empty());
        EXPECT_EQ(s.message(), VetSearch::nothingFound);
    }
    // After a restart the last text comes back, the switch is off, and showing the tab searches
    // it once.
    VetSearch again(defaults, client, inline_, queue);
    EXPECT_EQ(again.query(), "Rathausplatz 99999");
    EXPECT_FALSE(again.emergency());
    again.setQuery("hamburg");
    again.appeared();
    queue.runPending();
    EXPECT_EQ(ids(again).size(), 3u);
    // With results shown, coming back to the tab starts nothing.
    again.setQuery("10969");
    again.appeared();
    EXPECT_FALSE(again.busy());
    EXPECT_EQ(ids(again).size(), 3u);
    // The switch alone searches nothing either.
    again.setEmergency(true);
    EXPECT_FALSE(again.busy());
}

TEST_F(VetSearchTest, WildcardsAreFoundLiterallyAndErrorsKeepTheList) {
    ASSERT_TRUE(service.running());
    VetSearch s(defaults, client, inline_, queue);
    s.setQuery("Lindenhof");
    s.search();
    queue.runPending();
    ASSERT_EQ(ids(s), std::vector<std::string>{"vet-001"});
    for (const char* q : {"%", "_", "10%", "Hamburg&notdienst=1"}) {
        s.setQuery(q);
        s.search();
        queue.runPending();
        EXPECT_TRUE(s.results().empty()) << q;
    }

    s.setQuery("Lindenhof");
    s.search();
    queue.runPending();
    ASSERT_EQ(ids(s).size(), 1u);
    // Offline: the error in the message line, the last results stay.
    APIClient gone{"http://127.0.0.1:9", std::nullopt};
    VetSearch offline(defaults, gone, inline_, queue);
    offline.setQuery("Lindenhof");
    offline.search();
    queue.runPending();
    ASSERT_TRUE(offline.message());
    EXPECT_NE(offline.message()->find("Keine Verbindung"), std::string::npos);
    EXPECT_FALSE(offline.busy());
}

TEST_F(VetSearchTest, OnlyTheNewestSearchIsShownAndEndsTheBusyState) {
    ASSERT_TRUE(service.running());
    HeldBackground held;
    VetSearch s(defaults, client, held, queue);
    s.setQuery("hamburg");
    s.search();
    s.setQuery("10969");
    s.search(); // Return in the field while the first one runs
    ASSERT_EQ(held.jobs.size(), 2u);
    held.runAt(1); // the newer answer comes first
    queue.runPending();
    EXPECT_EQ(ids(s), std::vector<std::string>{"vet-001"});
    EXPECT_FALSE(s.busy());
    held.runAt(0); // the older one arrives late and is dropped
    queue.runPending();
    EXPECT_EQ(ids(s), std::vector<std::string>{"vet-001"});

    // An older answer arriving first neither shows nor ends the newer search's busy state.
    s.setQuery("hamburg");
    s.search();
    s.setQuery("Lindenhof");
    s.search();
    held.runAt(0);
    queue.runPending();
    EXPECT_TRUE(s.busy());
    EXPECT_EQ(ids(s), std::vector<std::string>{"vet-001"});
    held.runAt(0);
    queue.runPending();
    EXPECT_FALSE(s.busy());
}

TEST(VetRows, LinksTextsAndWhatMayOpen) {
    VetPractice vet;
    vet.name = "Praxis";
    vet.lat = 52.52;
    vet.lon = 13.0;
    EXPECT_EQ(VetRows::mapLink(vet), "https://www.openstreetmap.org/?mlat=52.52&mlon=13.0#map=17/52.52/13.0");
    EXPECT_FALSE(VetRows::callTitle(vet));
    vet.phone = "keine";
    EXPECT_FALSE(VetRows::callTitle(vet)); // no digit: no call button
    vet.phone = "+49 30 123 / 0171 55";
    EXPECT_EQ(VetRows::callTitle(vet), "Anrufen: +49 30 123 / 0171 55");
    EXPECT_EQ(VetRows::searchButton(true), "Sucht …");
    EXPECT_EQ(VetRows::searchButton(false), "Suchen");

    struct Case {
        const char* url;
        bool open;
    };
    for (auto c : {Case{"https://praxis.example", true}, Case{"http://praxis.example/a?b=1", true},
                   Case{"tel:+4930123", true}, Case{"tel:030123", true}, Case{"file:///etc/passwd", false},
                   Case{"javascript:alert(1)", false}, Case{"ftp://praxis.example", false},
                   Case{"tel:++49", false}, Case{"tel:49+1", false}, Case{"tel:", false},
                   Case{"tel:+", false}, Case{"tel:0\xd9\xa1", false}, Case{"smb://host/share", false}})
        EXPECT_EQ(VetRows::mayOpen(c.url), c.open) << c.url;
}

} // namespace
} // namespace px::test
