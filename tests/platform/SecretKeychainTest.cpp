// The keychain on a real Secret Service: a private session bus with gnome-keyring-daemon, and a
// bus without any secret service.
#include "platform/linux/SecretKeychain.h"
#include "tests/common/PrivateSession.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace px {

using test::PrivateSession;

namespace {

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
