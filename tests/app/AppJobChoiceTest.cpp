/*
 * Checks how App reads its command line, calling its static functions directly so that no app is
 * started. Two tests give chooseJob an argument list and compare the job's kind with its path or
 * photo list. Another gives readCommandLine a list and compares the start choice and the word that
 * led to it. The last checks the version line and what the build reports of itself. In each list
 * the first element is the program's own name, which is not read as an argument.
 */
#include "app/settings/AboutText.h"
#include "app/shell/App.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace px;
namespace fs = std::filesystem;

namespace {
// Taken from the current folder as written: "a/.." stays, for the system to resolve.
std::string abs(const std::string& p) {
    // The slash operator lets an absolute p replace the current folder. For a relative one it only
    // joins, so "lnk/../i.png" keeps its "..", which matters when lnk is a link to somewhere else.
    return (fs::current_path() / p).string();
}
} // namespace

// Rows with several switches show that the rank of the switch decides, not its position, while a
// switch given twice takes the path after its first occurrence: "a.png", not "b.png".
TEST(AppChooseJob, SwitchPrecedenceAndPaths) {
    struct Case {
        std::vector<std::string> args;
        // Without a value the arguments ask for no job, and the path of that row is not looked at.
        std::optional<JobKind> kind;
        std::string path; // relative to the current folder; "" for none
    };
    const Case cases[] = {
        {{"px"}, std::nullopt, ""},
        {{"px", "--verbose", "x"}, std::nullopt, ""},
        {{"px", "--EXPORT-SPRITES"}, std::nullopt, ""}, // case-sensitive
        {{"px", "--export-sprites"}, JobKind::exportSprites, "sprite-export"},
        {{"px", "--export-sprites", "out"}, JobKind::exportSprites, "out"},
        {{"px", "--export-sprites", "out/"}, JobKind::exportSprites, "out"},
        // The sprite switch is looked for first, wherever it stands; as the last argument it
        // takes its default folder.
        {{"px", "--export-icon", "out.png", "--export-sprites"}, JobKind::exportSprites, "sprite-export"},
        // Whatever follows the switch is the path, another switch too.
        {{"px", "--export-sprites", "--export-icon"}, JobKind::exportSprites, "--export-icon"},
        {{"px", "--export-icon"}, JobKind::exportIcon, "icon_1024.png"},
        {{"px", "--export-icon", "a.png", "--export-icon", "b.png"}, JobKind::exportIcon, "a.png"},
        {{"px", "--analyze-photo", "a.jpg", "--export-menu"}, JobKind::exportMenu, "menu-export"},
        {{"px", "--export-sounds", "--export-tails"}, JobKind::exportTails, "tails.png"},
        {{"px", "--export-bubbles"}, JobKind::exportBubbles, "bubbles"},
        {{"px", "--export-sounds"}, JobKind::exportSounds, "sound-export"},
        {{"px", "--export-icon", "lnk/../i.png"}, JobKind::exportIcon, "lnk/../i.png"},
        {{"px", "--export-sprites", "./a/../out/"}, JobKind::exportSprites, "./a/../out"},
    };
    for (const auto& c : cases) {
        const auto job = App::chooseJob(c.args);
        std::string label;
        // The label names the arguments of the failing row, since all rows share the same checks.
        for (const auto& a : c.args)
            label += a + " ";
        // This must be an assertion: the lines below dereference both optionals.
        ASSERT_EQ(job.has_value(), c.kind.has_value()) << label;
        if (!job)
            continue;
        EXPECT_EQ(job->kind, *c.kind) << label;
        EXPECT_EQ(job->path, abs(c.path)) << label;
    }
    // An absolute path comes back unchanged, without the current folder in front.
    EXPECT_EQ(App::chooseJob({"px", "--export-icon", "/abs/icon.png"})->path, "/abs/icon.png");
}

// Words before the switch, here "x", are passed over. The photo paths stay as typed, unlike the
// export paths, which are made absolute.
TEST(AppChooseJob, PhotoAnalysisTakesEveryLaterArgument) {
    auto job = App::chooseJob({"px", "x", "--analyze-photo", "a.jpg", "dir/b.png"});
    ASSERT_TRUE(job);
    EXPECT_EQ(job->kind, JobKind::analyzePhoto);
    EXPECT_EQ(job->photos, (std::vector<std::string>{"a.jpg", "dir/b.png"}));
    // The switch alone still makes a job, one with no photos, rather than no job at all.
    job = App::chooseJob({"px", "--analyze-photo"});
    ASSERT_TRUE(job);
    EXPECT_TRUE(job->photos.empty());
}

// The first word that is not accepted settles the result, so in "foo --help" the stray word wins
// and no help is shown. Only the first "--" ends the options; a second one is an ordinary stray
// word.
TEST(AppCommandLine, OptionsStrayWordsAndTheEndOfOptions) {
    struct Case {
        std::vector<std::string> args;
        StartChoice choice;
        // The word that caused the refusal; empty for run, help and version.
        std::string option;
    };
    for (const auto& c : std::vector<Case>{
             {{"px"}, StartChoice::run, ""},
             {{"px", "--"}, StartChoice::run, ""},
             {{"px", "--help"}, StartChoice::help, ""},
             {{"px", "-V"}, StartChoice::version, ""},
             {{"px", "--frobnicate"}, StartChoice::unknownOption, "--frobnicate"},
             {{"px", "foo"}, StartChoice::strayArgument, "foo"},
             {{"px", "foo", "--help"}, StartChoice::strayArgument, "foo"},
             {{"px", "--", "foo"}, StartChoice::strayArgument, "foo"},
             // After "--" nothing is an option any more.
             {{"px", "--", "--help"}, StartChoice::strayArgument, "--help"},
             {{"px", "--", "--"}, StartChoice::strayArgument, "--"},
             {{"px", "-"}, StartChoice::strayArgument, "-"},
         }) {
        auto line = App::readCommandLine(c.args);
        std::string label;
        for (const auto& a : c.args)
            label += a + " ";
        // Compared as int so that a failure prints plain numbers.
        EXPECT_EQ(int(line.choice), int(c.choice)) << label;
        EXPECT_EQ(line.option, c.option) << label;
    }
}

TEST(AppCommandLine, TheVersionIsTheProjectsWithTheCommitOfACheckout) {
    EXPECT_EQ(App::versionLine("1.2.3", std::nullopt), "Purrmanorix 1.2.3");
    EXPECT_EQ(App::versionLine("1.2.3", "0123456789ab"), "Purrmanorix 1.2.3 (Commit 0123456789ab)");
    // What this build says of itself.
    EXPECT_EQ(AboutText::builtVersion(), std::optional<std::string>(PX_PROJECT_VERSION));
    // A build may have no commit, and then there is nothing to check. One that is given must have
    // 12 lower-case hex digits.
    if (auto commit = AboutText::builtNumber()) {
        EXPECT_EQ(commit->size(), 12u) << *commit;
        EXPECT_EQ(commit->find_first_not_of("0123456789abcdef"), std::string::npos) << *commit;
    }
}
