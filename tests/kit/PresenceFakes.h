#pragma once
// A signed-in session without a server, and a background whose jobs wait until the test runs them,
// for the presence models' request lines.
#include "kit/api/APIClient.h"
#include "kit/api/AccountSession.h"
#include "kit/core/Background.h"
#include "kit/core/Clock.h"
#include "kit/core/MainQueue.h"
#include "kit/presence/PlacesService.h"

#include <nlohmann/json.hpp>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace px::test {

class ManualBackground final : public Background {
  public:
    void run(std::function<void()> job) override { jobs.push_back(std::move(job)); }
    // Runs the oldest job; false when none waits.
    bool runOne() {
        if (jobs.empty())
            return false;
        auto job = std::move(jobs.front());
        jobs.pop_front();
        job();
        return true;
    }
    std::deque<std::function<void()>> jobs;
};

// A presence service that records each request ("call nelo", "left a,b", "status idle", ...) and
// answers from a script, then with `current`.
struct ScriptedPlaces : PlacesService {
    std::vector<std::string> calls;
    std::deque<APIResult<PlacesStatus>> answers;
    PlacesStatus current;
    bool leaves = false;

    APIResult<PlacesStatus> next(std::string what) {
        calls.push_back(std::move(what));
        if (answers.empty())
            return current;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
    static std::string join(const std::vector<std::string>& ids) {
        std::string s;
        for (const auto& id : ids)
            s += (s.empty() ? "" : ",") + id;
        return s;
    }
    APIResult<PlacesStatus> status() override { return next("status"); }
    APIResult<PlacesStatus> status(bool idle) override { return next(idle ? "status idle" : "status"); }
    APIResult<PlacesStatus> call(const std::string& id) override { return next("call " + id); }
    APIResult<PlacesStatus> call(const std::vector<std::string>& ids, bool arrival) override {
        return next("call " + join(ids) + (arrival ? " arrival" : ""));
    }
    APIResult<PlacesStatus> sendAway(const std::string& id) override { return next("send " + id); }
    APIResult<PlacesStatus> setDeviceName(const std::string& name) override { return next("name " + name); }
    bool reportsLeaving() const override { return leaves; }
    APIResult<PlacesStatus> left(const std::vector<std::string>& ids) override {
        return next("left " + join(ids));
    }
    APIResult<PlacesStatus> stopReporting() override { return next("stop"); }
};

struct SessionFake {
    // Port 9 on the loopback answers nothing: the sign-out notice fails at once.
    APIClient client{"http://127.0.0.1:9", std::string("token-1")};
    std::map<std::string, nlohmann::json> defaults;
    VirtualMainQueue queue;
    ManualBackground background;
    FakeWallClock clock;
    AccountSession::Storage storage{[this](const std::string& key) -> std::optional<nlohmann::json> {
                                        auto it = defaults.find(key);
                                        if (it == defaults.end())
                                            return std::nullopt;
                                        return it->second;
                                    },
                                    [this](const std::string& key, std::optional<nlohmann::json> value) {
                                        if (value)
                                            defaults[key] = *value;
                                        else
                                            defaults.erase(key);
                                    }};
    std::unique_ptr<AccountSession> session;

    SessionFake() {
        defaults[AccountSession::emailKey] = "a@b.de";
        session = std::make_unique<AccountSession>(client, storage, queue, background, clock);
        session->restore();
    }

    // Background jobs and the main-queue work they post, until both are quiet.
    void settle() {
        for (int i = 0; i < 1000; ++i) {
            queue.runPending();
            if (!background.runOne())
                break;
        }
        queue.runPending();
    }

    void signOut() {
        auto before = background.jobs.size();
        session->signOut(false);
        background.jobs.resize(before); // without the sign-out notice
    }
    // Signs in again as another token of the same account.
    void signIn(const std::string& token) {
        client.storeToken(token);
        defaults[AccountSession::emailKey] = "a@b.de";
        session->restore();
    }
};

} // namespace px::test
