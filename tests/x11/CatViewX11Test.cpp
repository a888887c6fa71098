#include "OverlayDesktop.h"

#include "app/world/CatView.h"
#include "app/world/CatWindow.h"
#include "app/world/ui/QtTextRenderer.h"
#include "platform/linux/XConnection.h"
#include "platform/linux/XOverlayHost.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace px;
using pxtest::Desktop;
using pxtest::OverlayDesktop;

namespace {

constexpr std::uint32_t blue = 0x3060c0, fur = 0xe68c28;

// A sitting blob of fur, 12 sprite pixels wide, rows 14..31, with a dark outline.
SpriteFramePtr sittingBlob() {
    PixelCanvas c(32, 32);
    for (int y = 14; y < 32; ++y)
        for (int x = 10; x < 22; ++x)
            c.set(x, y, RGBA{230, 140, 40, 255});
    c.addOutline(RGBA{40, 28, 40, 255});
    return SpriteFrame::make(std::move(c), 0.25);
}

struct Owner final : MouseOwner {
    std::vector<Point> downs;
    void mouseDown(Point at) override { downs.push_back(at); }
    void mouseDragged(Point) override {}
    void mouseUp(Point) override {}
    Menu contextMenu() override { return {}; }
};

QGuiApplication& qtApp() {
    static int argc = 1;
    static char name[] = "px_x11_tests";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0); // text only; the overlays are our own X windows
    static QGuiApplication app(argc, argv);
    return app;
}

class CatViewX11Test : public pxtest::OverlayHostTest {
  protected:
    void SetUp() override {
        qtApp();
        OverlayHostTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        window = std::make_unique<CatWindow>(*host, 3);
        view = std::make_unique<CatView>(window->overlay(), &text);
        view->cat = owner;
        // World (200, 100): the window's top-left is root (200, 568); sprite pixel (x, y) is the
        // 3 x 3 block from root (200 + 3x, 604 + 3y).
        (*window)->setFrame({200, 100, 96, 132});
        (*window)->orderFront();
    }
    void TearDown() override {
        view.reset();
        window.reset();
        host.reset();
    }

    static int rootX(int spriteX) { return 200 + 3 * spriteX + 1; }
    static int rootY(int spriteY) { return 604 + 3 * spriteY + 1; }

    QtTextRenderer text;
    std::unique_ptr<CatWindow> window;
    std::unique_ptr<CatView> view;
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
};

TEST_P(CatViewX11Test, ShowsThePetAtItsWorldPositionAndSendsNothingForTheSameFrame) {
    auto frame = sittingBlob();
    view->show(frame, true, {});
    ASSERT_TRUE(frames([&] { return pixel(rootX(15), rootY(20)) == fur; }));
    EXPECT_EQ(pixel(rootX(10), rootY(14)), fur);     // the blob's top-left pixel
    EXPECT_EQ(pixel(rootX(21), rootY(31)), fur);     // its bottom-right, the window's last rows
    EXPECT_EQ(pixel(rootX(9), rootY(20)), 0x281c28); // the outline
    EXPECT_EQ(pixel(rootX(5), rootY(20)), blue);     // transparent: the window below shows
    EXPECT_EQ(pixel(rootX(15), rootY(5)), blue);

    frames([] { return false; }, 0.3);
    requestsSince();
    for (int i = 0; i < 3; ++i) {
        view->show(frame, true, {});
        (*window)->setFrame({200.2, 100, 96, 132});
        host->flush();
    }
    EXPECT_EQ(requestsSince(), 0);

    // The name tag: a dark rounded tag with white text two points above the blob.
    view->setName("Mia");
    host->flush();
    EXPECT_GT(requestsSince(), 0);
    auto tag = view->tagLayout();
    ASSERT_TRUE(tag);
    int tagRow = 568 + 132 - int(tag->tag.midY());
    ASSERT_TRUE(frames([&] { return pixel(200 + 48 - int(tag->tag.width / 2) + 3, tagRow) != blue; }));
    bool whiteText = false;
    for (int x = 200 + int(tag->tag.minX()); x < 200 + int(tag->tag.maxX()); ++x)
        whiteText = whiteText || (pixel(x, tagRow) & 0xff) > 0xc0;
    EXPECT_TRUE(whiteText);

    // PX_TEST_SHOTS=<folder> keeps a screenshot to look at, with a heart rising over the pet.
    if (const char* dir = std::getenv("PX_TEST_SHOTS")) {
        Particle heart(Glyph::heart, 16, 36, 0, 0, 2);
        view->show(frame, true, {heart});
        frames([] { return false; }, 0.3);
        std::string file = std::string(dir) + "/catview-" + GetParam().name + ".png";
        std::system(
            ("import -display " + display.name() + " -window root -crop 400x300+100+480 " + file).c_str());
    }
}

TEST_P(CatViewX11Test, ClickOnTheFigureReachesThePetAndBesideItTheWindowBelow) {
    view->show(sittingBlob(), true, {});
    (*window)->setIgnoresMouse(false);
    ASSERT_TRUE(frames([&] { return pixel(rootX(15), rootY(20)) == fur; }));

    display.xdotool("mousemove --sync " + std::to_string(rootX(15)) + " " + std::to_string(rootY(20)) +
                    " click 1");
    ASSERT_TRUE(frames([&] { return !owner->downs.empty(); }));
    EXPECT_EQ(owner->downs[0], conn->pixelToWorld(rootX(15), rootY(20)));

    // Well away from the figure: the other application gets the click.
    display.xdotool("mousemove --sync " + std::to_string(rootX(3)) + " " + std::to_string(rootY(20)) +
                    " click 1");
    auto line = below.process.line(3);
    ASSERT_TRUE(line);
    EXPECT_EQ(*line, "press " + std::to_string(rootX(3)) + " " + std::to_string(rootY(20)) + " 1");

    if (host->compositing()) {
        // One sprite pixel beside the outline is still the pet's, though nothing is drawn there.
        owner->downs.clear();
        display.xdotool("mousemove --sync " + std::to_string(rootX(8)) + " " + std::to_string(rootY(20)) +
                        " click 1");
        EXPECT_TRUE(frames([&] { return !owner->downs.empty(); }));
        EXPECT_EQ(pixel(rootX(8), rootY(20)), blue);
    }
}

TEST_P(CatViewX11Test, ANewPetScaleResizesWindowAndPicture) {
    view->show(sittingBlob(), true, {});
    ASSERT_TRUE(frames([&] { return pixel(rootX(15), rootY(20)) == fur; }));
    // Scale 2: a 64 x 88 window whose top-left is root (200, 612); sprite pixel (x, y) is the 2 x 2
    // block from root (200 + 2x, 636 + 2y).
    window->setScale(2);
    view->setPixelScale(2);
    ASSERT_TRUE(frames([&] { return pixel(200 + 2 * 21 + 1, 636 + 2 * 31 + 1) == fur; }));
    EXPECT_EQ(pixel(200 + 2 * 10, 636 + 2 * 14), fur);
    EXPECT_EQ(pixel(200 + 2 * 22 + 1, 636 + 2 * 20), 0x281c28); // the outline
    EXPECT_EQ(pixel(200 + 2 * 24, 636 + 2 * 20), blue);
    EXPECT_EQ(pixel(rootX(20), rootY(28)), blue); // where the larger pet was
}

INSTANTIATE_TEST_SUITE_P(Desktops, CatViewX11Test,
                         ::testing::Values(Desktop{"bare", nullptr, {}}, Desktop{"openbox", "openbox", {}},
                                           Desktop{"composited", "openbox", {"xcompmgr"}}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
