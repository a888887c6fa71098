// px-service under load: many clients sign in by code and ask for, look at and withdraw deletion
// requests on loopback for a while; halfway the service is killed with SIGKILL and started again.
// Afterwards every sign-in the service acknowledged must still work.
//
//   bench_service [clients=200] [seconds=30]
//   bench_service sync [devices=50] [seconds=60] [pets=20]   (see SyncLoad.cpp)
//   bench_service home [devices=100] [seconds=60] [pets=4]   (see HomeLoad.cpp)
#include "HomeLoad.h"
#include "Percentile.h"
#include "SyncLoad.h"
#include "kit/api/APIClient.h"
#include "tests/common/TempDir.h"
#include "tests/service/ServiceProcess.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

using namespace px;
using px::bench::percentile;
using Clock = std::chrono::steady_clock;

namespace {

// Runs client threads that share one Tally and a stop flag while main kills and restarts the
// service under them. A request goes through timed(), which measures it, and note(), which files
// the result under the tally's mutex. Tokens from successful sign-ins are collected separately,
// and once the threads are joined main tries them against the restarted service. latencyMs and
// answeredAt grow together, so one index describes one answered request in both. While clients
// run, the tally may be touched only with its mutex held; after the join main reads it without the
// lock.
struct Tally {
    std::mutex mutex;
    std::vector<double> latencyMs;          // answered requests
    std::vector<double> answeredAt;         // seconds since the start, for each latency
    std::map<int, long> statuses;           // by status (0: no answer)
    std::map<std::string, long> unexpected; // "path status: message"
    std::vector<std::string> acknowledged;  // tokens of sign-ins answered with 200
};

// Origin of the answeredAt times. main sets it again before it creates the client threads, which
// then only read it, so it needs no lock.
Clock::time_point started = Clock::now();

// Status 0 is counted but adds no latency, so requests cut off by the kill do not distort the
// percentiles. An unexpected result is keyed by request, status and message, so repeats add to one
// count instead of filling the report.
void note(Tally& t, const std::string& what, double ms, int status, const std::string& message,
          bool expected) {
    std::lock_guard lock(t.mutex);
    if (status != 0) {
        t.latencyMs.push_back(ms);
        t.answeredAt.push_back(std::chrono::duration<double>(Clock::now() - started).count());
    }
    t.statuses[status]++;
    if (!expected)
        t.unexpected[what + " " + std::to_string(status) + ": " + message]++;
}

// The clock stops after f has returned its result, so the time covers the whole call, failed calls
// included.
template <class F> std::pair<APIResult<std::string>, double> timed(F f) {
    auto t0 = Clock::now();
    auto r = f();
    return {std::move(r), std::chrono::duration<double, std::milli>(Clock::now() - t0).count()};
}

// One thread's work until stop is set. The flag is checked between rounds, so requests already
// begun are finished and noted before the thread ends.
void client(int id, const std::string& base, std::atomic<bool>& stop, Tally& tally) {
    APIClient anonymous(base, std::nullopt);
    anonymous.setClientName("bench");
    int round = 0;
    while (!stop) {
        // Client id and round make the address unique within the run: client 3 uses load-3-0, then
        // load-3-1. A failed round is therefore not repeated with the same address.
        std::string email = "load-" + std::to_string(id) + "-" + std::to_string(round++) + "@example.org";
        auto [started, ms] = timed([&] {
            return anonymous.call("POST", "auth/start", {}, nlohmann::json{{"email", email}}, false);
        });
        // A successful result carries only the body, so 200 is filled in here. Status 0 counts as
        // expected because the service is down for part of the run; another error status is
        // reported as unexpected.
        note(tally, "auth/start", ms, started ? 200 : started.error().status,
             started ? "" : started.error().message, started || started.error().status == 0);
        if (!started)
            continue;
        // The sign-in code is taken from the devCode field of the answer, so no mail has to be
        // read.
        auto code = nlohmann::json::parse(*started, nullptr, false).value("devCode", std::string());
        auto [verified, vms] = timed([&] {
            return anonymous.call("POST", "auth/verify", {},
                                  nlohmann::json{{"email", email}, {"code", code}, {"client", "bench"}},
                                  false);
        });
        note(tally, "auth/verify", vms, verified ? 200 : verified.error().status,
             verified ? "" : verified.error().message, verified || verified.error().status == 0);
        if (!verified)
            continue;
        auto token = nlohmann::json::parse(*verified, nullptr, false).value("token", std::string());
        {
            // note() has already released this non-recursive mutex, so it can be locked again. The
            // token is stored before the deletion rounds, so a kill during those still leaves this
            // sign-in to be checked.
            std::lock_guard lock(tally.mutex);
            tally.acknowledged.push_back(token);
        }
        APIClient signedIn(base, token);
        // Five deletion rounds per account: the fourth and fifth request get 429.
        for (int i = 0; i < 5 && !stop; ++i) {
            auto [asked, ams] = timed(
                [&] { return signedIn.call("POST", "me/delete-request", {}, nlohmann::json::object()); });
            int s = asked ? 200 : asked.error().status;
            note(tally, "POST me/delete-request", ams, s, asked ? "" : asked.error().message,
                 s == 200 || s == 429 || s == 0);
            auto [looked, lms] = timed([&] { return signedIn.call("GET", "me/delete-request"); });
            s = looked ? 200 : looked.error().status;
            note(tally, "GET me/delete-request", lms, s, looked ? "" : looked.error().message,
                 s == 200 || s == 0);
            auto [withdrawn, wms] = timed([&] { return signedIn.call("DELETE", "me/delete-request"); });
            // Success is filed as 204 here, which keeps withdrawals apart from the 200 answers in
            // the status counts.
            s = withdrawn ? 204 : withdrawn.error().status;
            note(tally, "DELETE me/delete-request", wms, s, withdrawn ? "" : withdrawn.error().message,
                 s == 204 || s == 0);
        }
    }
}


} // namespace

