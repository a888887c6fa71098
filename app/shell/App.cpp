#include "app/shell/App.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>

namespace px {

namespace {
struct Switch {
    const char* name;
    JobKind kind;
    const char* fallback; // default output when the switch is the last argument
};
constexpr std::array<Switch, 7> switches{{
    {"--export-sprites", JobKind::exportSprites, "sprite-export"},
    {"--export-icon", JobKind::exportIcon, "icon_1024.png"},
    {"--export-menu", JobKind::exportMenu, "menu-export"},
    {"--export-tails", JobKind::exportTails, "tails.png"},
    {"--export-bubbles", JobKind::exportBubbles, "bubbles"},
    {"--analyze-photo", JobKind::analyzePhoto, ""},
    {"--export-sounds", JobKind::exportSounds, "sound-export"},
}};
} // namespace

std::optional<Job> App::chooseJob(const std::vector<std::string>& args) {
    for (const auto& sw : switches) {
        auto it = std::find(args.begin(), args.end(), sw.name);
        if (it == args.end())
            continue;
        Job job{sw.kind, {}, {}};
        if (sw.kind == JobKind::analyzePhoto) {
            job.photos.assign(it + 1, args.end());
        } else {
            std::string p = (it + 1 != args.end()) ? *(it + 1) : sw.fallback;
            std::error_code ec;
            auto abs = std::filesystem::absolute(p, ec);
            // A relative path is taken from the current folder as it is: "lnk/.." goes where the
            // system resolves it (lnk may be a symbolic link), never simplified as text.
            // "out/" names the folder "out": print and use it without the trailing slash.
            if (!ec && !abs.has_filename() && abs != abs.root_path())
                abs = abs.parent_path();
            job.path = ec ? p : abs.string();
        }
        return job;
    }
    return std::nullopt;
}

CommandLine App::readCommandLine(const std::vector<std::string>& args) {
    bool options = true;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const auto& a = args[i];
        if (options && a == "--") {
            options = false;
            continue;
        }
        if (options && (a == "--help" || a == "-h"))
            return {StartChoice::help, {}};
        if (options && (a == "--version" || a == "-V"))
            return {StartChoice::version, {}};
        if (options && a.size() > 1 && a.front() == '-')
            return {StartChoice::unknownOption, a};
        // The program itself takes no file or name: a word it would silently pass over is more
        // likely a mistyped option or a job's switch that went missing.
        return {StartChoice::strayArgument, a};
    }
    return {};
}

std::string App::versionLine(const std::optional<std::string>& version,
                             const std::optional<std::string>& commit) {
    std::string line = "Purrmanorix " + version.value_or("dev");
    if (commit)
        line += " (Commit " + *commit + ")";
    return line;
}

std::string App::usage() {
    std::string text = "Aufruf: purrmanorix [OPTION]\n"
                       "Katzen und Hunde, die auf deinem Desktop wohnen.\n\n"
                       "  -h, --help       diese Hilfe zeigen\n"
                       "  -V, --version    die Version zeigen\n";
    for (const auto& sw : switches) {
        std::string line =
            std::string("  ") + sw.name + (sw.kind == JobKind::analyzePhoto ? " FOTO …" : " [ZIEL]");
        text += line + "\n";
    }
    text += "\nOhne Option startet Purrmanorix auf dem X11-Desktop in DISPLAY.\n";
    return text;
}

std::string_view App::switchOf(JobKind kind) {
    for (const auto& sw : switches) {
        if (sw.kind == kind)
            return sw.name;
    }
    return {};
}

} // namespace px
