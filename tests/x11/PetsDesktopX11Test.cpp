// The program's pets on a desktop with a window manager and three windows of other applications,
// as a user sees them: a welcomed household's three cats drop in, land on the window tops and stay;
// a window that moves carries its pets, and one that closes drops them to the floor. Where the pets
// are comes from the debug log's state lines; that they are there is checked on the screen's pixels.
#include "OverlayDesktop.h"
#include "ProgramDesktop.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cmath>
#include <map>
#include <set>

using namespace px::test;

namespace {

constexpr std::uint32_t ground = 0x204030; // the bare desktop
constexpr int screenHeight = pxtest::OverlayDesktop::height;

// A pet stands with its paws on its support: its fur fills a good part of the box above that line.
// (Pets are 32 x 3 = 96 points here; a sitting cat is about 60 wide and 50 high.)
int petPixels(const Screenshot& shot, double x, double y, int halfWidth = 30) {
    int feet = screenHeight - int(std::lround(y));
    int cx = int(std::lround(x));
    return shot.countUnlike(cx - halfWidth, feet - 50, cx + halfWidth, feet - 2, ground);
}

class PetsOnTheDesktop : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(display.ok()) << "Xvfb did not start";
        ASSERT_TRUE(display.startWindowManager()) << "openbox did not start";
        c = xcb_connect(display.name().c_str(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(c));
        paintRoot(c, ground);

        // Three windows side by side across the screen, their tops a little above the floor: pets
        // drop in from 40 points above the floor or higher, so each lands on one of them.
        const char* places[] = {"424x40+0+768", "424x40+428+772", "424x40+856+764"};
        const char* colours[] = {"3366aa", "aa6633", "33aa66"};
        for (int i = 0; i < 3; ++i) {
            auto w = openOtherWindow(display.name(), {"--geometry", places[i], "--color", colours[i],
                                                      "--title", "window " + std::to_string(i)});
            ASSERT_NE(w.id, 0u) << "window " << i << " did not come";
            windows.push_back(std::move(w));
        }
        for (auto& w : windows)
            ASSERT_TRUE(eventually([&] { return topLevelOf(c, w.id) != w.id; }))
                << "openbox did not frame window " << w.id;

        writeHousehold(home.path);
        // The cats choose what they do; they mostly doze where they landed, so that what carries
        // them can be watched.
        keepCatsDozing(home.path);
        app = startProgram(display.name(), home.path, {"PX_HOUR=1"});
    }
    void TearDown() override {
        app.stop();
        windows.clear();
        if (c)
            xcb_disconnect(c);
    }

    // The frame of each window still open, by the frame's id (the windows the program lists).
    std::map<std::uint32_t, RootRect> frames() {
        std::map<std::uint32_t, RootRect> out;
        for (auto& w : windows)
            if (w.process.running()) {
                xcb_window_t top = topLevelOf(c, w.id);
                if (auto r = rootRect(c, top))
                    out[top] = *r;
            }
        return out;
    }

    // True when every one of the three cats stands on a window top (where that window is now) or
    // on the floor.
    bool allStanding(const StateLine& s, const std::map<std::uint32_t, RootRect>& open) {
        if (s.pets.size() != 3)
            return false;
        for (const auto& p : s.pets) {
            if (p.support == "floor") {
                if (p.y != 0)
                    return false;
            } else if (p.support == "platform") {
                auto it = open.find(p.windowID);
                if (it == open.end() || std::fabs(p.y - (screenHeight - it->second.y)) > 1 ||
                    p.x < it->second.x - 20 || p.x > it->second.x + it->second.width + 20)
                    return false;
            } else {
                return false;
            }
        }
        return true;
    }

    std::vector<StateLine> lines() { return readStateLines(debugLogFile(home.path)); }
    std::string logHead() {
        std::ifstream in(debugLogFile(home.path));
        std::string out, line;
        for (int i = 0; i < 12 && std::getline(in, line); ++i)
            out += line + "\n";
        return out;
    }

    // The newest state line that `done` holds for, waited for up to `seconds`.
    std::optional<StateLine> waitForLine(const std::function<bool(const StateLine&)>& done,
                                         double seconds = 20) {
        std::optional<StateLine> found;
        eventually(
            [&] {
                auto all = lines();
                if (!all.empty() && done(all.back()))
                    found = all.back();
                return found.has_value();
            },
            seconds);
        return found;
    }

