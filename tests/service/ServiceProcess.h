#pragma once
// Runs the built px-service as a child process on a free loopback port. It hands sign-in codes
// back in its answers, as the tests sign in with them.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace px::test {

class ServiceProcess {
  public:
    // `requestLimit`: the seconds a request may take to arrive (the service's own default when 0).
    explicit ServiceProcess(std::filesystem::path db, int port = 0, int requestLimit = 0)
        : db_(std::move(db)), requestLimit_(requestLimit) {
        start(port);
    }
    ~ServiceProcess() { stop(SIGTERM); }
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    bool running() const { return pid_ > 0 && port_ > 0; }
    int port() const { return port_; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    const std::filesystem::path& db() const { return db_; }

    // Ends the process with `sig` (SIGKILL: as a crash would) and waits for it.
    void stop(int sig) {
        if (pid_ <= 0)
            return;
        ::kill(pid_, sig);
        int st = 0;
        // A service that does not end within five seconds is killed.
        for (int i = 0; i < 500; ++i) {
            if (::waitpid(pid_, &st, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            ::usleep(10 * 1000);
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &st, 0);
        pid_ = -1;
    }
    // Starts again on the same port and database.
    void restart() {
        stop(SIGTERM);
        start(port_);
    }

  private:
    void start(int port) {
        int out[2];
        if (::pipe(out) != 0)
            return;
        pid_ = ::fork();
        if (pid_ < 0) {
            ::close(out[0]);
            ::close(out[1]);
            return;
        }
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            std::string bin = std::string(PX_BIN_DIR) + "/px-service";
            std::string listen = "127.0.0.1:" + std::to_string(port);
            const std::string limit = std::to_string(requestLimit_);
            std::vector<const char*> args{bin.c_str(), "--listen",  listen.c_str(), "--db",
                                          db_.c_str(), "--threads", "16",           "--codes-in-answers"};
            if (requestLimit_ > 0) {
                args.push_back("--request-limit");
                args.push_back(limit.c_str());
            }
            args.push_back(nullptr);
            ::execv(bin.c_str(), const_cast<char* const*>(args.data()));
            _exit(127);
        }
        ::close(out[1]);
        // "px-service: listening on http://127.0.0.1:PORT"
        FILE* f = ::fdopen(out[0], "r");
        char line[256] = {};
        port_ = -1;
        if (f && std::fgets(line, sizeof line, f)) {
            std::string s(line);
            auto colon = s.rfind(':');
            if (s.find("listening on") != std::string::npos && colon != std::string::npos)
                port_ = std::stoi(s.substr(colon + 1));
        }
        if (f)
            std::fclose(f);
        else
            ::close(out[0]);
    }

    std::filesystem::path db_;
    int requestLimit_ = 0;
    pid_t pid_ = -1;
    int port_ = -1;
};

} // namespace px::test
