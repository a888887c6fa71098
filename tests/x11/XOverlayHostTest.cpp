#include "OverlayDesktop.h"

#include "platform/linux/XConnection.h"
#include "platform/linux/XOverlayHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace px;
using pxtest::Desktop;
using pxtest::OverlayDesktop;

namespace {

constexpr std::uint32_t red = 0xff0000, blue = 0x3060c0, green = 0x20c040, orange = 0xff8000;

// A 96 x 132 picture, transparent but for a red block in the bottom half: a stand-in pet.
PixelImage blank(int w, int h, std::uint32_t colour = 0) {
    return PixelImage{w, h, std::vector<std::uint32_t>(std::size_t(w) * h, colour)};
}

PixelImagePtr figure(std::uint32_t colour = 0xffff0000) {
    auto img = blank(96, 132);
    for (int y = 84; y < 132; ++y)
        for (int x = 24; x < 72; ++x)
            img.argb[y * 96 + x] = colour;
    return std::make_shared<PixelImage>(std::move(img));
}

OverlayMask figureMask() {
    OverlayMask m(96, 132);
    for (int y = 84; y < 132; ++y)
        for (int x = 24; x < 72; ++x)
            m.set(x, y);
    return m;
}

class XOverlayHostTest : public pxtest::OverlayHostTest {
  protected:
    // The overlay shows at world (200, 100): root (200, 800 - 100 - 132) = (200, 568), so the
    // red block covers root x 224..271, y 652..699.
    std::unique_ptr<OverlayWindow> showFigure() {
        auto w = host->create({200, 100, 96, 132}, 3);
        w->setImage(figure());
        w->setInputMask(figureMask());
        w->setIgnoresMouse(false);
        w->orderFront();
        return w;
    }
};

TEST_P(XOverlayHostTest, ShowsItsPictureAtItsWorldPositionAndMovesWithIt) {
    auto w = showFigure();
    ASSERT_TRUE(frames([&] { return pixel(248, 676) == red; }));
    EXPECT_EQ(pixel(224, 652), red);  // top-left of the block
    EXPECT_EQ(pixel(271, 699), red);  // bottom-right, the window's last row
    EXPECT_EQ(pixel(223, 660), blue); // transparent: the window below shows
    EXPECT_EQ(pixel(210, 580), blue); // far inside the overlay, still transparent
    EXPECT_NE(pixel(248, 700), red);  // under the overlay

    w->setFrame({230, 110, 96, 132}); // 30 right, 10 up
    ASSERT_TRUE(frames([&] { return pixel(254, 642) == red; }));
    EXPECT_EQ(pixel(253, 660), blue);
    EXPECT_NE(pixel(248, 690), red);
    // Where a compositor's shadow would fall, left of and above the window: nothing but the window
    // below; nor is anything left where the figure was.
    EXPECT_EQ(pixel(220, 600), blue);
    EXPECT_EQ(pixel(240, 550), blue);
    EXPECT_EQ(pixel(230, 697), blue);

    // Partly off the left edge of the screen: nothing pushes it back.
    w->setFrame({-40, 100, 96, 132});
    ASSERT_TRUE(frames([&] { return pixel(10, 676) == red; }));
    EXPECT_NE(pixel(32, 676), red); // right of the block: the desktop

    w->orderOut();
    ASSERT_TRUE(frames([&] { return pixel(10, 676) != red; }));
}

TEST_P(XOverlayHostTest, ClickOnTheFigureReachesTheOwnerAndBesideItTheWindowBelow) {
    auto w = showFigure();
    std::vector<OverlayMouseEvent> got;
    w->setMouseHandler([&](const OverlayMouseEvent& e) { got.push_back(e); });
    ASSERT_TRUE(frames([&] { return pixel(248, 676) == red; }));

    auto focus = [&] {
        auto* r = xcb_get_input_focus_reply(conn->raw(), xcb_get_input_focus(conn->raw()), nullptr);
        xcb_window_t f = r ? r->focus : 0;
        std::free(r);
        return f;
    };
    xcb_window_t focused = focus();
    display.xdotool("mousemove --sync 248 676 click 1");
    auto has = [&](OverlayMouseEvent::Kind k) {
        return std::any_of(got.begin(), got.end(), [&](auto& e) { return e.kind == k; });
    };
    ASSERT_TRUE(frames([&] { return has(OverlayMouseEvent::Kind::up); }));
    auto down =
        std::find_if(got.begin(), got.end(), [](auto& e) { return e.kind == OverlayMouseEvent::Kind::down; });
    ASSERT_NE(down, got.end());
    EXPECT_EQ(down->button, MouseButton::left);
    EXPECT_EQ(down->location, (Point{248.5, 123.5})); // world: 800 - 676 - 0.5
    EXPECT_TRUE(has(OverlayMouseEvent::Kind::entered));
    EXPECT_EQ(focus(), focused); // the click took no focus from the other application
    EXPECT_EQ(host->mouseLocation(), (Point{248.5, 123.5}));

    // A transparent pixel of the overlay: the click goes to the other application.
    got.clear();
    display.xdotool("mousemove --sync 210 580 click 1");
    auto line = below.process.line(3);
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(*line, "press 210 580 1");
    frames([] { return false; }, 0.2);
    EXPECT_FALSE(has(OverlayMouseEvent::Kind::down));

    // Ignoring the mouse lets even the figure's pixels through.
    w->setIgnoresMouse(true);
    frames([] { return true; });
    display.xdotool("mousemove --sync 250 680 click 3");
    line = below.process.line(3);
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(*line, "press 250 680 3");
    EXPECT_FALSE(has(OverlayMouseEvent::Kind::down));
}

TEST_P(XOverlayHostTest, OnlyMovingWithTheLeftButtonHeldIsADrag) {
    auto w = showFigure();
    std::vector<OverlayMouseEvent> got;
    w->setMouseHandler([&](const OverlayMouseEvent& e) { got.push_back(e); });
    ASSERT_TRUE(frames([&] { return pixel(248, 676) == red; }));
    auto count = [&](OverlayMouseEvent::Kind k) {
        return std::count_if(got.begin(), got.end(), [&](auto& e) { return e.kind == k; });
    };
    for (int button : {2, 3, 1}) {
        display.xdotool("mousemove --sync 240 670");
        frames([] { return false; }, 0.2);
        got.clear();
        auto b = std::to_string(button);
        display.xdotool("mousedown " + b + " mousemove --sync 250 680 mousemove --sync 255 684 mouseup " + b);
        frames([&] {
            return count(OverlayMouseEvent::Kind::moved) + count(OverlayMouseEvent::Kind::dragged) >= 2;
        });
        frames([] { return false; }, 0.2);
        if (button == 1) {
            EXPECT_GE(count(OverlayMouseEvent::Kind::dragged), 1);
            EXPECT_EQ(count(OverlayMouseEvent::Kind::moved), 0);
        } else {
            EXPECT_EQ(count(OverlayMouseEvent::Kind::dragged), 0) << "button " << button;
            EXPECT_GE(count(OverlayMouseEvent::Kind::moved), 1) << "button " << button;
        }
    }
}

// A held pointer: the drag is the overlay's wherever the pointer goes, other applications get no
// click meanwhile, and Escape ends it as a release.
TEST_P(XOverlayHostTest, AHeldPointerKeepsTheDragUntilEscape) {
    auto w = showFigure();
    std::vector<OverlayMouseEvent> got;
    w->setMouseHandler([&](const OverlayMouseEvent& e) {
        got.push_back(e);
        if (e.kind == OverlayMouseEvent::Kind::down)
            w->holdPointer();
        if (e.kind == OverlayMouseEvent::Kind::up && e.button == MouseButton::left)
            w->releasePointer();
    });
    ASSERT_TRUE(frames([&] { return pixel(248, 676) == red; }));
    display.xdotool("mousemove --sync 248 676");
    frames([] { return false; }, 0.2);
    display.xdotool("mousedown 1 mousemove --sync 420 520"); // over the window below
    ASSERT_TRUE(frames([&] { return w->holdsPointer() && !got.empty() && got.back().location.x > 400; }));
    // A second button pressed over the other window is still ours while the pointer is held.
    display.xdotool("click 2");
    display.xdotool("key Escape");
    ASSERT_TRUE(frames([&] { return !w->holdsPointer(); }));
    auto up = std::find_if(got.begin(), got.end(), [](auto& e) {
        return e.kind == OverlayMouseEvent::Kind::up && e.button == MouseButton::left;
    });
    ASSERT_NE(up, got.end());
    EXPECT_EQ(up->location, conn->pixelToWorld(420, 520));
    display.xdotool("mouseup 1");
    EXPECT_FALSE(below.process.line(0.5)) << "the window below saw a click during the hold";
}

TEST_P(XOverlayHostTest, OrderedBelowAnotherApplicationsWindowIsCoveredByIt) {
    auto w = showFigure();
    ASSERT_TRUE(frames([&] { return pixel(248, 676) == red; }));
    w->orderBelow(below.id);
    EXPECT_TRUE(frames([&] { return pixel(248, 676) == blue; }));
    w->orderAbove(below.id);
    EXPECT_TRUE(frames([&] { return pixel(248, 676) == red; }));
    EXPECT_EQ(w->level(), 0);
    w->orderBelow(below.id);
    EXPECT_TRUE(frames([&] { return pixel(248, 676) == blue; }));
    w->setLevel(3);
    EXPECT_TRUE(frames([&] { return pixel(248, 676) == red; }));
}

TEST_P(XOverlayHostTest, AWindowMappedLaterDoesNotStayAboveAnOverlayOnTop) {
    auto w = showFigure();
    auto low = host->create({200, 100, 96, 132}, 2); // a lower level under the same spot
    low->setImage(std::make_shared<PixelImage>(blank(96, 132, 0xffffff00)));
    low->orderFront();
    ASSERT_TRUE(frames([&] { return pixel(248, 676) == red && pixel(210, 580) == 0xffff00; }));

    auto later = display.openWindow(180, 540, 200, 200, "20c040");
    ASSERT_NE(later.id, 0u);
    // Both overlays come back over the new window, in their level order. (A compositor may paint
    // the new window a little later.)
    EXPECT_TRUE(frames(
        [&] { return pixel(248, 676) == red && pixel(210, 580) == 0xffff00 && pixel(360, 720) == green; }));

    // Raising an existing window does the same.
    display.xdotool("windowraise " + std::to_string(below.id));
    EXPECT_TRUE(frames([&] { return pixel(248, 676) == red && pixel(210, 580) == 0xffff00; }));
}

TEST_P(XOverlayHostTest, OurOwnWindowsKeepTheirLevelAmongTheOverlays) {
    auto pet = showFigure();
    ASSERT_TRUE(frames([&] { return pixel(248, 676) == red; }));
    // A menu of ours, override-redirect like Qt's pop-up menus, over the right half of the pet.
    auto* c = conn->raw();
    xcb_window_t menu = xcb_generate_id(c);
    std::uint32_t values[] = {orange, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, menu, conn->root(), 248, 600, 120, 150, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c, menu);
    host->keepOwnWindow(menu, 101);
    ASSERT_TRUE(frames([&] { return pixel(260, 676) == orange && pixel(230, 676) == red; }));

    // What raises the overlays again leaves the menu on top: the pet coming to the front, another
    // application's new window.
    pet->orderFront();
    auto later = display.openWindow(180, 540, 200, 200, "20c040");
    ASSERT_NE(later.id, 0u);
    // (the green window looked at left of the menu, out of reach of a shadow a compositor gives it)
    EXPECT_TRUE(frames(
        [&] { return pixel(230, 676) == red && pixel(360, 720) == orange && pixel(200, 720) == green; }));
    frames([] { return false; }, 0.3);
    EXPECT_EQ(pixel(260, 676), orange);

    // Forgotten, it is just another window: the pet comes over it.
    host->forgetOwnWindow(menu);
    pet->orderFront();
    EXPECT_TRUE(frames([&] { return pixel(260, 676) == red; }));
    xcb_destroy_window(c, menu);
}

TEST_P(XOverlayHostTest, OverlaysGoBelowAManagedWindowOfOursAtAHigherLevel) {
    auto pet = showFigure();
    ASSERT_TRUE(frames([&] { return pixel(248, 676) == red; }));
    // A panel of ours that the window manager (when there is one) takes into a frame.
    auto* c = conn->raw();
    xcb_window_t panel = xcb_generate_id(c);
    std::uint32_t values[] = {orange};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, panel, conn->root(), 248, 600, 120, 150, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, values);
    std::uint32_t hints[18] = {1 | 2 | 4 | 8, 248, 600, 120, 150}; // where and how large we say
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, panel, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32,
                        18, hints);
    host->keepOwnWindow(panel, 25);
    xcb_map_window(c, panel);
    EXPECT_TRUE(frames([&] { return pixel(260, 676) == orange && pixel(230, 676) == red; }));
    pet->orderFront();
    frames([] { return false; }, 0.3);
    EXPECT_EQ(pixel(260, 676), orange);
    EXPECT_EQ(pixel(230, 676), red);
    host->forgetOwnWindow(panel);
    xcb_destroy_window(c, panel);
}

