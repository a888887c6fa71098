// A pet lying on a window while another window is raised over it, under a window manager that
// composites (xfwm4): the raised window shows whole, with no picture of the pet left on it.
#include "OverlayDesktop.h"
#include "ProgramDesktop.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>

using namespace px::test;

namespace {

constexpr std::uint32_t green = 0x40a040; // the window raised over the pet

bool stackedAbove(xcb_connection_t* c, xcb_window_t upper, xcb_window_t lower) {
    auto order = stackingOrder(c);
    auto u = std::ranges::find(order, upper), l = std::ranges::find(order, lower);
    return u != order.end() && l != order.end() && u > l;
}

TEST(PetBehindAWindow, AWindowRaisedOverALyingPetUnderXfwm4sCompositorShowsNoPictureOfIt) {
    if (!installed("xfwm4") || !installed("dbus-run-session"))
        GTEST_SKIP() << "no xfwm4 here";
    pxtest::OverlayDesktop display;
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    ChildProcess wm;
    ASSERT_TRUE(startWindowManager(wm, display.name(), 20, "xfwm4-compositing")) << "xfwm4 did not start";
    xcb_connection_t* c = xcb_connect(display.name().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    const char* cm = "_NET_WM_CM_S0";
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(cm), cm), nullptr);
    ASSERT_TRUE(atom);
    const xcb_atom_t cmAtom = atom->atom;
    std::free(atom);
    ASSERT_TRUE(eventually([&] {
        auto* r = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, cmAtom), nullptr);
        bool owned = r && r->owner != XCB_NONE;
        std::free(r);
        return owned;
    })) << "xfwm4 does not composite";

    // The window the pet lies on, and a pet on its top: at one in the night, without climbing, she
    // dozes where she was put.
    auto below = openOtherWindow(display.name(), {"--geometry", "500x350+300+300", "--color", "d0d0d0"});
    ASSERT_NE(below.id, 0u);
    ASSERT_TRUE(eventually([&] { return topLevelOf(c, below.id) != below.id; }));
    const xcb_window_t belowFrame = topLevelOf(c, below.id);
    TempDir home{"px-pet-behind"};
    writeHousehold(home.path);
    keepCatsDozing(home.path);
    // The script puts her on the window's top in a loaf for 45 seconds of the program's time, so
    // that she is still lying there through the raises however slowly a loaded machine runs them.
    ChildProcess app = startProgram(display.name(), home.path, {"PX_HOUR=1", "PX_TEST_AT=3:topwindow"});
    // The pet the script put there (others may doze on the window too, and wake).
    std::string name;
    ASSERT_TRUE(eventually(
        [&] {
            const std::string log = debugLogText(home.path);
            const std::string mark = "test: ", put = " put on window";
            auto at = log.find(put);
            if (at == std::string::npos)
                return false;
            auto from = log.rfind(mark, at);
            name = log.substr(from + mark.size(), at - from - mark.size());
            return true;
        },
        40))
        << programOutput(home.path) << eventLines(home.path);
    auto onTheWindow = [&](const StateLine& s) {
        for (const auto& p : s.pets)
            if (p.support == "platform" && p.windowID == belowFrame && (name.empty() || p.name == name)) {
                name = p.name;
                return true;
            }
        return false;
    };
    auto latest = [&] {
        auto all = readStateLines(debugLogFile(home.path));
        return all.empty() ? StateLine{} : all.back();
    };
    ASSERT_TRUE(eventually([&] { return onTheWindow(latest()); }, 40)) << programOutput(home.path);

    // The other window, over the top of the first and the pet.
    auto over = openOtherWindow(display.name(), {"--geometry", "500x300+250+100", "--color", "40a040"});
    ASSERT_NE(over.id, 0u);
    ASSERT_TRUE(eventually([&] { return topLevelOf(c, over.id) != over.id; }));
    const xcb_window_t overFrame = topLevelOf(c, over.id);

    auto screenAtRest = [&] {
        std::optional<Screenshot> shot, last;
        eventually([&] {
            last = std::move(shot);
            shot = Screenshot::grab(c);
            return shot && last && shot->pixels == last->pixels;
        });
        return shot;
    };
    // Clicks raise the first window and the other in turn; each time the other is on top, the
    // pet's place in it shows its green only. (A compositor that keeps the pet's picture there
    // does so at about every second raise.)
    int raises = 0;
    for (int round = 0; round < 10; ++round) {
        display.xdotool("mousemove --sync 700 600 click 1");
        ASSERT_TRUE(eventually([&] { return stackedAbove(c, belowFrame, overFrame); })) << round;
        display.xdotool("mousemove --sync 280 150 click 1");
        ASSERT_TRUE(eventually([&] { return stackedAbove(c, overFrame, belowFrame); })) << round;
        // She is drawn among the windows now: her window directly above the one she lies on,
        // below the raised one. (Walking along its top, she may be in front for a moment.)
        xcb_window_t petWindow = XCB_NONE;
        const bool among = eventually(
            [&] {
                auto order = stackingOrder(c);
                auto at = std::ranges::find(order, belowFrame);
                petWindow = at != order.end() && at + 1 != order.end() ? *(at + 1) : XCB_NONE;
                auto r = petWindow != XCB_NONE ? rootRect(c, petWindow) : std::nullopt;
                return r && r->width == 96 && r->height == 132 &&
                       windowProperty(c, petWindow, XCB_ATOM_WM_CLASS).starts_with("purrmanorix") &&
                       stackedAbove(c, overFrame, petWindow);
            },
            5);
        if (!among) {
            if (!onTheWindow(latest()))
                break; // she got up
            continue;
        }
        auto r = rootRect(c, petWindow);
        ASSERT_TRUE(r);
        // (inside the green window's client area, which ends 4 pixels left of x 760) A loaded
        // compositor may repaint late; the picture it kept stayed there for good.
        int unlike = -1;
        std::string seen;
        const bool clean = eventually(
            [&] {
                auto shot = screenAtRest();
                unlike =
                    shot ? shot->countUnlike(r->x, r->y, std::min(r->x + 96, 750), r->y + 132, green) : -1;
                if (shot && unlike != 0) {
                    // what covers the place instead, for the failure's message
                    char centre[16];
                    std::snprintf(centre, sizeof centre, "%06x",
                                  shot->pixels[std::size_t(r->y + 66) * shot->width + r->x + 48] & 0xffffff);
                    auto order = stackingOrder(c);
                    auto at = [&](xcb_window_t w) { return std::ranges::find(order, w) - order.begin(); };
                    seen = std::string(" (the colour at its middle ") + centre + "; stacked from the bottom: first window " +
                           std::to_string(at(belowFrame)) + ", pet " + std::to_string(at(petWindow)) +
                           ", raised window " + std::to_string(at(overFrame)) + " of " +
                           std::to_string(order.size()) + ")";
                }
                return unlike == 0;
            },
            10);
        EXPECT_TRUE(clean) << unlike << " pixels of the pet's picture on the raised window, round " << round
                           << seen;
        ++raises;
    }
    EXPECT_GE(raises, 3) << "the pet got up before the window was raised over her a few times";
    app.stop();
    xcb_disconnect(c);
}

} // namespace
