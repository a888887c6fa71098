// Many devices of a few accounts sync their pet lists with px-service every second for a while,
// renaming pets as they go. Afterwards every device of an account must hold the same list, and
// each pet the name of its latest rename: no edit may be lost.
//
//   bench_service sync [devices=50] [seconds=60] [pets=20]
#include "SyncLoad.h"
#include "Percentile.h"

#include "kit/api/APIClient.h"
#include "kit/api/PetMerge.h"
#include "kit/api/PetSyncAnswer.h"
#include "kit/api/PetSyncPush.h"
#include "tests/common/TempDir.h"
#include "tests/service/ServiceProcess.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <thread>

namespace px::bench {

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// One account's devices share the sessions a few sign-ins gave (the service limits codes per
// address); for the sync every device is its own list and bookkeeping all the same.
constexpr int devicesPerAccount = 10;
constexpr int signInsPerAccount = 4;

std::string signIn(const std::string& base, const std::string& email) {
    APIClient client(base, std::nullopt);
    auto started = client.call("POST", "auth/start", {}, json{{"email", email}}, false);
    if (!started)
        return {};
    auto code = json::parse(*started, nullptr, false).value("devCode", std::string());
    auto verified = client.call("POST", "auth/verify", {},
                                json{{"email", email}, {"code", code}, {"client", "bench"}}, false);
    return verified ? json::parse(*verified, nullptr, false).value("token", std::string()) : std::string();
}

struct Rename {
    std::int64_t stamp;
    std::string name;
};

struct Shared {
    std::mutex mutex;
    std::vector<double> latencyMs;
    long failures = 0;
    std::map<std::string, long> failed;
    // account -> pet id -> every rename with the stamp the scan gave it
    std::map<int, std::map<std::string, std::vector<Rename>>> renames;
};

struct Device {
    int account = 0;
    int index = 0;
    std::unique_ptr<APIClient> client;
    std::vector<CatProfile> cats;
    SyncState state = SyncState::signedIn();

    // Scan, push, merge, and push once more when pets arrived that the service must learn our id of.
    bool sync(Shared& shared) {
        PetMerge::scan(cats, state, nowMs());
        for (int round = 0; round < 2; ++round) {
            auto t0 = Clock::now();
            auto r = client->call("PUT", "sync/pets", {}, PetSyncPush{cats, {}, &state, {}}.body());
            double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            std::expected<PetSyncAnswer, APIError> answer =
                r ? PetSyncAnswer::read(*r)
                  : std::expected<PetSyncAnswer, APIError>(std::unexpected(r.error()));
            {
                std::lock_guard lock(shared.mutex);
                shared.latencyMs.push_back(ms);
                if (!answer) {
                    ++shared.failures;
                    shared.failed[std::to_string(answer.error().status) + " " + answer.error().message]++;
                }
            }
            if (!answer)
                return false;
            auto merged = PetMerge::apply(cats, answer->cats, state, nowMs(), true);
            cats = merged.list;
            if (!merged.pushAgain)
                break;
        }
        return true;
    }