TEST_P(XOverlayHostTest, AFrameWithoutChangesSendsNothing) {
    auto w = showFigure();
    ASSERT_TRUE(frames([&] { return pixel(248, 676) == red; }));
    frames([] { return false; }, 0.3); // let the window manager settle
    requestsSince();

    w->setFrame({200, 100, 96, 132});
    w->setFrame({200.3, 99.8, 96, 132}); // rounds to the same pixels
    w->setImage(figure());
    w->setInputMask(figureMask());
    w->setIgnoresMouse(false);
    w->setLevel(3);
    host->flush();
    EXPECT_EQ(requestsSince(), 0);

    w->setFrame({202, 100, 96, 132});
    host->flush();
    EXPECT_EQ(requestsSince(), 1); // one move

    auto img = std::make_shared<PixelImage>(*figure());
    img->argb[90 * 96 + 30] = 0xff00ff00;
    w->setImage(img);
    host->flush();
    EXPECT_GE(requestsSince(), 2); // the pixels and the repaint, at least
    host->flush();
    EXPECT_EQ(requestsSince(), 0);
}

TEST_P(XOverlayHostTest, APictureThatChangesInPlacesShowsTheChangesAndKeepsTheRest) {
    auto w = showFigure();
    ASSERT_TRUE(frames([&] { return pixel(248, 676) == red; }));
    // A green dot appears in the transparent part (a rising particle) and a patch of the figure
    // turns orange; only that part of the picture changes.
    auto img = std::make_shared<PixelImage>(*figure());
    auto paint = [](PixelImage& i, int x0, int y0, int size, std::uint32_t argb) {
        for (int y = y0; y < y0 + size; ++y)
            for (int x = x0; x < x0 + size; ++x)
                i.argb[y * 96 + x] = argb;
    };
    paint(*img, 40, 20, 4, 0xff20c040);
    paint(*img, 60, 100, 4, 0xffff8000);
    w->setImage(img);
    ASSERT_TRUE(frames([&] { return pixel(241, 589) == green; }));
    EXPECT_EQ(pixel(261, 669), orange);
    EXPECT_EQ(pixel(259, 669), red);  // beside the patch, in the changed rows
    EXPECT_EQ(pixel(248, 690), red);  // below it
    EXPECT_EQ(pixel(239, 589), blue); // beside the dot: still transparent
    EXPECT_EQ(pixel(224, 652), red);

    // The dot moves on: gone at its old place, shown at the new one.
    auto next = std::make_shared<PixelImage>(*img);
    paint(*next, 40, 20, 4, 0);
    paint(*next, 50, 10, 4, 0xff20c040);
    w->setImage(next);
    ASSERT_TRUE(frames([&] { return pixel(251, 579) == green; }));
    EXPECT_EQ(pixel(241, 589), blue);
    EXPECT_EQ(pixel(261, 669), orange);

    // Twice more within one frame, each time with the box the view knows changed: the overlay
    // takes both boxes, so the dot's first place is cleared too.
    auto third = std::make_shared<PixelImage>(*next);
    paint(*third, 50, 10, 4, 0);
    paint(*third, 60, 10, 4, 0xff20c040);
    auto fourth = std::make_shared<PixelImage>(*third);
    paint(*fourth, 60, 10, 4, 0);
    paint(*fourth, 70, 10, 4, 0xff20c040);
    w->updateImage(third, {50, 10, 14, 4});
    w->updateImage(fourth, {60, 10, 14, 4});
    ASSERT_TRUE(frames([&] { return pixel(271, 579) == green; }));
    EXPECT_EQ(pixel(251, 579), blue);
    EXPECT_EQ(pixel(261, 579), blue);
    EXPECT_EQ(pixel(261, 669), orange);
}

