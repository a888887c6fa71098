/*
 * Runs the removal of the program from a computer inside a temporary home and checks what goes,
 * what stays and in which order. The small functions for identifiers, leftovers, the question and
 * the sandbox check are tested alone first. The later tests pass a set of steps to the run, whose
 * callbacks record calls, log lines and the exit status instead of touching an account or ending
 * the process. With a sign-out under way the run goes on through the virtual queue, so those tests
 * advance it before they look at the result.
 */
#include "app/settings/RemoveEverything.h"

#include "kit/core/Clock.h"
#include "kit/core/Environment.h"
#include "kit/core/MainQueue.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using px::FakeEnvironment;
using px::FakeMediaClock;
using px::VirtualMainQueue;
namespace Remove = px::RemoveEverything;

void touchRemovalFile(const fs::path& file) {
    // Opening a stream doesn't create folders, so the parents have to exist first.
    fs::create_directories(file.parent_path());
    // The unnamed stream closes at the end of this statement, so the file is complete when the
    // function returns.
    std::ofstream(file) << "x";
}

// Every file and folder under `root`, relative to it.
std::set<std::string> removalListing(const fs::path& root) {
    // A set, because the order in which a folder is walked isn't fixed; sorted lists can be
    // compared and subtracted.
    std::set<std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
        out.insert(fs::relative(it->path(), root).string());
    return out;
}

// A sandbox as a test run needs it: a home with the program's files and some of other programs.
struct RemovalSandbox {
    // The order matters: the home is inside the temporary folder, the environment takes the home,
    // and the queue takes the clock.
    px::test::TempDir dir{"px-remove"};
    fs::path home = dir.path / "home";
    FakeEnvironment env{{"HOME", home.string()}};
    FakeMediaClock clock{0};
    VirtualMainQueue queue{&clock};
    std::vector<std::string> lines;
    std::vector<std::string> calls;
    // Stays empty until the run asks to quit, so a test can tell "not yet ended" from "ended with
    // 0".
    std::optional<int> exitStatus;
    bool signedIn = false;
    bool signingOut = false;

    // Three sorts of files: the program's own under its present and earlier names, those of other
    // programs right beside them, and a picture in a folder that bears the program's name but
    // belongs to the user.
    RemovalSandbox() {
        touchRemovalFile(home / ".config/Purrmanorix/Purrmanorix.json");
        touchRemovalFile(home / ".config/Purrmanorix/one.zeq.nelotrixawumbi.json");
        touchRemovalFile(home / ".config/autostart/other.desktop");
        touchRemovalFile(home / ".config/other/settings.ini");
        touchRemovalFile(home / ".cache/one.zeq.purrmanorix/previews/a.png");
        touchRemovalFile(home / ".cache/one.zeq.nelo-trixa-wumbi/x");
        touchRemovalFile(home / ".cache/fontconfig/cache");
        touchRemovalFile(home / ".local/share/Purrmanorix/Sprites/Minka/walk.png");
        touchRemovalFile(home / ".local/share/Nelo Trixa Wumbi/Sprites/Old/walk.png");
        touchRemovalFile(home / ".local/share/other/data");
        touchRemovalFile(home / "Pictures/Purrmanorix/Foto.png");
    }

    // The callbacks hold a pointer to this sandbox, so it must outlive the steps and whatever they
    // leave on the queue. The named fields have to follow the order of their declaration, or the
    // code doesn't compile.
    Remove::Steps steps() {
        return Remove::Steps{
            .queue = queue,
            .clock = clock,
            .environment = env,
            .ownIdentifier = "one.zeq.purrmanorix",
            .testLibrary = home,
            .userLibrary = Remove::Library::inHome(home),
            .settingsFolder = home / ".config/Purrmanorix",
            .settleSettings = {},
            .signedIn = [this] { return signedIn; },
            .leave = [this] { calls.push_back("leave"); },
            .signOut =
                [this] {
                    calls.push_back("signOut");
                    // Only the signed-in state ends here. Whether the sign-out is still running is
                    // a separate flag that the tests set, which lets them stretch the wait.
                    signedIn = false;
                },
            .signingOut = [this] { return signingOut; },
            .launchAtLoginOff = [this]() -> px::Result<void> {
                calls.push_back("loginOff");
                return {};
            },
            .note = [this](std::string_view line) { lines.emplace_back(line); },
            .exit = [this](int status) { exitStatus = status; },
        };
    }
};

} // namespace

