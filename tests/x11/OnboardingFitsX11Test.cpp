// The onboarding window on a small screen with twice the usual density (192 dpi on 1600 x 900, half
// of it in the program's units, smaller than the window's 860 x 560): it opens whole inside the work
// area, its title bar in reach, and its content scrolls to the "Weiter" button, which turns the page.
#include "OverlayDesktop.h"
#include "ProgramDesktop.h"
#include "kit/api/APIClient.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <xcb/xcb.h>

#include <fstream>

namespace {

using px::test::RootRect;
using px::test::Screenshot;

// The primary button's fill, the same in both appearances.
constexpr std::uint32_t onboardingButtonFill = 0xC94F3A;

// The primary button inside `window` on the screen: the rows that hold a long run of its fill.
std::optional<RootRect> onboardingPrimaryButton(const Screenshot& shot, const RootRect& window) {
    int top = -1, bottom = -1, left = window.x + window.width, right = window.x;
    for (int y = std::max(window.y, 0); y < std::min(window.y + window.height, shot.height); ++y) {
        int run = 0;
        for (int x = std::max(window.x, 0); x < std::min(window.x + window.width, shot.width); ++x) {
            run = (shot.pixels[std::size_t(y) * shot.width + x] & 0xffffff) == onboardingButtonFill ? run + 1
                                                                                                    : 0;
            if (run == 400) {
                top = top < 0 ? y : top;
                bottom = y;
                left = std::min(left, x - run + 1);
            }
            if (run >= 400)
                right = std::max(right, x);
        }
    }
    if (top < 0)
        return std::nullopt;
    return RootRect{left, top, right - left + 1, bottom - top + 1};
}

// Pixels that differ between two shots in a rectangle.
int changedPixels(const Screenshot& a, const Screenshot& b, const RootRect& r) {
    int n = 0;
    for (int y = std::max(r.y, 0); y < std::min(r.y + r.height, a.height); ++y)
        for (int x = std::max(r.x, 0); x < std::min(r.x + r.width, a.width); ++x)
            n += a.pixels[std::size_t(y) * a.width + x] != b.pixels[std::size_t(y) * b.width + x] ? 1 : 0;
    return n;
}

TEST(OnboardingFits, AtTwiceTheDensityOnASmallScreenTheWindowOpensWholeAndItsButtonTurnsThePage) {
    pxtest::OverlayDesktop display("1600x900x24");
    ASSERT_TRUE(display.ok());
    ASSERT_TRUE(display.startWindowManager());
    px::test::TempDir home{"px-onboarding-fits"};
    ASSERT_TRUE(px::test::setFontDensity(display.name(), home.path, 192));
    xcb_connection_t* c = xcb_connect(display.name().c_str(), nullptr);

    // Nobody signed in and nothing onboarded: the onboarding opens. No service answers.
    std::filesystem::create_directories(px::test::defaultsFile(home.path).parent_path());
    std::ofstream(px::test::defaultsFile(home.path))
        << nlohmann::json{{px::APIClient::baseKey, "http://127.0.0.1:1"}}.dump();
    auto app = px::test::startProgram(display.name(), home.path, {"PX_TEST_TOKEN="});

    // The onboarding window: ours, titled "Purrmanorix", wider than the screen's half.
    ASSERT_TRUE(
        px::test::eventually([&] { return px::test::wideTitled(c, "Purrmanorix", 800).has_value(); }, 60))
        << "no onboarding window\n"
        << px::test::programOutput(home.path);
    // Once the window manager has framed it and it has come to rest.
    const auto framed = px::test::framedWindow(c, "Purrmanorix", 800);
    ASSERT_TRUE(framed) << "no frame around the onboarding window";
    const RootRect& window = framed->window;
    // Painted: the picture is kept for looking at.
    EXPECT_TRUE(px::test::eventually(
        [&] {
            auto shot = Screenshot::grab(c);
            return shot &&
                   shot->countUnlike(window.x, window.y, window.x + window.width, window.y + window.height,
                                     0x000000) > window.width * window.height / 2;
        },
        10));
    display.keepScreenshot("onboarding-192dpi.png");

    // Whole: its frame, the title bar with it, inside the screen's work area.
    const auto area = px::test::workArea(c);
    ASSERT_TRUE(area);
    EXPECT_EQ(px::test::whereOutside(framed->frame, *area), "");
    // At the density asked for: the window as large as the work area leaves, not a small one.
    EXPECT_GT(window.height, 700);

    // Scrolled down with the wheel, the button shows whole inside the window.
    std::optional<RootRect> button;
    ASSERT_TRUE(px::test::eventually(
        [&] {
            display.xdotool("mousemove " + std::to_string(window.x + window.width - 100) + " " +
                            std::to_string(window.y + window.height / 2) + " click 5");
            auto shot = Screenshot::grab(c);
            if (!shot)
                return false;
            button = onboardingPrimaryButton(*shot, window);
            return button && button->height > 80 && button->y + button->height < window.y + window.height;
        },
        20))
        << "the primary button does not come into view";
    display.keepScreenshot("onboarding-192dpi-scrolled.png");
    EXPECT_GE(button->x, window.x);
    EXPECT_LE(button->x + button->width, window.x + window.width);

    // Clicked, it turns the page: the page above it changes (the stage to the left is left out, it
    // moves by itself).
    const RootRect page{button->x, std::max(window.y, button->y - 400), button->width,
                        button->y - 20 - std::max(window.y, button->y - 400)};
    const int midX = button->x + button->width / 2, midY = button->y + button->height / 2;
    display.xdotool("mousemove " + std::to_string(midX) + " " + std::to_string(midY));
    auto before = Screenshot::grab(c);
    ASSERT_TRUE(before);
    display.xdotool("click 1");
    EXPECT_TRUE(px::test::eventually(
        [&] {
            auto now = Screenshot::grab(c);
            return now && changedPixels(*before, *now, page) > 2000;
        },
        10))
        << "the page did not turn";
    display.keepScreenshot("onboarding-192dpi-turned.png");
    xcb_disconnect(c);
}

} // namespace