// A pet's window is made before the pet has a place and is placed before it first shows; later it
// hides, moves on and shows again elsewhere. Nowhere does it cast a shadow or leave one behind (a
// shadowing xcompmgr takes a window moved before its first map for an opaque one).
// Only the icewm_shadows desktop draws shadows, so only there can a shadow fail the test. On the
// others the same pixels catch what shows without a compositor's shadow: the overlay's box where
// its figure is transparent (an overlay not cut to its figure), and an old place of the overlay
// that nobody painted over (a trail).
TEST_P(XOverlayHostTest, AnOverlayPlacedBeforeItFirstShowsCastsNoShadowAndLeavesNoTrail) {
    auto w = host->create({0, 0, 96, 132}, 3);
    w->setImage(figure());
    host->flush();
    // Another overlay, made after this one, shows: a compositor has taken in the hidden one by then
    // (it reads the windows' events in order), as it has a pet's window long before the pet comes.
    auto later = host->create({600, 100, 96, 132}, 3);
    later->setImage(figure(0xffff8000));
    later->orderFront();
    ASSERT_TRUE(frames([&] { return pixel(648, 676) == orange; }));
    w->setFrame({200, 100, 96, 132});
    host->flush();
    w->orderFront();
    // Around the window at root x `left` (its top at root y 568), where a shadow would fall: the
    // blue window below, seen through the transparent part too.
    auto shadowless = [&](int left) {
        return pixel(left + 10, 580) == blue && pixel(left - 8, 640) == blue &&
               pixel(left + 40, 560) == blue && pixel(left + 104, 640) == blue &&
               pixel(left + 40, 708) == blue;
    };
    // The figure at its place means the compositor has painted the window and any shadow with it.
    ASSERT_TRUE(frames([&] { return pixel(248, 676) == red; }));
    EXPECT_TRUE(shadowless(200));

    for (int left : {230, 260}) {
        w->setFrame({double(left), 100, 96, 132});
        ASSERT_TRUE(frames([&] { return pixel(left + 47, 676) == red; })) << left;
        EXPECT_TRUE(shadowless(left)) << left;
        EXPECT_EQ(pixel(left - 30 - 8, 640), blue) << "a trail where the window was, " << left;
    }

    w->orderOut();
    ASSERT_TRUE(frames([&] { return pixel(307, 676) == blue; }));
    w->setFrame({320, 100, 96, 132});
    host->flush();
    w->orderFront();
    ASSERT_TRUE(frames([&] { return pixel(367, 676) == red; }));
    EXPECT_TRUE(shadowless(320));
    EXPECT_EQ(pixel(252, 640), blue) << "a trail where the window was before it hid";
}

