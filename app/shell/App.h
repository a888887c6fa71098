#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace px {

// The one-off jobs the command line can ask for, in the order their switches are looked for.
enum class JobKind {
    exportSprites,
    exportIcon,
    exportMenu,
    exportTails,
    exportBubbles,
    analyzePhoto,
    exportSounds
};

struct Job {
    JobKind kind;
    // The output path for the exports (absolute); the photos for the analysis.
    std::string path;
    std::vector<std::string> photos;
};

// What a command line without a job asks for.
enum class StartChoice { run, help, version, unknownOption, strayArgument };
struct CommandLine {
    StartChoice choice = StartChoice::run;
    std::string option; // the unknown option or the stray argument
};

namespace App {
// Help and version, an option this program does not know, or a word it takes no use for (element 0
// is the program). A lone "--" ends the options and asks for nothing.
CommandLine readCommandLine(const std::vector<std::string>& args);
// The text of --help.
std::string usage();
// The line of --version: "Purrmanorix 0.1.0", with " (Commit …)" when built from a checkout.
std::string versionLine(const std::optional<std::string>& version, const std::optional<std::string>& commit);
// Picks the job from the arguments (element 0 is the program). Absent: start normally.
std::optional<Job> chooseJob(const std::vector<std::string>& args);
// Runs a job, prints its lines to `out` and returns the exit status.
int runJob(const Job& job);
// The command-line switch that asks for a job.
std::string_view switchOf(JobKind kind);
} // namespace App

} // namespace px
