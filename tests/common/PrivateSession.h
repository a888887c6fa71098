#pragma once
// A private D-Bus session bus for a test, optionally with an unlocked gnome-keyring as its Secret
// Service: a test that keeps a sign-in across restarts gets a keychain of its own.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace px::test {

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
        // On a busy machine the file may come before the service's name on the bus.
        const std::string owned = "DBUS_SESSION_BUS_ADDRESS='" + address_ +
                                  "' dbus-send --session --print-reply --dest=org.freedesktop.DBus "
                                  "/org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner "
                                  "string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'";
        for (int i = 0; i < 100 && std::system(owned.c_str()) != 0; ++i)
            ::usleep(50 * 1000);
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
    // The environment the keyring and the code under test see, as NAME=value entries.
    std::vector<std::string> variables() const {
        return {"DBUS_SESSION_BUS_ADDRESS=" + address_, "XDG_RUNTIME_DIR=" + (dir_ / "run").string(),
                "XDG_DATA_HOME=" + (dir_ / "data").string(), "HOME=" + dir_.string()};
    }
    // Sets them in this process.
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

} // namespace px::test
