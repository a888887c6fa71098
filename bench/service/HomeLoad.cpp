// Many devices of a few accounts keep asking px-service where their pets are, every 5 s, and call
// pets over from each other for a while; a device that sees a pet of its own leaving reports it
// gone at its next turn, as the flap would. Every answer must place every pet of the account in
// exactly one place (this device, another listed device of the account, or outside), and no pet
// may get lost.
//
//   bench_service home [devices=100] [seconds=60] [pets=4]
#include "HomeLoad.h"
#include "Percentile.h"

#include "kit/api/APIClient.h"
#include "kit/presence/PlacesAPI.h"
#include "tests/common/TempDir.h"
#include "tests/service/ServiceProcess.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

namespace px::bench {

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

// The service gives an address five codes a quarter of an hour: five devices an account.
constexpr int devicesPerAccount = 5;
constexpr double pollSeconds = 5;

std::string signIn(const std::string& base, const std::string& email, const std::string& device) {
    APIClient client(base, std::nullopt);
    auto started = client.call("POST", "auth/start", {}, json{{"email", email}}, false);
    if (!started)
        return {};
    auto code = json::parse(*started, nullptr, false).value("devCode", std::string());
    auto verified =
        client.call("POST", "auth/verify", {},
                    json{{"email", email}, {"code", code}, {"client", "mac"}, {"device", device}}, false);
    return verified ? json::parse(*verified, nullptr, false).value("token", std::string()) : std::string();
}

struct Shared {
    std::mutex mutex;
    std::vector<double> latencyMs;
    long answers = 0, failures = 0, calls = 0, lefts = 0, broken = 0;
    std::map<std::string, long> problems;

    void problem(const std::string& what) {
        std::lock_guard lock(mutex);
        ++broken;
        if (problems[what]++ == 0)
            std::fprintf(stderr, "home: %s\n", what.c_str());
    }
};

// What an answer must say: each of the account's pets once, each in one place that exists.
void check(const PlacesStatus& s, const std::set<std::string>& pets, Shared& shared) {
    std::set<std::string> seen, devices;
    for (const auto& d : s.devices)
        devices.insert(d.id);
    for (const auto& p : s.pets) {
        if (!seen.insert(p.id).second)
            shared.problem("pet " + p.id + " listed twice");
        if (p.place.isDevice() && !devices.count(p.place.device))
            shared.problem("pet " + p.id + " on a device the account does not have");
    }
    if (seen != pets)
        shared.problem("the answer lists " + std::to_string(seen.size()) + " of " +
                       std::to_string(pets.size()) + " pets");
    if (s.places.size() != seen.size())
        shared.problem("places and pets disagree");
}

void device(const std::string& base, const std::string& token, const std::vector<std::string>& pets,
            double offset, unsigned seed, Clock::time_point until, Shared& shared) {
    APIClient client(base, token);
    PlacesAPI home(client, true);
    std::mt19937 random(seed);
    std::set<std::string> all(pets.begin(), pets.end());
    std::this_thread::sleep_for(std::chrono::duration<double>(offset));
    auto next = Clock::now();
    std::vector<std::string> gone; // seen leaving here: out through the flap by the next turn
    while (Clock::now() < until) {
        auto timed = [&](auto request) {
            auto t0 = Clock::now();
            auto r = request();
            double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            std::lock_guard lock(shared.mutex);
            if (r) {
                shared.latencyMs.push_back(ms);
                ++shared.answers;
            } else {
                ++shared.failures;
                if (shared.problems["failed: " + r.error().message]++ == 0)
                    std::fprintf(stderr, "home: failed: %s (%d)\n", r.error().message.c_str(),
                                 r.error().status);
            }
            return r;
        };
        if (!gone.empty()) {
            if (auto r = timed([&] { return home.left(gone); }))
                check(*r, all, shared);
            std::lock_guard lock(shared.mutex);
            shared.lefts += long(gone.size());
            gone.clear();
        }
        auto r = timed([&] { return home.status(false); });
        if (r) {
            check(*r, all, shared);
            for (const auto& p : r->pets)
                if (p.place.isHere() && p.leave)
                    gone.push_back(p.id);
        }
        // Now and then a pet of the account is called over here.
        if (std::uniform_real_distribution<double>(0, 1)(random) < 0.3) {
            const auto& id = pets[std::uniform_int_distribution<std::size_t>(0, pets.size() - 1)(random)];
            if (auto c = timed([&] { return home.call(id); }))
                check(*c, all, shared);
            std::lock_guard lock(shared.mutex);
            ++shared.calls;
        }
        next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(pollSeconds));
        std::this_thread::sleep_until(std::min(next, until));
    }
}


} // namespace

