// Our Qt context menus on the X server of the overlays: a menu stays above the pets.
#include "OverlayDesktop.h"

#include "platform/linux/XConnection.h"
#include "platform/linux/XOverlayHost.h"
#include "platform/qt/QtContextMenus.h"

#include <QApplication>
#include <QMenu>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace px;
using pxtest::OverlayDesktop;

TEST(ContextMenuOnX11, AMenuOfOursStaysAboveThePetsWhateverRaisesThem) {
    // Qt binds to one display for the life of the process.
    if (QCoreApplication::instance())
        GTEST_SKIP() << "needs a process of its own";
    OverlayDesktop display;
    ASSERT_TRUE(display.ok());
    ASSERT_TRUE(display.startWindowManager());
    ::setenv("DISPLAY", display.name().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    static int argc = 1;
    static char name[] = "px_x11_tests";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);

    auto opened = XConnection::open(display.name().c_str());
    ASSERT_TRUE(opened.has_value());
    auto conn = *opened;
    XOverlayHost host(conn);
    QtContextMenus menus;
    menus.stackWith(host, 101);

    // A red pet at root (200, 568), 96 x 132.
    auto pet = host.create({200, 100, 96, 132}, 3);
    pet->setImage(std::make_shared<PixelImage>(
        PixelImage{96, 132, std::vector<std::uint32_t>(std::size_t(96) * 132, 0xffff0000)}));
    pet->orderFront();
    auto frames = [&](const std::function<bool()>& done, double seconds = 3) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            QApplication::processEvents();
            host.flush();
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
            conn->dispatch();
            if (done())
                return true;
        }
        return false;
    };
    auto pixel = [&](int x, int y) { return pxtest::screenPixel(conn->raw(), conn->root(), x, y); };
    ASSERT_TRUE(frames([&] { return pixel(250, 650) == 0xff0000; }));

    // The menu opens over the pet: its top-left corner at root (230, 620).
    MenuItem item;
    item.title = "Streicheln";
    menus.popUp({item, item, item}, {230, 800 - 620});
    ASSERT_TRUE(frames([&] { return pixel(250, 650) != 0xff0000; }));

    // The pet comes to the front, another application opens a window: the overlays are raised
    // again, below the menu.
    pet->orderFront();
    auto later = display.openWindow(100, 500, 400, 250, "20c040");
    ASSERT_NE(later.id, 0u);
    EXPECT_TRUE(frames([&] { return pixel(210, 600) == 0xff0000; })); // the pet over the new window
    frames([] { return false; }, 0.3);
    EXPECT_NE(pixel(250, 650), 0xff0000u);
    EXPECT_NE(pixel(250, 650), 0x20c040u);
}
