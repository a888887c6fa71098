#include "OverlayDesktop.h"
#include "ProgramDesktop.h"

#include "platform/linux/XConnection.h"
#include "platform/linux/XScreenGrab.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace px::test {
namespace {

// The screen read back as the user sees it: the colours of a window of another program and of
// the root around it, at their places; what lies off the screen clear; a window's frame found
// by its id.
TEST(ScreenGrabOnX11, ReadsTheScreenAtWorldPlacesAndFindsWindows) {
    pxtest::OverlayDesktop display;
    ASSERT_TRUE(display.ok());
    auto opened = XConnection::open(display.name().c_str());
    ASSERT_TRUE(opened.has_value()) << opened.error().describe();
    auto conn = *opened;
    paintRoot(conn->raw(), 0x204030);
    ChildProcess window({std::string(PX_BIN_DIR) + "/px_click_window", "100", "50", "40", "30", "ff8800"},
                        display.name());
    auto line = window.line(10);
    ASSERT_TRUE(line && line->starts_with("window ")) << line.value_or("nothing");
    const auto id = std::uint64_t(std::strtoull(line->c_str() + 7, nullptr, 10));

    XScreenGrab grab(conn);
    const Rect frame = conn->toWorld(100, 50, 40, 30);
    ASSERT_TRUE(eventually([&] { return grab.windowFrame(id) == frame; })) << "the window's frame";

    // the window and 10 pixels of the root on every side
    const Rect around{frame.x - 10, frame.y - 10, frame.width + 20, frame.height + 20};
    PixelImagePtr image;
    ASSERT_TRUE(eventually([&] {
        image = grab.grab(around);
        return image && image->pixel(30, 25) == 0xffff8800u;
    })) << "the window's colour never showed";
    ASSERT_EQ(image->width, 60);
    ASSERT_EQ(image->height, 50);
    EXPECT_EQ(image->pixel(10, 10), 0xffff8800u);
    EXPECT_EQ(image->pixel(49, 39), 0xffff8800u);
    EXPECT_EQ(image->pixel(9, 10), 0xff204030u);
    EXPECT_EQ(image->pixel(10, 40), 0xff204030u);

    // half of it off the screen's left edge
    auto edge = grab.grab({-20, frame.y, 40, 10});
    ASSERT_TRUE(edge);
    EXPECT_EQ(edge->pixel(5, 5), 0u);
    EXPECT_EQ(edge->pixel(25, 5), 0xff204030u);

    EXPECT_FALSE(grab.windowFrame(0));
    EXPECT_FALSE(grab.windowFrame(0x7fffffff));
    EXPECT_FALSE(grab.grab({0, 0, 0, 10}));
}

} // namespace
} // namespace px::test