// A compositor that draws shadows starts after the overlays were made (a session whose compositor
// comes late, or is switched on): the overlays get no shadow box from it and leave no trail.
TEST(XOverlayHostLateCompositor, OverlaysMadeBeforeAShadowingCompositorGetNoShadowAndLeaveNoTrail) {
    OverlayDesktop display;
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    if (!px::test::installed("icewm") || !px::test::installed("xcompmgr"))
        GTEST_SKIP() << "no icewm or xcompmgr here";
    ASSERT_TRUE(display.startWindowManager("icewm")) << "icewm did not start";
    auto opened = XConnection::open(display.name().c_str());
    ASSERT_TRUE(opened.has_value()) << opened.error().describe();
    std::shared_ptr<XConnection> conn = *opened;
    XOverlayHost host(conn);
    ASSERT_FALSE(host.compositing());
    auto below = display.openWindow(150, 500, 300, 250, "3060c0");
    ASSERT_NE(below.id, 0u);
    auto pixel = [&](int x, int y) { return pxtest::screenPixel(conn->raw(), conn->root(), x, y); };
    auto frames = [&](const std::function<bool()>& done) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            host.flush();
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
            conn->dispatch();
            if (done())
                return true;
        }
        return false;
    };

    auto w = host.create({200, 100, 96, 132}, 3);
    w->setImage(figure());
    w->orderFront();
    ASSERT_TRUE(frames([&] { return pixel(248, 676) == red; }));

    ASSERT_TRUE(display.startCompositor({"xcompmgr", "-c"})) << "xcompmgr did not start";
    ASSERT_TRUE(frames([&] { return host.compositing(); }));
    // Each move is painted by the compositor now: the figure at its new place means the shadow,
    // if the overlay had one, is painted too.
    for (double dx : {30.0, 60.0}) {
        w->setFrame({200 + dx, 110, 96, 132});
        const int left = 200 + int(dx);
        ASSERT_TRUE(frames([&] { return pixel(left + 54, 642) == red; })) << dx;
        EXPECT_EQ(pixel(left + 10, 580), blue) << "a shadow under the transparent part, " << dx;
        EXPECT_EQ(pixel(left - 10, 600), blue) << "a shadow left of the window, " << dx;
        EXPECT_EQ(pixel(left + 40, 550), blue) << "a shadow above the window, " << dx;
        EXPECT_EQ(pixel(left - 6, 660), blue) << "a trail where the figure was, " << dx;
    }
    w->orderOut();
    EXPECT_TRUE(frames([&] { return pixel(314, 642) == blue && pixel(250, 600) == blue; }))
        << "the figure or its shadow stays after the overlay went";
}

INSTANTIATE_TEST_SUITE_P(Desktops, XOverlayHostTest,
                         ::testing::Values(Desktop{"bare", nullptr, {}}, Desktop{"openbox", "openbox", {}},
                                           Desktop{"composited", "openbox", {"xcompmgr"}},
                                           Desktop{"icewm_shadows", "icewm", {"xcompmgr", "-c"}}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
