#include "platform/linux/XdgLoginItem.h"

#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace px;
namespace fs = std::filesystem;

namespace {
std::string read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
} // namespace

TEST(XdgLoginItem, OnOffHiddenAndMissingFolder) {
    struct Case {
        const char* name;
        const char* existing; // the entry's text before, or null for none
        bool enabled;
    };
    const Case cases[] = {
        {"no entry", nullptr, false},
        {"our entry", "[Desktop Entry]\nType=Application\nExec=/usr/bin/purrmanorix\n", true},
        {"switched off by the desktop", "[Desktop Entry]\nType=Application\nHidden=true\n", false},
        {"hidden written with blanks", "[Desktop Entry]\nHidden = true\n", false},
        {"hidden false", "[Desktop Entry]\nHidden=false\n", true},
        {"hidden in another group only",
         "[Desktop Entry]\nType=Application\n[Desktop Action x]\nHidden=true\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir home("px-autostart");
        const fs::path entry = home.path / "config" / "autostart" / "purrmanorix.desktop";
        if (c.existing) {
            fs::create_directories(entry.parent_path());
            std::ofstream(entry) << c.existing;
        }
        XdgLoginItem item(entry, "/opt/px/purrmanorix");
        EXPECT_EQ(item.enabled(), c.enabled);

        // Off: only an entry that is on is removed; one the user hid stays as it is.
        ASSERT_TRUE(item.unregisterApp());
        EXPECT_FALSE(item.enabled());
        EXPECT_EQ(fs::exists(entry), c.existing && !c.enabled);

        // On: written whole, with the program's path, also when the folder is missing.
        ASSERT_TRUE(item.registerApp());
        EXPECT_TRUE(item.enabled());
        auto text = read(entry);
        EXPECT_NE(text.find("Exec=/opt/px/purrmanorix\n"), std::string::npos) << text;
        EXPECT_EQ(text.find("Hidden"), std::string::npos);
        for (auto& e : fs::directory_iterator(entry.parent_path()))
            EXPECT_EQ(e.path().filename(), "purrmanorix.desktop"); // no temporary file left

        ASSERT_TRUE(item.unregisterApp());
        EXPECT_FALSE(fs::exists(entry));
    }
}

TEST(XdgLoginItem, ProgramPathsAreQuotedSoTheLauncherStartsExactlyThatFile) {
    struct Case {
        const char* path;
        const char* exec;
    };
    const Case cases[] = {
        {"/usr/bin/purrmanorix", "Exec=/usr/bin/purrmanorix\n"},
        {"/home/a b/purrmanorix", "Exec=\"/home/a b/purrmanorix\"\n"},
        {"/home/$USER/x", "Exec=\"/home/\\\\$USER/x\"\n"},
        {"/home/100%/x", "Exec=/home/100%%/x\n"},
        {"/home/a\"b/x", "Exec=\"/home/a\\\\\"b/x\"\n"},
        {"/home/a;rm -rf ~/x", "Exec=\"/home/a;rm -rf ~/x\"\n"},
        {"/home/a\\b/x", "Exec=\"/home/a\\\\\\\\b/x\"\n"},
    };
    for (const auto& c : cases) {
        auto text = XdgLoginItem::entryText(c.path);
        ASSERT_TRUE(text) << c.path;
        EXPECT_NE(text->find(c.exec), std::string::npos) << *text;
    }
    // A line break would end the Exec line and start another key.
    auto broken = XdgLoginItem::entryText("/tmp/a\nHidden=true");
    EXPECT_FALSE(broken);
    test::TempDir home("px-autostart");
    XdgLoginItem item(home.path / "autostart" / "purrmanorix.desktop", "/tmp/a\nb");
    EXPECT_FALSE(item.registerApp());
    EXPECT_FALSE(fs::exists(home.path / "autostart" / "purrmanorix.desktop"));
}

TEST(XdgLoginItem, AnEntryForAnotherCopyIsWrittenAnewForThisOne) {
    struct Case {
        const char* name;
        const char* existing;               // the entry's text before, or null for none
        std::optional<std::string> renamed; // what renew() reports: the program it named
    };
    const std::string self = "/opt/px dir/purrmanorix";
    const Case cases[] = {
        {"no entry", nullptr, std::nullopt},
        {"this program", "[Desktop Entry]\nExec=\"/opt/px dir/purrmanorix\"\n", std::nullopt},
        {"this program, with an argument of the user's",
         "[Desktop Entry]\nExec=\"/opt/px dir/purrmanorix\" --from-login\n", std::nullopt},
        {"a build tree", "[Desktop Entry]\nExec=/home/a/src/build/release/purrmanorix\n",
         "/home/a/src/build/release/purrmanorix"},
        {"a path gone since", "[Desktop Entry]\nExec=\"/tmp/gone dir/purrmanorix\" --x\n",
         "/tmp/gone dir/purrmanorix"},
        {"a bare name", "[Desktop Entry]\nExec=purrmanorix\n", "purrmanorix"},
        {"no Exec at all", "[Desktop Entry]\nType=Application\n", ""},
        {"switched off by the desktop", "[Desktop Entry]\nExec=/old/purrmanorix\nHidden=true\n",
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir home("px-autostart");
        const fs::path entry = home.path / "autostart" / "purrmanorix.desktop";
        if (c.existing) {
            fs::create_directories(entry.parent_path());
            std::ofstream(entry) << c.existing;
        }
        XdgLoginItem item(entry, self);
        auto renewed = item.renew();
        ASSERT_TRUE(renewed);
        EXPECT_EQ(*renewed, c.renamed);
        if (!c.existing) {
            EXPECT_FALSE(fs::exists(entry)); // off stays off
            continue;
        }
        const auto text = read(entry);
        if (c.renamed) {
            EXPECT_EQ(text, *XdgLoginItem::entryText(self));
        } else {
            EXPECT_EQ(text, c.existing); // left exactly as it was
        }
        // Once renewed, the entry is this program's: a second start changes nothing.
        auto again = item.renew();
        ASSERT_TRUE(again);
        EXPECT_FALSE(*again);
    }
}

TEST(XdgLoginItem, FolderThatCannotBeCreatedIsAnError) {
    test::TempDir home("px-autostart");
    std::ofstream(home.path / "autostart") << "a file where the folder should be";
    XdgLoginItem item(home.path / "autostart" / "purrmanorix.desktop", "/usr/bin/purrmanorix");
    auto r = item.registerApp();
    ASSERT_FALSE(r);
    EXPECT_FALSE(r.error().message.empty());
    EXPECT_FALSE(item.enabled());
}

// The entry lies in the user's own configuration folder: without HOME the account's home from the
// password database, and without any home no entry at all (a shared folder such as /tmp, where
// any local user could plant or remove it, is never used).
TEST(XdgLoginItem, TheEntryNeedsAHomeFolder) {
    // Run in a child, which may drop HOME and become a user without an account entry.
    auto entryIn = [](bool withoutAccount) -> std::string {
        int fds[2];
        if (::pipe(fds) != 0)
            return "pipe failed";
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(fds[0]);
            ::unsetenv("HOME");
            ::setenv("XDG_CONFIG_HOME", "relative/conf", 1); // not absolute: ignored
            if (withoutAccount) {
                uid_t nobody = 60001;
                while (::getpwuid(nobody))
                    ++nobody;
                if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
                    _exit(125);
            }
            auto entry = XdgLoginItem::defaultEntry();
            const std::string text = entry ? entry->string() : "(none)";
            _exit(::write(fds[1], text.data(), text.size()) == ssize_t(text.size()) ? 0 : 1);
        }
        ::close(fds[1]);
        std::string text;
        char buf[512];
        for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
            text.append(buf, std::size_t(n));
        ::close(fds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : "child failed";
    };

    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir == '/') {
        EXPECT_EQ(entryIn(false), (fs::path(pw->pw_dir) / ".config/autostart/purrmanorix.desktop").string());
    }
    if (::geteuid() == 0) {
        EXPECT_EQ(entryIn(true), "(none)");
    }

    // Without an entry launch at login is off, cannot be switched on, and switching it off is fine.
    const fs::path shared = "/tmp/.config/autostart/purrmanorix.desktop";
    const bool sharedBefore = fs::exists(shared);
    XdgLoginItem item(std::nullopt, "/usr/bin/purrmanorix");
    EXPECT_FALSE(item.enabled());
    auto r = item.registerApp();
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().message.find("Benutzerordner"), std::string::npos) << r.error().message;
    EXPECT_FALSE(item.enabled());
    EXPECT_TRUE(item.unregisterApp());
    EXPECT_EQ(fs::exists(shared), sharedBefore);
}
