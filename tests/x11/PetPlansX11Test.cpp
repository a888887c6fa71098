// Pets travelling over real windows: the program as users start it, on a private X server with
// openbox, made to tour (PX_FORCE), followed through the pet lines of its debug log.
#include "ProgramDesktop.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

using namespace px::test;

namespace {


ChildProcess window(const std::string& display, std::vector<std::string> args) {
    std::vector<std::string> argv{testWindowTool, "--display", display};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess p(argv, display);
    EXPECT_TRUE(p.line()) << "no window from px_test_window";
    return p;
}

// What the pet lines of a debug log tell about each pet's ways.
struct Travels {
    // Every support a pet was seen on, in order, repeats dropped.
    std::map<std::string, std::vector<std::string>> supports;

    void read(const std::filesystem::path& log) {
        supports.clear();
        static const std::regex pet(
            R"(^(.+?) (platform\(\d+\)|wall\(\d+, (?:left|right)\)|slide\(\d+\)|hang\(\d+\)|floor|air|held) )");
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("t=", 0) != 0)
                continue;
            std::size_t at = 0;
            while ((at = line.find(" | ", at)) != std::string::npos) {
                at += 3;
                std::smatch m;
                std::string rest = line.substr(at);
                if (!std::regex_search(rest, m, pet))
                    continue;
                auto& seen = supports[m[1].str()];
                if (seen.empty() || seen.back() != m[2].str())
                    seen.push_back(m[2].str());
            }
        }
    }
    // A pet that stood on one window top and later on another.
    bool someoneWentOn() const {
        for (auto& [name, seen] : supports) {
            std::optional<std::string> first;
            for (auto& s : seen) {
                if (s.rfind("platform(", 0) != 0)
                    continue;
                if (first && *first != s)
                    return true;
                first = first.value_or(s);
            }
        }
        return false;
    }
    bool anyone(const std::string& kind) const {
        for (auto& [name, seen] : supports)
            for (auto& s : seen)
                if (s.rfind(kind, 0) == 0)
                    return true;
        return false;
    }
    std::string dump() const {
        std::string out;
        for (auto& [name, seen] : supports) {
            out += name + ":";
            for (auto& s : seen)
                out += " " + s;
            out += "\n";
        }
        return out;
    }
};

} // namespace

// Two windows: a low one near the floor (its side climbable, its underside within a leap from the
// floor) and a higher one beside it whose top is one jump up from the low top. Touring cats climb
// or leap up and hang, climb up from hanging, jump across from one top to the other, and slide or
// jump down again. Every way between the floor and the two tops is open: a layout with a top that
// can only be reached by dropping in from above leaves the outcome to where the pets happen to
// drop in.
TEST(PetPlansOnX11, TouringCatsClimbJumpAndHangFromWindowToWindow) {
    XvfbServer server;
    ASSERT_FALSE(server.display().empty());
    ChildProcess wm;
    ASSERT_TRUE(startWindowManager(wm, server.display())) << "openbox does not manage windows";
    auto low = window(server.display(), {"--geometry", "400x350+100+550", "--undecorated", "--title", "low"});
    auto high =
        window(server.display(), {"--geometry", "500x200+600+350", "--undecorated", "--title", "high"});

    TempDir home("px-plans-home");
    const auto log = debugLogFile(home.path);
    // three cats, so that one of them is bound to find its way soon
    nlohmann::json cats = nlohmann::json::array();
    for (const char* name : {"Anni", "Bela", "Cleo"})
        cats.push_back(catProfile(std::string("id-") + name, name));
    writeHousehold(home.path, cats);
    auto program = startProgram(server.display(), home.path, {"PX_FORCE=tour"});

    Travels travels;
    bool done = eventually(
        [&] {
            travels.read(log);
            return travels.someoneWentOn() && travels.anyone("wall(") && travels.anyone("hang(") &&
                   travels.anyone("air");
        },
        180);
    EXPECT_TRUE(done) << travels.dump();
    std::ifstream in(log);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(all.find(" tours to "), std::string::npos);
}
