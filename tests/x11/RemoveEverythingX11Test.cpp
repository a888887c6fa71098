// Removing everything from a program that runs on a desktop, in a sandbox of temporary folders:
// the question is drawn into a picture, then the removal runs, takes exactly the program's files
// away (the folders are listed before and after), writes its lines in order and ends the program
// with status 0.
#include "OverlayDesktop.h"
#include "ProgramDesktop.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

void putRemovalFile(const fs::path& file, const std::string& text = "x") {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

std::set<std::string> removalFilesUnder(const fs::path& root) {
    std::set<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator();
         it.increment(ec))
        out.insert(fs::relative(it->path(), root).string());
    return out;
}

std::vector<std::string> removalLogLines(const fs::path& log) {
    std::ifstream in(log);
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with("EVENT remove: "))
            out.push_back(line.substr(6));
    return out;
}

// The process's exit status once it has ended by itself (it stays to be collected by its owner).
std::optional<int> removalExitStatus(pid_t pid, double seconds) {
    std::optional<int> status;
    px::test::eventually(
        [&] {
            siginfo_t info{};
            if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != pid)
                return false;
            status = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
            return true;
        },
        seconds);
    return status;
}

bool isRemovedProgramFile(const std::string& path) {
    for (const char* own : {"config/Purrmanorix", "config/autostart/purrmanorix.desktop", ".cache/one.zeq.",
                            ".local/share/Purrmanorix", ".local/share/Nelo Trixa Wumbi"})
        if (path.starts_with(own))
            return true;
    return false;
}

} // namespace

// A desktop with a window manager, and a sandbox of temporary folders that is the program's home.
class RemoveEverythingX11 : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(display.ok()) << "Xvfb did not start";
        ASSERT_TRUE(display.startWindowManager()) << "openbox did not start";
        c = xcb_connect(display.name().c_str(), nullptr);
    }
    void TearDown() override {
        if (c)
            xcb_disconnect(c);
    }
    // The program with its folders in the sandbox: HOME, the XDG folders and the test folder.
    px::test::ChildProcess start(std::vector<std::string> env) {
        env.insert(env.end(),
                   {"HOME=" + home.string(), "XDG_DATA_HOME=" + (home / ".local/share").string(),
                    "XDG_CACHE_HOME=" + (home / ".cache").string(), "PX_TEST_REMOVE=" + home.string()});
        return px::test::startProgram(display.name(), home, env);
    }

    pxtest::OverlayDesktop display;
    xcb_connection_t* c = nullptr;
    px::test::TempDir sandbox{"px-remove"};
    const fs::path home = sandbox.path;
};

TEST_F(RemoveEverythingX11, TheHooksShowTheQuestionThenRemoveExactlyTheProgramsFilesAndEnd) {

    // Signed in, with cats: the question's first case.
    px::test::writeHousehold(home, {px::test::catProfile("a1", "Ada"), px::test::catProfile("b2", "Bo")});
    putRemovalFile(home / "config/autostart/purrmanorix.desktop",
                   "[Desktop Entry]\nType=Application\nExec=x\n");
    putRemovalFile(home / ".cache/one.zeq.purrmanorix/previews/a.png");
    putRemovalFile(home / ".cache/one.zeq.nelotrixawumbi/old");
    putRemovalFile(home / ".local/share/Purrmanorix/Sprites/Ada/walk.png");
    putRemovalFile(home / ".local/share/Nelo Trixa Wumbi/Sprites/Old/walk.png");
    // Other programs' files, and the user's photos: they stay.
    putRemovalFile(home / "config/autostart/other.desktop");
    putRemovalFile(home / "config/other/settings.ini");
    putRemovalFile(home / ".cache/other/cache");
    putRemovalFile(home / ".local/share/other/data");
    putRemovalFile(home / "Pictures/Purrmanorix/Foto.png");
    const auto before = removalFilesUnder(home);

    const fs::path picture = home / "question.png";
    auto app = start({"PX_TEST_REMOVE_NOW=1", "PX_TEST_REMOVE_ASK=" + picture.string()});
    const auto status = removalExitStatus(app.pid(), 60);
    ASSERT_TRUE(status) << "the program still runs\n" << px::test::programOutput(home);
    EXPECT_EQ(*status, 0) << px::test::programOutput(home);

    const std::string h = home.string();
    EXPECT_EQ(removalLogLines(px::test::debugLogFile(home)),
              (std::vector<std::string>{
                  "remove: question saved to " + picture.string(),
                  "remove: start (one.zeq.purrmanorix, one.zeq.nelotrixawumbi, one.zeq.nelo-trixa-wumbi, "
                  "io.github.zeq.nelotrixawumbi)",
                  "remove: signed out (was signed in: true)",
                  "remove: launch at login off",
                  "remove: removed " + h + "/.cache/one.zeq.purrmanorix",
                  "remove: removed " + h + "/.cache/one.zeq.nelotrixawumbi",
                  "remove: removed " + h + "/.local/share/Purrmanorix",
                  "remove: removed " + h + "/.local/share/Nelo Trixa Wumbi",
                  "remove: settings removed, quitting",
              }));

    // The question as a picture: a dialog's worth of pixels, not an empty image.
    const auto size = fs::exists(picture) ? fs::file_size(picture) : 0;
    EXPECT_GT(size, 2000u);
    if (const char* keep = std::getenv("PX_REMOVE_SHOTS"))
        fs::copy_file(picture, fs::path(keep) / "remove-question.png", fs::copy_options::overwrite_existing);

    const auto after = removalFilesUnder(home);
    for (const auto& path : before) {
        if (isRemovedProgramFile(path))
            EXPECT_FALSE(after.count(path)) << path << " is still there";
        else
            EXPECT_TRUE(after.count(path)) << path << " went too";
    }
    for (const auto& path : after)
        EXPECT_FALSE(isRemovedProgramFile(path)) << path << " was left or made again";
}