int main(int argc, char** argv) {
    // Shifting by one makes the word "sync" the new argv[0], so the run finds its own arguments
    // from argv[1] on.
    if (argc > 1 && std::string(argv[1]) == "sync")
        return bench::syncLoad(argc - 1, argv + 1);
    if (argc > 1 && std::string(argv[1]) == "home")
        return bench::homeLoad(argc - 1, argv + 1);
    // atoi gives 0 for text that is no number, which the lower bound turns into 1 client. At least
    // 2 seconds leaves one second on either side of the kill.
    int clients = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    double seconds = argc > 2 ? std::max(2.0, std::atof(argv[2])) : 30.0;

    test::TempDir dir("px-bench-service");
    auto service = std::make_unique<test::ServiceProcess>(dir.path / "service.sqlite");
    if (!service->running()) {
        std::fprintf(stderr, "px-service did not start\n");
        return 1;
    }
    auto base = service->base();
    std::printf("px-service on %s, %d clients for %.0f s\n", base.c_str(), clients, seconds);

    Tally tally;
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    auto t0 = Clock::now();
    // Must come before the threads start: answeredAt is later compared with killAt, which counts
    // from t0.
    started = t0;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back(client, i, base, std::ref(stop), std::ref(tally));

    // Halfway: killed as by a crash, then started again on the same port and database.
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds / 2));
    // Read under the lock because clients are still adding tokens. A few more may be acknowledged
    // between this count and the kill, so it is a lower bound.
    std::size_t ackedBeforeKill = 0;
    {
        std::lock_guard lock(tally.mutex);
        ackedBeforeKill = tally.acknowledged.size();
    }
    // The old process has to be gone first: in the assignment below, the new ServiceProcess is
    // constructed before the old object is destroyed, and both use the same port.
    service->stop(SIGKILL);
    auto down = Clock::now();
    // Clients keep the base string they were given, so the port is cut from it and reused: a base
    // ending in ":8123" gives 8123. The same database path lets the new process find the earlier
    // sign-ins.
    service = std::make_unique<test::ServiceProcess>(dir.path / "service.sqlite",
                                                     std::stoi(base.substr(base.rfind(':') + 1)));
    double downMs = std::chrono::duration<double, std::milli>(Clock::now() - down).count();
    if (!service->running()) {
        std::fprintf(stderr, "px-service did not start again\n");
        // The threads must be joined before returning: destroying a joinable std::thread ends the
        // program, and they still refer to stop and tally.
        stop = true;
        for (auto& t : threads)
            t.join();
        return 1;
    }
    // Waits for a fixed point counted from t0, so the restart time is part of the run and does not
    // lengthen it.
    std::this_thread::sleep_until(t0 + std::chrono::duration<double>(seconds));
    stop = true;
    for (auto& t : threads)
        t.join();
    double ran = std::chrono::duration<double>(Clock::now() - t0).count();

    // Every acknowledged sign-in still works after the crash.
    long lost = 0;
    // Any error counts as lost, a missing answer included. The requests run one after another,
    // after the load has ended and outside the tally.
    for (auto& token : tally.acknowledged) {
        APIClient c(base, token);
        auto r = c.call("GET", "me/delete-request");
        if (!r)
            ++lost;
    }

    // The same, apart from the requests answered within two seconds after the restart (those that
    // waited for the service to come back).
    std::vector<double> steady;
    // With 30 seconds and a restart of 500 ms, answers from 15.0 to 17.5 s are left out: killAt,
    // plus 0.5 s down, plus the 2 s margin.
    double killAt = seconds / 2;
    for (std::size_t i = 0; i < tally.latencyMs.size(); ++i)
        if (tally.answeredAt[i] < killAt || tally.answeredAt[i] > killAt + downMs / 1000 + 2)
            steady.push_back(tally.latencyMs[i]);
    // Unanswered requests are part of the total, and so of the rate per second.
    long total = 0;
    for (auto& [s, n] : tally.statuses)
        total += n;
    std::printf("requests: %ld in %.1f s (%.0f per second)\n", total, ran, double(total) / ran);
    for (auto& [s, n] : tally.statuses)
        std::printf("  status %d: %ld%s\n", s, n, s == 0 ? " (no answer: while the service was down)" : "");
    std::printf("latency of answered requests: p50 %.1f ms, p99 %.1f ms, max %.1f ms\n",
                percentile(tally.latencyMs, 0.5), percentile(tally.latencyMs, 0.99),
                percentile(tally.latencyMs, 1.0));
    std::printf("  away from the restart: p50 %.1f ms, p99 %.1f ms\n", percentile(steady, 0.5),
                percentile(steady, 0.99));
    std::printf("restart after SIGKILL took %.0f ms\n", downMs);
    std::printf("sign-ins acknowledged: %zu (%zu before the kill); not working afterwards: %ld\n",
                tally.acknowledged.size(), ackedBeforeKill, lost);
    for (auto& [what, n] : tally.unexpected)
        std::printf("UNEXPECTED %s (%ld)\n", what.c_str(), n);
    // Only lost sign-ins and unexpected answers fail the run; latencies and restart time are just
    // printed.
    return lost == 0 && tally.unexpected.empty() ? 0 : 1;
}