    // Renames one pet; the rename counts from the stamp the next scan gives it.
    void rename(std::mt19937& rng, Shared& shared, int counter) {
        if (cats.empty())
            return;
        auto& cat = cats[std::uniform_int_distribution<std::size_t>(0, cats.size() - 1)(rng)];
        // Appended piece by piece: GCC 12 warns (-Wrestrict) wrongly about a text put in front of a
        // temporary string.
        cat.name = std::string("D").append(std::to_string(index)).append("-").append(std::to_string(counter));
        auto stamp = nowMs();
        PetMerge::scan(cats, state, stamp);
        std::lock_guard lock(shared.mutex);
        shared.renames[account][cat.id].push_back({state.updatedAt[cat.id], cat.name});
    }
};


std::vector<std::string> listOf(const Device& d) {
    std::vector<std::string> out;
    for (const auto& c : d.cats)
        out.push_back(c.id + "=" + c.name);
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

int syncLoad(int argc, char** argv) {
    int devices = argc > 1 ? std::max(2, std::atoi(argv[1])) : 50;
    double seconds = argc > 2 ? std::max(2.0, std::atof(argv[2])) : 60.0;
    int pets = argc > 3 ? std::max(1, std::atoi(argv[3])) : 20;

    test::TempDir dir("px-bench-sync");
    test::ServiceProcess service(dir.path / "service.sqlite");
    if (!service.running()) {
        std::fprintf(stderr, "px-service did not start\n");
        return 1;
    }
    auto base = service.base();
    int accounts = (devices + devicesPerAccount - 1) / devicesPerAccount;
    std::printf("px-service on %s: %d devices of %d accounts, %d pets each, one sync a second for %.0f s\n",
                base.c_str(), devices, accounts, pets, seconds);

    std::vector<std::vector<std::string>> tokens(static_cast<std::size_t>(accounts));
    for (int a = 0; a < accounts; ++a)
        for (int i = 0; i < signInsPerAccount; ++i) {
            auto t = signIn(base, "sync-" + std::to_string(a) + "@example.org");
            if (t.empty()) {
                std::fprintf(stderr, "sign-in failed\n");
                return 1;
            }
            tokens[std::size_t(a)].push_back(t);
        }

    Shared shared;
    std::vector<Device> all(static_cast<std::size_t>(devices));
    for (int i = 0; i < devices; ++i) {
        auto& d = all[std::size_t(i)];
        d.index = i;
        d.account = i / devicesPerAccount;
        const auto& ts = tokens[std::size_t(d.account)];
        d.client = std::make_unique<APIClient>(base, ts[std::size_t(i) % ts.size()]);
    }
    // The first device of each account brings the pets; the others take them in at their first sync.
    for (auto& d : all) {
        if (d.index % devicesPerAccount == 0) {
            for (int p = 0; p < pets; ++p) {
                auto cat = CatProfile::makeNew(d.cats);
                cat.id = "cat-" + std::to_string(p);
                d.cats.push_back(cat);
            }
            d.state.fresh.reset();
            if (!d.sync(shared))
                return 1;
        }
    }

    std::atomic<bool> stop{false};
    auto t0 = Clock::now();
    std::vector<std::thread> threads;
    for (auto& device : all)
        threads.emplace_back([&, d = &device] {
            std::mt19937 rng(unsigned(d->index) * 7919u + 1u);
            // Spread over the second, so the devices do not all arrive at once.
            auto next = t0 + std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 999)(rng));
            int counter = 0;
            while (!stop) {
                std::this_thread::sleep_until(next);
                next += std::chrono::seconds(1);
                if (stop)
                    break;
                if (!d->cats.empty() && std::uniform_real_distribution<double>(0, 1)(rng) < 0.3)
                    d->rename(rng, shared, ++counter);
                d->sync(shared);
            }
        });
    std::this_thread::sleep_until(t0 + std::chrono::duration<double>(seconds));
    stop = true;
    for (auto& t : threads)
        t.join();
    double ran = std::chrono::duration<double>(Clock::now() - t0).count();
    auto requests = shared.latencyMs.size();

    // Quiet rounds: every device syncs until nothing new can reach it.
    for (int round = 0; round < 2; ++round)
        for (auto& d : all)
            d.sync(shared);

    long diverged = 0, lost = 0, ties = 0, checked = 0;
    for (int a = 0; a < accounts; ++a) {
        const Device* first = nullptr;
        for (const auto& d : all) {
            if (d.account != a)
                continue;
            if (!first)
                first = &d;
            else if (listOf(d) != listOf(*first))
                ++diverged;
        }
        if (!first)
            continue;
        if (int(first->cats.size()) != pets)
            ++lost;
        for (auto& [id, list] : shared.renames[a]) {
            auto latest = std::max_element(
                list.begin(), list.end(), [](const Rename& x, const Rename& y) { return x.stamp < y.stamp; });
            // Two renames in the same millisecond on different devices: either may win.
            if (std::count_if(list.begin(), list.end(),
                              [&](const Rename& r) { return r.stamp == latest->stamp; }) > 1) {
                ++ties;
                continue;
            }
            ++checked;
            auto cat = std::find_if(first->cats.begin(), first->cats.end(),
                                    [&](const CatProfile& c) { return c.id == id; });
            if (cat == first->cats.end() || cat->name != latest->name)
                ++lost;
        }
    }

    long renames = 0;
    for (auto& [a, byPet] : shared.renames)
        for (auto& [id, list] : byPet)
            renames += long(list.size());
    std::printf("pushes: %zu in %.1f s (%.0f per second), failed: %ld\n", requests, ran,
                double(requests) / ran, shared.failures);
    for (auto& [what, n] : shared.failed)
        std::printf("  FAILED %s (%ld)\n", what.c_str(), n);
    std::printf("latency of a push with its answer: p50 %.1f ms, p99 %.1f ms, max %.1f ms\n",
                percentile(shared.latencyMs, 0.5), percentile(shared.latencyMs, 0.99),
                percentile(shared.latencyMs, 1.0));
    std::printf(
        "renames: %ld; pets checked for their latest rename: %ld (%ld left out for a tie in the same ms)\n",
        renames, checked, ties);
    std::printf(
        "devices whose list differs from their account's first device: %ld; lost edits or pets: %ld\n",
        diverged, lost);
    return diverged == 0 && lost == 0 && shared.failures == 0 ? 0 : 1;
}

} // namespace px::bench