    // With PX_PETS_SHOT=PREFIX, a screenshot PREFIX-<moment>.png to look at.
    void keepShot(const std::string& moment) {
        if (const char* prefix = std::getenv("PX_PETS_SHOT"))
            std::system(
                ("DISPLAY=" + display.name() + " import -window root " + prefix + "-" + moment + ".png")
                    .c_str());
    }

    std::string output() { return programOutput(home.path); }

    pxtest::OverlayDesktop display;
    xcb_connection_t* c = nullptr;
    std::vector<OtherWindow> windows;
    TempDir home{"px-pets-desktop"};
    ChildProcess app;
};

TEST_F(PetsOnTheDesktop, TheHouseholdDropsInLandsOnTheWindowTopsAndStays) {
    const auto open = frames();
    ASSERT_EQ(open.size(), 3u);
    auto landed = waitForLine([&](const StateLine& s) { return allStanding(s, open); });
    ASSERT_TRUE(landed) << "the cats did not all land; the program said:\n" << output();
    // The household's account is signed in and onboarded, so no onboarding window covers the
    // desktop (the pixels above the windows are checked below).
    EXPECT_NE(output().find("account: signed in at start"), std::string::npos) << output();

    // The state line counts what is on screen and has a piece for each pet of the household.
    EXPECT_EQ(landed->windows, 3);
    EXPECT_EQ(landed->platforms, 3);
    std::set<std::string> names;
    for (const auto& p : landed->pets)
        names.insert(p.name);
    EXPECT_EQ(names, (std::set<std::string>{"Nelo", "Trixa", "Wumbi"}));

    // They came from above: until it stood, each was in the air above its place. (One that drops
    // in just above a window may already stand at the first line; not all three.)
    auto all = lines();
    int seenFalling = 0;
    for (const auto& p : landed->pets) {
        bool fell = false;
        for (const auto& s : all) {
            const auto* seen = s.pet(p.name);
            ASSERT_TRUE(seen) << p.name << " missing at t=" << s.t;
            if (seen->support == "air") {
                EXPECT_GE(seen->y, p.y) << p.name << " below its place at t=" << s.t;
                fell = true;
            } else {
                EXPECT_EQ(seen->support, p.support) << p.name << " at t=" << s.t;
                EXPECT_EQ(seen->windowID, p.windowID) << p.name << " at t=" << s.t;
            }
        }
        seenFalling += fell ? 1 : 0;
    }
    EXPECT_GE(seenFalling, 1) << "no cat was seen falling; the log began:\n" << logHead();

    // On the screen: each stands where the log says, and nothing is left where none stands.
    keepShot("landed");
    auto shot = Screenshot::grab(c);
    ASSERT_TRUE(shot);
    for (const auto& p : landed->pets)
        EXPECT_GT(petPixels(*shot, p.x, p.y), 300)
            << p.name << " is not to be seen at " << p.x << ", " << p.y;
    EXPECT_EQ(shot->countUnlike(0, 0, shot->width, 600, ground), 0) << "something is left up in the air";

    // They stay: four more state lines (two seconds), each pet on the same support.
    const std::size_t seen = lines().size();
    ASSERT_TRUE(eventually([&] { return lines().size() >= seen + 4; }, 20));
    for (const auto& s : lines())
        if (s.t > landed->t)
            for (const auto& p : landed->pets) {
                const auto* now = s.pet(p.name);
                ASSERT_TRUE(now);
                EXPECT_EQ(now->support, p.support) << p.name << " at t=" << s.t;
                EXPECT_EQ(now->windowID, p.windowID) << p.name << " at t=" << s.t;
                EXPECT_EQ(now->y, p.y) << p.name << " at t=" << s.t;
            }

    // The state line comes every half second (its time has one decimal, so 0.4 apart at least).
    all = lines();
    for (std::size_t i = 1; i < all.size(); ++i)
        EXPECT_GE(all[i].t - all[i - 1].t, 0.4 - 1e-9) << "line " << i;
}