namespace {

// The onboarding window (860 x 560) on screen.
std::optional<px::test::RootRect> removalOnboardingWindow(xcb_connection_t* c) {
    for (const auto& r : px::test::viewableTitled(c, "Purrmanorix"))
        if (r.width == 860 && r.height == 560)
            return r;
    return std::nullopt;
}

// The question: a small "Purrmanorix" window beside the onboarding window.
bool removalQuestionShown(xcb_connection_t* c) {
    for (const auto& r : px::test::viewableTitled(c, "Purrmanorix"))
        if (r.width != 860 && r.height < 400)
            return true;
    return false;
}

} // namespace

TEST_F(RemoveEverythingX11, TheOnboardingMenuAsksAndOnlyTheDestructiveAnswerRemoves) {

    // Nobody signed in, two cats kept only here: the question's second case. No service answers.
    putRemovalFile(
        px::test::defaultsFile(home),
        nlohmann::json{{px::APIClient::baseKey, "http://127.0.0.1:1"},
                       {"Purrmanorix.settings.v1",
                        {{"cats", {px::test::catProfile("a1", "Ada"), px::test::catProfile("b2", "Bo")}}}}}
            .dump());
    putRemovalFile(home / ".local/share/Purrmanorix/Sprites/Ada/walk.png");
    putRemovalFile(home / ".local/share/other/data");
    auto app = start({"PX_TEST_TOKEN="});
    std::optional<px::test::RootRect> w;
    ASSERT_TRUE(px::test::eventually([&] { return (w = removalOnboardingWindow(c)).has_value(); }, 60))
        << "no onboarding window\n"
        << px::test::programOutput(home);

    // The "…" button at the top right, then its second entry. (A synced move to where the pointer
    // already is would wait for a motion that never comes.)
    auto askFromMenu = [&] {
        return px::test::eventually(
            [&] {
                // the menu is a pop-up window of its own: the keys wait until it shows
                const auto popUps = px::test::overlayWindows(c).size();
                display.xdotool("mousemove " + std::to_string(w->x + 805) + " " + std::to_string(w->y + 31) +
                                " sleep 0.1 click 1");
                if (!px::test::eventually([&] { return px::test::overlayWindows(c).size() > popUps; }, 3))
                    return false;
                display.xdotool("key Down Down Return");
                return px::test::eventually([&] { return removalQuestionShown(c); }, 3);
            },
            20);
    };
    ASSERT_TRUE(askFromMenu()) << "no question";
    if (const char* keep = std::getenv("PX_REMOVE_SHOTS"))
        std::system(
            ("DISPLAY=" + display.name() + " import -window root " + keep + "/remove-asked.png").c_str());

    // Escape keeps everything, and the program runs on.
    display.xdotool("key Escape");
    ASSERT_TRUE(px::test::eventually([&] { return !removalQuestionShown(c); }, 10));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_TRUE(removalLogLines(px::test::debugLogFile(home)).empty());
    EXPECT_TRUE(fs::exists(px::test::defaultsFile(home)));
    EXPECT_FALSE(removalExitStatus(app.pid(), 0.5)) << "the program ended";

    // Return answers "Abbrechen" too; "Alles entfernen" needs its own key press.
    ASSERT_TRUE(askFromMenu());
    display.xdotool("key Return");
    ASSERT_TRUE(px::test::eventually([&] { return !removalQuestionShown(c); }, 10));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_TRUE(removalLogLines(px::test::debugLogFile(home)).empty());

    ASSERT_TRUE(askFromMenu());
    display.xdotool("key Tab space");
    const auto status = removalExitStatus(app.pid(), 20);
    ASSERT_TRUE(status) << "the program still runs";
    EXPECT_EQ(*status, 0);
    const auto lines = removalLogLines(px::test::debugLogFile(home));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.at(1), "remove: signed out (was signed in: false)");
    EXPECT_EQ(lines.back(), "remove: settings removed, quitting");
    EXPECT_FALSE(fs::exists(home / "config/Purrmanorix"));
    EXPECT_FALSE(fs::exists(home / ".local/share/Purrmanorix"));
    EXPECT_TRUE(fs::exists(home / ".local/share/other/data"));
}