int homeLoad(int argc, char** argv) {
    int devices = argc > 1 ? std::max(2, std::atoi(argv[1])) : 100;
    double seconds = argc > 2 ? std::max(5.0, std::atof(argv[2])) : 60.0;
    int petsPerAccount = argc > 3 ? std::max(1, std::atoi(argv[3])) : 4;

    test::TempDir dir("px-bench-home");
    test::ServiceProcess service(dir.path / "service.sqlite");
    if (!service.running()) {
        std::fprintf(stderr, "px-service did not start\n");
        return 2;
    }
    const std::string base = service.base();
    int accounts = (devices + devicesPerAccount - 1) / devicesPerAccount;
    struct Device {
        std::string token;
        int account;
    };
    std::vector<Device> all;
    std::vector<std::vector<std::string>> pets(static_cast<std::size_t>(accounts));
    for (int a = 0; a < accounts; ++a) {
        std::string email = "home-" + std::to_string(a) + "@example.org";
        for (int i = 0; i < devicesPerAccount && int(all.size()) < devices; ++i) {
            auto t = signIn(base, email, "Gerät " + std::to_string(i));
            if (t.empty()) {
                std::fprintf(stderr, "sign-in for %s failed\n", email.c_str());
                return 2;
            }
            all.push_back({t, a});
        }
        // The account's pets come in from its first device.
        json list = json::array();
        for (int p = 0; p < petsPerAccount; ++p) {
            std::string id = "pet-" + std::to_string(a) + "-" + std::to_string(p);
            pets[std::size_t(a)].push_back(id);
            list.push_back({{"id", id}, {"species", "katze"}, {"updatedAt", 1}, {"profile", {{"name", id}}}});
        }
        APIClient first(base, all[std::size_t(a * devicesPerAccount)].token);
        if (!first.call("PUT", "sync/pets", {}, json{{"pets", list}})) {
            std::fprintf(stderr, "the pets of account %d did not arrive\n", a);
            return 2;
        }
    }

    std::printf("home: %d devices in %d accounts, %d pets each, polling every %.0f s for %.0f s\n", devices,
                accounts, petsPerAccount, pollSeconds, seconds);
    Shared shared;
    auto until =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < all.size(); ++i)
        threads.emplace_back(device, base, all[i].token, pets[std::size_t(all[i].account)],
                             pollSeconds * double(i) / double(all.size()), unsigned(i + 1), until,
                             std::ref(shared));
    for (auto& t : threads)
        t.join();

    // Nothing lost at the end either: every account still has all its pets, each in one place.
    for (std::size_t a = 0; a < pets.size(); ++a) {
        APIClient client(base, all[a * devicesPerAccount].token);
        auto r = PlacesAPI(client, true).status(false);
        if (!r)
            shared.problem("the last answer failed: " + r.error().message);
        else
            check(*r, std::set<std::string>(pets[a].begin(), pets[a].end()), shared);
    }

    std::printf("answers %ld, failed %ld, calls %ld, departures reported %ld\n", shared.answers,
                shared.failures, shared.calls, shared.lefts);
    std::printf("latency ms: p50 %.2f  p90 %.2f  p99 %.2f  max %.2f\n", percentile(shared.latencyMs, 0.5),
                percentile(shared.latencyMs, 0.9), percentile(shared.latencyMs, 0.99),
                percentile(shared.latencyMs, 1.0));
    std::printf("answers breaking the one-place rule: %ld\n", shared.broken);
    return shared.broken == 0 && shared.failures == 0 ? 0 : 1;
}

} // namespace px::bench
