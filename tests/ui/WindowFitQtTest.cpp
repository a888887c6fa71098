// Where a window of ours opens on screens of every size: never taller or wider than the work area,
// and never with its title bar out of reach.
#include "platform/qt/WindowFit.h"

#include <gtest/gtest.h>

namespace px::test {
namespace {

TEST(WindowFit, WindowsOpenInsideTheWorkAreaWithTheirTitleBarInReach) {
    const QMargins frame(4, 28, 4, 4);
    struct Case {
        const char* name;
        QRect work;
        QSize wanted;
        QSize size;    // the client size it gets
        QPoint client; // where its client area goes
    };
    for (const Case& c : {
             // room enough: its own size, centred
             Case{"large screen", QRect(0, 24, 1920, 1056), QSize(760, 580), QSize(760, 580),
                  QPoint((1920 - 768) / 2 + 4, 24 + (1056 - 612) / 2 + 28)},
             // 192 dpi on 1600 x 900: 800 x 450 with a panel of 24 at the top
             Case{"half the pixels", QRect(0, 24, 800, 426), QSize(760, 580), QSize(760, 426 - 32),
                  QPoint((800 - 768) / 2 + 4, 24 + 28)},
             // narrower than the window: as wide as the work area, flush with its left edge
             Case{"narrow", QRect(100, 0, 600, 900), QSize(760, 580), QSize(600 - 8, 580),
                  QPoint(100 + 4, (900 - 612) / 2 + 28)},
         }) {
        const QSize size = WindowFit::fitted(c.wanted, c.work, frame);
        EXPECT_EQ(size, c.size) << c.name;
        const QRect at = WindowFit::placed(size, c.work, frame);
        EXPECT_EQ(at.topLeft(), c.client) << c.name;
        const QRect outer = at.marginsAdded(frame);
        EXPECT_TRUE(c.work.contains(outer)) << c.name;
    }
    // A window that keeps its size on a lower screen: its frame's top inside, its bottom below.
    const QRect low(0, 24, 800, 426);
    const QRect at = WindowFit::placed(QSize(860, 560), low, frame);
    EXPECT_EQ(at.top() - frame.top(), 24);
    EXPECT_EQ(at.left() - frame.left(), 0);
}

} // namespace
} // namespace px::test