TEST(RemoveEverything, IdentifiersStartWithTheOwnAndNameEachEarlierVersionOnce) {
    struct Case {
        std::optional<std::string> own;
        std::vector<std::string> ids;
    };
    // Without an identifier the ordinary one leads. An ending such as ".dev" is carried over to
    // all earlier names. An own identifier that is itself an earlier one moves to the front and
    // isn't repeated, so that list has three entries.
    const Case cases[] = {
        {std::nullopt,
         {"one.zeq.purrmanorix", "one.zeq.nelotrixawumbi", "one.zeq.nelo-trixa-wumbi",
          "io.github.zeq.nelotrixawumbi"}},
        {"one.zeq.purrmanorix.dev",
         {"one.zeq.purrmanorix.dev", "one.zeq.nelotrixawumbi.dev", "one.zeq.nelo-trixa-wumbi.dev",
          "io.github.zeq.nelotrixawumbi.dev"}},
        {"one.zeq.nelo-trixa-wumbi",
         {"one.zeq.nelo-trixa-wumbi", "one.zeq.nelotrixawumbi", "io.github.zeq.nelotrixawumbi"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Remove::identifiers(c.own), c.ids) << c.own.value_or("(none)");
    EXPECT_TRUE(Remove::isDevelopmentBuild("one.zeq.purrmanorix.dev"));
    EXPECT_FALSE(Remove::isDevelopmentBuild(std::nullopt));
}

TEST(RemoveEverything, LeftoversAreTheCacheOfEachIdentifierThenTheSharedDataFolders) {
    const Remove::Library lib{"/h/.cache", "/h/.local/share"};
    // The last entry is no plain folder name: joined to the cache folder it would lead out of it,
    // so it must appear in neither result.
    const std::vector<std::string> ids{"a.b", "c.d", "../escape"};
    EXPECT_EQ(Remove::leftovers(lib, ids, true),
              (std::vector<fs::path>{"/h/.cache/a.b", "/h/.cache/c.d", "/h/.local/share/Purrmanorix",
                                     "/h/.local/share/Nelo Trixa Wumbi"}));
    // The flag decides only about the shared data folders; the caches are listed either way.
    EXPECT_EQ(Remove::leftovers(lib, ids, false), (std::vector<fs::path>{"/h/.cache/a.b", "/h/.cache/c.d"}));
}

TEST(RemoveEverything, TheQuestionNamesWhatGoesForTheSignInStateFirst) {
    const std::string lead =
        "Das löscht alles, was die Purrmanorix auf diesem Computer abgelegt hat: Tiere und "
        "Einstellungen, eigene Sprites, Zwischenspeicher, die Anmeldung im Schlüsselbund "
        "und den automatischen Start. Danach beendet sich die App.\n\n";
    struct Case {
        bool signedIn, pets;
        std::string rest;
    };
    const std::string signedIn =
        "Du wirst auf diesem Computer abgemeldet. Dein Konto und deine Tiere auf "
        "purrmanorix.app bleiben bestehen; meldest du dich wieder an, sind sie wieder "
        "da. Zum Löschen des Kontos gibt es „Konto löschen“.";
    // Whether there are pets changes the text only for someone who isn't signed in, because only
    // then would they be lost.
    const Case cases[] = {
        {true, true, signedIn},
        {true, false, signedIn},
        {false, true,
         "Du bist nicht angemeldet: Deine Tiere gibt es nur auf diesem Computer, sie sind danach weg. "
         "Meldest du "
         "dich vorher an, gehen sie in dein Konto und bleiben erhalten."},
        {false, false, "Du bist nicht angemeldet. Ein Konto auf purrmanorix.app bleibt bestehen."},
    };
    for (const auto& c : cases) {
        auto q = Remove::question(c.signedIn, c.pets);
        EXPECT_EQ(q.message, "Purrmanorix von diesem Computer entfernen?");
        EXPECT_EQ(q.informativeText, lead + c.rest) << c.signedIn << c.pets;
    }
}

TEST(RemoveEverything, ATestRunStaysInsideATemporaryFolder) {
    struct Case {
        std::map<std::string, std::string> env;
        std::string library;
        bool allowed;
    };
    // Besides the usual temporary folders the one named by TMPDIR counts, but "/" adds nothing, or
    // every path would pass. HOME must be absolute and lie below such a folder, not be the folder
    // itself, and ".." is resolved before comparing. One path outside is enough to refuse: HOME,
    // an XDG folder or the library.
    const Case cases[] = {
        {{{"HOME", "/tmp/sandbox/home"}}, "/tmp/sandbox/lib", true},
        {{{"HOME", "/tmp/sandbox"}, {"XDG_CONFIG_HOME", "/var/tmp/c"}, {"XDG_DATA_HOME", "/tmp/d"}},
         "/tmp/sandbox",
         true},
        {{{"HOME", "/work/sandbox"}, {"TMPDIR", "/work"}}, "/work/sandbox", true},
        // The account's real folders, directly or through the XDG variables.
        {{{"HOME", "/root"}}, "/tmp/lib", false},
        {{}, "/tmp/lib", false},
        {{{"HOME", "tmp/relative"}}, "/tmp/lib", false},
        {{{"HOME", "/tmp"}}, "/tmp/lib", false},
        {{{"HOME", "/tmp/../root"}}, "/tmp/lib", false},
        {{{"HOME", "/tmp/h"}, {"XDG_CONFIG_HOME", "/root/.config"}}, "/tmp/lib", false},
        {{{"HOME", "/tmp/h"}, {"XDG_DATA_HOME", "/root/.local/share"}}, "/tmp/lib", false},
        {{{"HOME", "/tmp/h"}, {"XDG_CACHE_HOME", "/root/.cache"}}, "/tmp/lib", false},
        {{{"HOME", "/tmp/h"}}, "/root", false},
        {{{"HOME", "/tmp/h"}, {"TMPDIR", "/"}}, "/tmp/lib", true},
        {{{"HOME", "/etc/h"}, {"TMPDIR", "/"}}, "/tmp/lib", false},
    };
    for (const auto& c : cases) {
        FakeEnvironment env;
        env.values = c.env;
        // Gives the reason for a refusal, so no value means that the run is allowed.
        auto why = Remove::outsideSandbox(env, c.library);
        EXPECT_EQ(!why.has_value(), c.allowed)
            << (c.env.count("HOME") ? c.env.at("HOME") : "(no HOME)") << " " << why.value_or("");
    }
}

TEST(RemoveEverything, ATestRunRemovesExactlyTheProgramsFilesInOrderAndEnds) {
    RemovalSandbox box;
    // Taken before the run, as the difference to the later list is what the run removed.
    const auto before = removalListing(box.home);

    EXPECT_TRUE(Remove::run(box.steps()));

    // The queue isn't advanced here: with no sign-out to wait for, the whole run is over when the
    // call returns.
    EXPECT_EQ(box.exitStatus, 0);
    // The sign-out is called although nobody is signed in.
    EXPECT_EQ(box.calls, (std::vector<std::string>{"leave", "signOut", "loginOff"}));
    const std::string h = box.home.string();
    // Four identifiers are searched but only two have a cache folder here, and only what was
    // really there gets a line. Settings come last, after the folders.
    EXPECT_EQ(box.lines, (std::vector<std::string>{
                             "remove: start (one.zeq.purrmanorix, one.zeq.nelotrixawumbi, "
                             "one.zeq.nelo-trixa-wumbi, io.github.zeq.nelotrixawumbi)",
                             "remove: signed out (was signed in: false)",
                             "remove: launch at login off",
                             "remove: removed " + h + "/.cache/one.zeq.purrmanorix",
                             "remove: removed " + h + "/.cache/one.zeq.nelo-trixa-wumbi",
                             "remove: removed " + h + "/.local/share/Purrmanorix",
                             "remove: removed " + h + "/.local/share/Nelo Trixa Wumbi",
                             "remove: settings removed, quitting",
                         }));
    std::set<std::string> gone;
    const auto after = removalListing(box.home);
    // Needs both ranges sorted alike, which the sets ensure.
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(),
                        std::inserter(gone, gone.begin()));
    for (const auto& path : gone)
        EXPECT_TRUE(path.starts_with(".config/Purrmanorix") || path.starts_with(".cache/one.zeq.") ||
                    path.starts_with(".local/share/Purrmanorix") ||
                    path.starts_with(".local/share/Nelo Trixa Wumbi"))
            << path;
    // Compared as a whole, so a file too many and a file too few both show. The settings folder is
    // gone itself, but its parent stays for the other programs, and so does the user's picture.
    EXPECT_EQ(after,
              (std::set<std::string>{".cache", ".cache/fontconfig", ".cache/fontconfig/cache", ".config",
                                     ".config/autostart", ".config/autostart/other.desktop", ".config/other",
                                     ".config/other/settings.ini", ".local", ".local/share",
                                     ".local/share/other", ".local/share/other/data", "Pictures",
                                     "Pictures/Purrmanorix", "Pictures/Purrmanorix/Foto.png"}));
}

TEST(RemoveEverything, SignedInItWaitsForTheSignOutAtMostThreeSeconds) {
    // Once the sign-out ends after 0.45 seconds, once it never ends and the time limit has to
    // help.
    for (bool finishes : {true, false}) {
        RemovalSandbox box;
        box.signedIn = true;
        box.signingOut = true;
        if (finishes)
            box.queue.after(0.45, [&box] { box.signingOut = false; });
        Remove::run(box.steps());
        // The run has returned but is only waiting: the login item isn't touched yet and just the
        // start line is written.
        EXPECT_EQ(box.calls, (std::vector<std::string>{"leave", "signOut"}));
        EXPECT_EQ(box.lines.size(), 1u);

        // 0.4 is before the end of the sign-out and 2.9 before the limit. Another 0.25 gives 0.65
        // and 3.15, so the next look after 0.45 must come within 0.2 seconds.
        box.queue.advance(finishes ? 0.4 : 2.9);
        EXPECT_FALSE(box.exitStatus) << finishes;
        box.queue.advance(0.25);
        ASSERT_EQ(box.exitStatus, 0) << finishes;
        // The callback has already cleared the state by now, so the run must note it before it
        // signs out.
        EXPECT_EQ(box.lines.at(1), "remove: signed out (was signed in: true)");
        // Holds in both cases: a sign-out that never ends delays the removal but doesn't stop it.
        EXPECT_FALSE(fs::exists(box.home / ".local/share/Purrmanorix"));
    }
}

TEST(RemoveEverything, AFailedLoginItemIsLoggedAndTheRunGoesOn) {
    RemovalSandbox box;
    auto steps = box.steps();
    steps.launchAtLoginOff = []() -> px::Result<void> { return px::fail("login", 4, "kaputt"); };
    Remove::run(std::move(steps));
    // The third line takes the place of the success message; the lines after it come as usual.
    EXPECT_EQ(box.lines.at(2), "remove: launch at login: kaputt");
    EXPECT_EQ(box.lines.back(), "remove: settings removed, quitting");
    EXPECT_EQ(box.exitStatus, 0);
}

TEST(RemoveEverything, ATestRunOutsideItsSandboxChangesNothing) {
    RemovalSandbox box;
    // HOME still lies in the temporary folder. This single variable pointing elsewhere has to stop
    // the whole run.
    box.env.values["XDG_CONFIG_HOME"] = "/root/.config";
    const auto before = removalListing(box.home);

    EXPECT_FALSE(Remove::run(box.steps()));

    // The check comes before the first step, so nobody is signed out either, and the program
    // doesn't quit.
    EXPECT_TRUE(box.calls.empty());
    EXPECT_FALSE(box.exitStatus);
    EXPECT_EQ(removalListing(box.home), before);
    ASSERT_EQ(box.lines.size(), 1u);
    EXPECT_TRUE(box.lines[0].starts_with("remove: test run refused: XDG_CONFIG_HOME")) << box.lines[0];
}

TEST(RemoveEverything, ARealRunLooksInTheUsersFoldersAndADevelopmentBuildKeepsTheSharedOnes) {
    RemovalSandbox box;
    auto steps = box.steps();
    // Without a test library this is a real run, which takes the user's library instead. The
    // sandbox builds that one from its own home too, so the files stay in the temporary folder.
    steps.testLibrary.reset();
    steps.ownIdentifier = "one.zeq.purrmanorix.dev";
    // The sandbox has no cache for this identifier, so one is made for the run to remove.
    touchRemovalFile(box.home / ".cache/one.zeq.purrmanorix.dev/x");
    Remove::run(std::move(steps));
    EXPECT_FALSE(fs::exists(box.home / ".cache/one.zeq.purrmanorix.dev"));
    // All identifiers of a development build carry its ending, so the ordinary build's cache isn't
    // among them.
    EXPECT_TRUE(fs::exists(box.home / ".cache/one.zeq.purrmanorix"));
    EXPECT_TRUE(fs::exists(box.home / ".local/share/Purrmanorix/Sprites/Minka/walk.png"));
    // The settings folder is given by the steps and goes for a development build as well; only the
    // shared data is spared.
    EXPECT_FALSE(fs::exists(box.home / ".config/Purrmanorix"));
    EXPECT_EQ(box.exitStatus, 0);
}
