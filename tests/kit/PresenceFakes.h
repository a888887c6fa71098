#pragma once
// A signed-in session without a server, and a background whose jobs wait until the test runs them,
// for the presence models' request lines.
#include "kit/api/APIClient.h"
#include "kit/api/AccountSession.h"
#include "kit/core/Background.h"
#include "kit/core/Clock.h"
#include "kit/core/MainQueue.h"

#include <nlohmann/json.hpp>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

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
