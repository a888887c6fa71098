/*
 * Renders one black icon mask through QtStatusItem in a chosen ink colour and counts the resulting
 * pixels. Exact counts and colours show that the art is enlarged by whole factors, without
 * blending, and that the ink's opacity carries over.
 */
#include "app/menu/StatusIcon.h"
#include "platform/qt/QtStatusItem.h"

#include <gtest/gtest.h>

using namespace px;

TEST(QtStatusItem, IconIsTheFaceInWholePixelsCentredInEverySize) {
    const auto mask = StatusIcon::canvas(RGBA(0, 0, 0, 255));
    struct Case {
        int size;
        int factor;
    };
    for (auto c : {Case{16, 1}, Case{22, 1}, Case{24, 1}, Case{32, 2}, Case{48, 3}, Case{64, 4}}) {
        SCOPED_TRACE(c.size);
        QImage img = QtStatusItem::render(mask, QColor(200, 30, 40), c.size);
        // Asserted rather than expected, since the loops below read pixels up to c.size and must
        // not run past a smaller image.
        ASSERT_EQ(img.width(), c.size);
        ASSERT_EQ(img.height(), c.size);
        int ink = 0, other = 0;
        for (int y = 0; y < c.size; ++y)
            for (int x = 0; x < c.size; ++x) {
                QRgb p = img.pixel(x, y);
                if (p == qRgba(200, 30, 40, 255))
                    ++ink;
                else if (qAlpha(p) != 0)
                    ++other;
            }
        // Each art pixel becomes a square of factor × factor, so size 32 with factor 2 gives 112 ×
        // 4 = 448 inked pixels.
        EXPECT_EQ(ink, 112 * c.factor * c.factor);
        EXPECT_EQ(other, 0) << "no smoothed edge";
        // The left ear's tip sits one art pixel in from the face's left edge, centred.
        const int x0 = (c.size - 14 * c.factor) / 2, y0 = (c.size - 12 * c.factor) / 2;
        // At size 22, x0 is 4 and y0 is 5: (5, 5) is inked and (4, 5) is clear.
        EXPECT_EQ(img.pixel(x0 + c.factor, y0), qRgba(200, 30, 40, 255));
        EXPECT_EQ(qAlpha(img.pixel(x0, y0)), 0);
    }
}

TEST(QtStatusItem, GreyedInkKeepsTheShapeAtLowerOpacityAndNoArtIsEmpty) {
    const auto mask = StatusIcon::canvas(RGBA(0, 0, 0, 255));
    QColor dim(20, 20, 20);
    dim.setAlphaF(0.4f);
    QImage img = QtStatusItem::render(mask, dim, 22).convertToFormat(QImage::Format_ARGB32);
    int shown = 0;
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 22; ++x)
            if (qAlpha(img.pixel(x, y)) != 0) {
                ++shown;
                // 0.4 × 255 = 102.
                EXPECT_EQ(qAlpha(img.pixel(x, y)), 102);
            }
    EXPECT_EQ(shown, 112);

    // A canvas without art still gives an image of the requested size.
    QImage empty = QtStatusItem::render(PixelCanvas(), QColor(0, 0, 0), 22);
    EXPECT_EQ(empty.size(), QSize(22, 22));
}
