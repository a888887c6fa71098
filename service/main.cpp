// px-service: the web service the app talks to, for one machine.
//   px-service --listen 127.0.0.1:PORT --db FILE [--codes-in-answers]
//   px-service --socket PATH --db FILE
// Port 0 picks a free port; the line "px-service: listening on http://HOST:PORT" (or
// "px-service: listening on unix:PATH") on standard output tells where, once it answers.
#include "service/Service.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <pthread.h>
#include <string>
#include <sys/resource.h>
#include <thread>

namespace {

const char* const usageText =
    "usage: px-service (--listen HOST:PORT | --socket PATH) --db FILE [--threads N] [--vets FILE]\n"
    "                  [--request-limit SECONDS] [--codes-in-answers]\n";

int usage() {
    std::fputs(usageText, stderr);
    return 2;
}

int help() {
    std::fputs(usageText, stdout);
    std::fputs("\n"
               "The account service of Purrmanorix, for one user on this machine.\n"
               "\n"
               "  --socket PATH       listen on a Unix socket (in a folder only this user may enter)\n"
               "  --listen HOST:PORT  listen on a TCP address instead (port 0: any free port)\n"
               "  --db FILE           the SQLite database\n"
               "  --threads N         workers kept ready (default 64; more start while all are busy)\n"
               "  --vets FILE         the directory of veterinary practices\n"
               "  --request-limit S   seconds a request may take to arrive, however slowly it trickles\n"
               "                      in (default 10)\n"
               "  --codes-in-answers  hand the sign-in code back to anyone who asks, for tests: over TCP\n"
               "                      any user of this machine could then sign in to any account\n"
               "\n"
               "No mail is sent: the sign-in code comes back in the answer only to this service's own\n"
               "user, on its Unix socket (checked by the connecting process's user id), or to anyone\n"
               "with --codes-in-answers.\n",
               stdout);
    return 0;
}

// Every connection takes two descriptors (its socket and the time limit's own copy), and a few
// hundred may be open at once: the soft limit goes up to what the system allows.
void raiseDescriptorLimit() {
    rlimit r{};
    if (::getrlimit(RLIMIT_NOFILE, &r) != 0 || r.rlim_cur >= r.rlim_max)
        return;
    r.rlim_cur = std::min<rlim_t>(r.rlim_max, 65536);
    ::setrlimit(RLIMIT_NOFILE, &r);
}

// "127.0.0.1:8741", "[::1]:8741", "localhost:8741".
bool splitListen(const std::string& s, std::string& host, int& port) {
    auto colon = s.rfind(':');
    if (colon == std::string::npos || colon + 1 >= s.size())
        return false;
    host = s.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    if (host.empty())
        return false;
    port = 0;
    for (char c : s.substr(colon + 1)) {
        if (c < '0' || c > '9')
            return false;
        port = port * 10 + (c - '0');
        if (port > 65535)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    px::service::Service::Options options;
    std::string listen;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h")
            return help();
        if (a == "--codes-in-answers") {
            options.codesInAnswers = true;
            continue;
        }
        if (i + 1 >= argc)
            return usage();
        if (a == "--listen")
            listen = argv[++i];
        else if (a == "--socket")
            options.socketPath = argv[++i];
        else if (a == "--db")
            options.database = argv[++i];
        else if (a == "--vets")
            options.vetsFile = argv[++i];
        else if (a == "--threads")
            options.threads = std::atoi(argv[++i]);
        else if (a == "--request-limit") {
            const int seconds = std::atoi(argv[++i]);
            if (seconds < 1 || seconds > 3600)
                return usage();
            options.requestLimit = std::chrono::seconds(seconds);
        } else
            return usage();
    }
    // One address: a host and port, or a Unix socket.
    if (options.database.empty() || listen.empty() == options.socketPath.empty())
        return usage();
    if (!listen.empty() && !splitListen(listen, options.host, options.port))
        return usage();

    // SIGTERM and SIGINT stop the server from a thread of their own; the others never see them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    raiseDescriptorLimit();
    // Bodies of up to a few megabytes come and go on a few hundred threads. With its defaults the C
    // library keeps a freed one in the arena of the thread that had it, and soon holds hundreds of
    // megabytes it does not use: large blocks go back to the system when freed, and the threads
    // share a few arenas.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    mallopt(M_ARENA_MAX, 4);

    auto service = px::service::Service::create(options);
    if (!service) {
        std::fprintf(stderr, "px-service: %s\n", service.error().message.c_str());
        return 1;
    }
    auto& svc = **service;
    static std::atomic<bool> finished{false};
    std::thread stopper([&svc, stopSignals] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        // A signal that comes before the server is up would find nothing to stop: ask until it ends.
        while (!finished) {
            svc.stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    stopper.detach();

    if (!svc.socketPath().empty()) {
        std::printf("px-service: listening on unix:%s\n", svc.socketPath().c_str());
    } else {
        std::string shown = svc.host().find(':') != std::string::npos ? "[" + svc.host() + "]" : svc.host();
        std::printf("px-service: listening on http://%s:%d\n", shown.c_str(), svc.port());
    }
    std::fflush(stdout);
    bool ok = svc.run();
    finished = true;
    return ok ? 0 : 1;
}