TEST_F(PetsOnTheDesktop, AWindowCarriesItsPetsAndClosingItDropsThemToTheFloor) {
    auto open = frames();
    auto landed = waitForLine([&](const StateLine& s) { return allStanding(s, open); });
    ASSERT_TRUE(landed) << output();

    // The window under the first pet on a window top, and every pet on it.
    const PetSeen* first = nullptr;
    for (const auto& p : landed->pets)
        if (p.support == "platform" && !first)
            first = &p;
    ASSERT_TRUE(first) << "no cat on a window";
    const std::uint32_t frameID = first->windowID;
    auto owner = std::find_if(windows.begin(), windows.end(),
                              [&](OtherWindow& w) { return xcb_window_t(topLevelOf(c, w.id)) == frameID; });
    ASSERT_NE(owner, windows.end());
    std::vector<PetSeen> riders;
    for (const auto& p : landed->pets)
        if (p.support == "platform" && p.windowID == frameID)
            riders.push_back(p);
    const RootRect before = open.at(frameID);

    // Moved up by 300 and right by 24 in twelve steps, as a drag moves it. The window manager takes
    // the place asked of the client for its frame, as it did when the window came.
    const int dx = 24, dy = -300;
    for (int k = 1; k <= 12; ++k) {
        std::int32_t xy[] = {before.x + dx * k / 12, before.y + dy * k / 12};
        xcb_configure_window(c, owner->id, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                             reinterpret_cast<const std::uint32_t*>(xy));
        xcb_flush(c);
        ASSERT_TRUE(eventually([&] {
            auto now = rootRect(c, frameID);
            return now && now->y == before.y + dy * k / 12;
        })) << "openbox did not move the window";
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    open = frames();
    const RootRect after = open.at(frameID);
    ASSERT_EQ(after.x, before.x + dx);

    auto carried = waitForLine([&](const StateLine& s) { return allStanding(s, open); });
    ASSERT_TRUE(carried) << "the pets did not come to stand on the moved window";
    keepShot("carried");
    auto shot = Screenshot::grab(c);
    ASSERT_TRUE(shot);
    // The state line written after the screenshot: with the one before it, it brackets where every
    // pet was when the screen was read.
    auto later = waitForLine([&](const StateLine& s) { return s.t > carried->t; });
    ASSERT_TRUE(later);
    // A rider may have chosen to walk along the top meanwhile, or, rarely, to jump off.
    std::vector<PetSeen> stayed;
    for (const auto& was : riders) {
        const auto* p = carried->pet(was.name);
        ASSERT_TRUE(p);
        if (p->support != "platform" || p->windowID != frameID)
            continue;
        stayed.push_back(*p);
        EXPECT_EQ(p->y, was.y - dy) << was.name << " did not ride up with the window";
        EXPECT_GE(p->x, after.x - 20) << was.name << " did not ride along";
        EXPECT_LE(p->x, after.x + after.width + 20) << was.name << " did not ride along";
        EXPECT_GT(petPixels(*shot, p->x, p->y), 300) << was.name << " is not to be seen on the moved window";
        // Where it stood is empty now, unless a pet on a neighbouring window has walked up to it.
        auto near = [&](const StateLine& s) {
            return std::any_of(s.pets.begin(), s.pets.end(), [&](const PetSeen& o) {
                return o.name != was.name && std::abs(o.x - was.x) < 60 && std::abs(o.y - was.y) < 60;
            });
        };
        const bool neighbourThere = near(*carried) || near(*later);
        // A pet there shows well over a hundred of its pixels; a stray one or two are a drifting
        // particle (a heart, a "z"), not the pet.
        if (!neighbourThere) {
            EXPECT_LT(petPixels(*shot, was.x, was.y, 10), 20)
                << was.name << " is still to be seen where it was";
        }
    }
    ASSERT_FALSE(stayed.empty()) << "every rider left the window while it moved";

    // Closed: its pets fall to what is below them and stand there.
    owner->process.stop();
    open = frames();
    ASSERT_EQ(open.size(), 2u);
    auto dropped = waitForLine([&](const StateLine& s) { return s.windows == 2 && allStanding(s, open); });
    ASSERT_TRUE(dropped) << "the pets did not land after their window went";
    EXPECT_EQ(dropped->platforms, 2);
    keepShot("dropped");
    shot = Screenshot::grab(c);
    ASSERT_TRUE(shot);
    for (const auto& was : stayed) {
        const auto* p = dropped->pet(was.name);
        ASSERT_TRUE(p);
        // Below it is the floor, or the top of a neighbour for a rider that walked to the end.
        EXPECT_TRUE(p->support == "floor" || (p->support == "platform" && open.count(p->windowID)))
            << was.name << " on " << p->support;
        EXPECT_GT(petPixels(*shot, p->x, p->y), 300) << was.name << " is not to be seen where it landed";
    }
    // Nothing is left where the window was.
    EXPECT_EQ(shot->countUnlike(after.x, 0, after.x + after.width, after.y + after.height, ground), 0);
}

} // namespace
