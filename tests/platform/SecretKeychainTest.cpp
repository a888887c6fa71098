// The keychain on a real Secret Service: a private session bus with gnome-keyring-daemon, and a
// bus without any secret service.
#include "platform/linux/SecretKeychain.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace px {

namespace {

// A private D-Bus session bus (no activatable services), optionally with an unlocked keyring.
class PrivateSession {
  public:
    PrivateSession(const std::filesystem::path& dir, bool keyring) : dir_(dir) {
        std::filesystem::create_directories(dir / "run");
        std::filesystem::create_directories(dir / "data");
        std::ofstream(dir / "bus.conf")
            << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=)"
            << (dir / "run").string() << R"(</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
        int out[2];
        if (::pipe(out) != 0)
            return;
        bus_ = spawn(
            {"dbus-daemon", "--config-file=" + (dir / "bus.conf").string(), "--print-address=1", "--nofork"},
            -1, out[1], out[0]);
        ::close(out[1]);
        FILE* f = ::fdopen(out[0], "r");
        char line[512] = {};
        if (f && std::fgets(line, sizeof line, f)) {
            address_ = line;
            while (!address_.empty() && address_.back() == '\n')
                address_.pop_back();
        }
        if (f)
            std::fclose(f);
        if (address_.empty() || !keyring)
            return;
        int in[2];
        if (::pipe(in) != 0)
            return;
        keyring_ = spawn({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"}, in[0],
                         -1, in[1]);
        ::close(in[0]);
        // The password of the new login keyring, which --unlock creates and unlocks.
        [[maybe_unused]] auto n = ::write(in[1], "test-password", 13);
        ::close(in[1]);
        // Wait for its keyring file: by then it answers on the bus.
        for (int i = 0; i < 200 && !std::filesystem::exists(dir / "data" / "keyrings" / "login.keyring"); ++i)
            ::usleep(25 * 1000);
        ::usleep(100 * 1000);
    }
    ~PrivateSession() {
        for (pid_t p : {keyring_, bus_}) {
            if (p > 0) {
                ::kill(p, SIGTERM);
                int st = 0;
                ::waitpid(p, &st, 0);
            }
        }
    }

    const std::string& address() const { return address_; }
    std::filesystem::path dir() const { return dir_; }

  private:
    pid_t spawn(std::vector<std::string> args, int stdinFd, int stdoutFd, int closeFd = -1) {
        pid_t pid = ::fork();
        if (pid == 0) {
            // The keyring reads its password up to the end of its input: no copy of the pipe's
            // writing end may stay open in it.
            if (closeFd >= 0)
                ::close(closeFd);
            if (stdinFd >= 0)
                ::dup2(stdinFd, 0);
            if (stdoutFd >= 0)
                ::dup2(stdoutFd, 1);
            env();
            std::vector<char*> argv;
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execvp(argv[0], argv.data());
            _exit(127);
        }
        return pid;
    }

  public:
    // The environment the keyring and the code under test see.
    void env() const {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
        ::setenv("HOME", dir_.c_str(), 1);
    }

  private:
    std::filesystem::path dir_;
    std::string address_;
    pid_t bus_ = -1;
    pid_t keyring_ = -1;
};

// Runs `body` in a child process on the session (libsecret keeps its bus connection for the whole
// process); the child's exit status is the number of the first failed step, 0 when all passed.
int inChild(const PrivateSession& session, int (*body)()) {
    pid_t pid = ::fork();
    if (pid == 0) {
        session.env();
        _exit(body());
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : 100 + WTERMSIG(st);
}

constexpr const char* service = "one.zeq.purrmanorix.account";

} // namespace

TEST(SecretKeychain, StoresReplacesReadsAndDeletesOnGnomeKeyring) {
    test::TempDir dir("px-keyring");
    PrivateSession session(dir.path, true);
    ASSERT_FALSE(session.address().empty());
    int failed = inChild(session, [] {
        SecretKeychain k;
        if (auto r = k.read(service, "token"); !r || *r)
            return 1;
        if (!k.save(service, "token", "first"))
            return 2;
        if (!k.save(service, "token@127.0.0.1:8741", "other"))
            return 3;
        // Replaced in place, not added beside.
        if (!k.save(service, "token", "second"))
            return 4;
        if (auto r = k.read(service, "token"); !r || *r != "second")
            return 5;
        if (auto r = k.read(service, "token@127.0.0.1:8741"); !r || *r != "other")
            return 6;
        if (!k.remove(service, "token"))
            return 7;
        if (auto r = k.read(service, "token"); !r || *r)
            return 8;
        if (!k.remove(service, "token"))
            return 9; // removing what is not there is no error
        if (auto r = k.read(service, "token@127.0.0.1:8741"); !r || *r != "other")
            return 10;
        return 0;
    });
    EXPECT_EQ(failed, 0);
    // Nothing of the token lies in the keyring file in clear.
    std::ifstream in(dir.path / "data" / "keyrings" / "login.keyring", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find("other"), std::string::npos);
}

TEST(SecretKeychain, WithoutSecretServiceEveryCallFails) {
    test::TempDir dir("px-nokeyring");
    PrivateSession session(dir.path, false);
    ASSERT_FALSE(session.address().empty());
    int failed = inChild(session, [] {
        SecretKeychain k;
        if (k.save(service, "token", "value"))
            return 1;
        if (k.read(service, "token"))
            return 2;
        return 0;
    });
    EXPECT_EQ(failed, 0);
}

} // namespace px
