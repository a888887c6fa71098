// The polaroid and the toast's face, drawn with Qt.
#include "app/menu/ui/PhotoArt.h"

#include "QtApp.h"
#include "tests/common/TestShots.h"

#include <gtest/gtest.h>

namespace px::test {
namespace {

std::tm moment() {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 16;
    t.tm_hour = 23;
    t.tm_min = 5;
    return t;
}

bool inked(const QImage& img, const QRect& box, QColor paper) {
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (img.pixelColor(x, y) != paper)
                return true;
    return false;
}

TEST(PhotoArt, ThePolaroidFramesThePictureAndWritesBelowIt) {
    qtApp();
    QImage picture(600, 248, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(40, 90, 160));
    const QImage card = PhotoArt::polaroid(picture, "Nelo schläft auf deinem Firefox-Fenster", moment());
    ASSERT_EQ(card.size(), QSize(656, 380));
    if (auto dir = testShotsFolder("photo"))
        card.save(QString::fromStdString((*dir / "polaroid.png").string()));

    const QColor paper = card.pixelColor(5, 5);
    EXPECT_EQ(paper, QColor(254, 252, 249));
    // The picture 28 in from the left and the top, unscaled.
    EXPECT_EQ(card.pixelColor(28 + 300, 28 + 120), QColor(40, 90, 160));
    EXPECT_EQ(card.pixelColor(26, 100), paper);
    // The caption in the strip 44...88 above the bottom, centred; the date and the product name on
    // the last line, left and right; the margins stay bare.
    EXPECT_TRUE(inked(card, QRect(200, 380 - 88, 256, 44), paper));
    EXPECT_TRUE(inked(card, QRect(28, 380 - 32, 120, 18), paper));
    EXPECT_TRUE(inked(card, QRect(656 - 28 - 60, 380 - 32, 60, 18), paper));
    EXPECT_FALSE(inked(card, QRect(0, 380 - 100, 27, 100), paper));
    EXPECT_FALSE(inked(card, QRect(656 - 27, 380 - 100, 27, 100), paper));

    // A caption wider than the card is cut short inside the margins.
    const QImage longer = PhotoArt::polaroid(picture, std::string(200, 'W'), moment());
    EXPECT_TRUE(inked(longer, QRect(40, 380 - 88, 40, 44), paper));
    EXPECT_FALSE(inked(longer, QRect(0, 380 - 88, 27, 44), paper));
    EXPECT_FALSE(inked(longer, QRect(656 - 27, 380 - 88, 27, 44), paper));
}

TEST(PhotoArt, TheToastShowsTheCardThreeHundredWide) {
    qtApp();
    QImage card(656, 380, QImage::Format_ARGB32_Premultiplied);
    card.fill(Qt::white);
    const QImage face = PhotoArt::toastFace(card);
    EXPECT_EQ(face.size(), QSize(330, 204));
    if (auto dir = testShotsFolder("photo"))
        face.save(QString::fromStdString((*dir / "toast.png").string()));
    EXPECT_EQ(face.pixelColor(165, 100), QColor(Qt::white));
    EXPECT_EQ(face.pixelColor(1, 1).alpha(), 0); // room around the tilted card
}

} // namespace
} // namespace px::test
