#pragma once
#include "kit/core/Geometry.h"

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace px {

class CatManager;
class Environment;
class MainQueue;
class World;

// What the environment asks the frame loop to do for an automated test: the timed script of
// desktop actions in "PX_TEST_AT" (run right after the cat flap, in every frame that is not only a
// refresh of the world) and the four fixed scenarios "PX_TEST_FEED", "PX_TEST_LASER", "PX_TEST_AWAY"
// and "PX_TEST_PERCH" (at the end of every normal frame). Without the variables nothing happens.
// Everything reports as event lines of the debug log.
class TestScenarios {
  public:
    struct Entry {
        double time = 0;
        std::string action;
        bool operator==(const Entry&) const = default;
    };

    using Actions = std::map<std::string, std::function<void()>, std::less<>>;

    struct Collaborators {
        CatManager& roster;
        World& world;
        MainQueue& queue;
        const Environment& env;
        // The actions that belong to other parts of the program, by their name in the script: the
        // toys, the photo, the panel, the test shots, presence, the account, the dogs' visibility,
        // the fountain, quitting. A name without an entry does nothing beyond its event line.
        Actions actions = {};
        // "farleave": presence sends every pet that is here away, one after the other.
        std::function<void()> sendHereAway = {};
        // The fixed scenarios' reach: treats dropped at a point, the laser's automatic run, an away
        // period of some minutes.
        std::function<void(Point, int)> dropTreats = {};
        std::function<void()> startLaser = {};
        std::function<void(double)> sendAway = {};
    };

    static constexpr const char* scriptVariable = "PX_TEST_AT";
    static constexpr double topWindowCheckDelay = 2.0;

    explicit TestScenarios(Collaborators c);

    // The program's scenarios, on the shared roster and the program's parts. Built on first use,
    // which is the roster's first frame.
    static TestScenarios& shared();
    // Actions that the windowed side of the program adds before the roster starts (the shots, the
    // panel, the photo, the introduction); the script looks here after its own collaborators.
    static Actions& programActions();

    // The script's entries: pieces at ",", each "time:action" with a time that reads as a whole as
    // a number; everything else is dropped without a word. Kept in the order written.
    static std::deque<Entry> parse(std::string_view text);

    // The timed script's step for the frame at `now` (frame clock): runs every entry that is due,
    // in order; an entry waits for every entry before it.
    void testAt(double now);
    // The fixed scenarios at the end of a normal frame: feed, laser, away, perch.
    void scenarios(double now);

    double testStart() const { return testStart_; }
    double startTime() const { return startTime_; }
    int testFeedStage() const { return testFeedStage_; }

  private:
    void perform(const std::string& action, double now);
    void callExternal(std::string_view action);
    void topWindow();
    void farLeft(bool leave);
    void come();
    void startClock(double now);
    void feed(double now);
    void perch(double now, const std::string& value);

    Collaborators c_;
    std::optional<std::deque<Entry>> testActions_;
    double testStart_ = 0;
    double startTime_ = 0;
    int testFeedStage_ = 0;
    bool laserTested_ = false;
    bool awayTested_ = false;
    bool perchTested_ = false;
    // The fixed scenarios the environment asks for, read once.
    struct Asked {
        bool feed = false, laser = false, away = false;
        std::optional<std::string> perch;
    };
    std::optional<Asked> asked_;
};

} // namespace px
