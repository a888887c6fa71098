#include "kit/props/ToyArt.h"
#include "kit/props/GiftArt.h"
#include "kit/props/PropArt.h"
#include "tests/common/ArtSheet.h"
#include "tests/common/TestShots.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace px;

namespace {

RGBA hex(const char* text) {
    return RGBA::fromHex(text);
}

TEST(ToyArt, BoxAndItsFrontPart) {
    const PixelCanvas box = ToyArt::boxCanvas();
    ASSERT_EQ(box.width(), 34);
    ASSERT_EQ(box.height(), 22);
    EXPECT_EQ(box.at(0, 9), hex("#A8733D"));
    EXPECT_EQ(box.at(33, 9), hex("#A8733D"));
    EXPECT_EQ(box.at(1, 9), hex("#E0AE72"));
    EXPECT_EQ(box.at(0, 21).a, 0);
    EXPECT_EQ(box.at(1, 21), ToyArt::outline());
    EXPECT_EQ(box.at(16, 15), hex("#E9DDB4")); // the tape
    EXPECT_EQ(box.at(7, 15), hex("#7A4E26"));  // the glass mark

    // The front hides nothing above the rim and is the whole box below it.
    const PixelCanvas front = ToyArt::boxFrontCanvas();
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 34; ++x) {
            if (y < 9)
                ASSERT_EQ(front.at(x, y).a, 0) << x << "," << y;
            else
                ASSERT_EQ(front.at(x, y), box.at(x, y)) << x << "," << y;
        }
    ASSERT_EQ(ToyArt::box().size(), 2u);
    EXPECT_DOUBLE_EQ(ToyArt::box()[1]->duration(), 1.0);
}

TEST(ToyArt, YarnTurnsByTwoColumnsAFrame) {
    const RGBA main = hex("#E2577A"), dark = hex("#B23A5C"), light = hex("#F49AB0");
    EXPECT_EQ(ToyArt::yarnCanvas(0).at(3, 5), main);
    EXPECT_EQ(ToyArt::yarnCanvas(1).at(3, 5), dark);
    EXPECT_EQ(ToyArt::yarnCanvas(0).at(5, 3), light);
    for (int k = 0; k < 4; ++k) {
        const PixelCanvas y = ToyArt::yarnCanvas(k);
        EXPECT_EQ(y.width(), 15);
        EXPECT_EQ(y.height(), 12);
        for (int row = 0; row <= 10; ++row) {
            const RGBA c = y.at(7, row);
            EXPECT_TRUE(c == main || c == dark || c == light) << k << " row " << row;
        }
        EXPECT_EQ(y.at(14, 10), dark); // the loose thread
    }
    // Frame k+2 repeats frame k shifted by four stripe steps: all four differ from each other.
    EXPECT_FALSE(ToyArt::yarnCanvas(0) == ToyArt::yarnCanvas(1));
    ASSERT_EQ(ToyArt::yarn().size(), 4u);
    EXPECT_DOUBLE_EQ(ToyArt::yarn()[0]->duration(), 0.1);
}

TEST(ToyArt, CupUprightAndTippedWithItsPuddle) {
    const PixelCanvas up = ToyArt::cupCanvas(), tipped = ToyArt::cupTippedCanvas();
    EXPECT_EQ(up.width(), 12);
    EXPECT_EQ(up.height(), 11);
    EXPECT_EQ(up.at(9, 5), hex("#F5F1EA"));
    EXPECT_EQ(up.at(3, 1), hex("#5A3825"));
    EXPECT_EQ(tipped.width(), 19);
    EXPECT_EQ(tipped.height(), 12);
    EXPECT_EQ(tipped.at(0, 11), hex("#6B4329"));
    EXPECT_EQ(tipped.at(2, 10), hex("#6B4329"));
    // The coffee of the rim now runs down the left side of the turned cup.
    EXPECT_EQ(tipped.at(4 + 1, 12 - 1 - 3), hex("#5A3825"));
    EXPECT_EQ(ToyArt::cup().size(), 2u);
}

TEST(GiftArt, SizesColoursAndSilhouettes) {
    struct Case {
        GiftKind kind;
        int width, height;
    };
    for (const Case& c :
         {Case{GiftKind::leaf, 10, 10}, Case{GiftKind::toyMouse, 12, 7}, Case{GiftKind::feather, 11, 11},
          Case{GiftKind::daisy, 9, 11}, Case{GiftKind::sock, 11, 10}}) {
        const PixelCanvas p = GiftArt::paint(c.kind, false, 4);
        EXPECT_EQ(p.width(), c.width) << giftKind::toString(c.kind);
        EXPECT_EQ(p.height(), c.height) << giftKind::toString(c.kind);
    }
    EXPECT_EQ(GiftArt::paint(GiftKind::daisy, false, 4).at(4, 3), hex("#F2C230"));
    // Autumn turns the leaf orange; spring keeps it green.
    EXPECT_EQ(GiftArt::paint(GiftKind::leaf, false, 11).at(7, 1), hex("#D9822B"));
    EXPECT_EQ(GiftArt::paint(GiftKind::leaf, false, 4).at(7, 1), hex("#6FAE4A"));
    EXPECT_EQ(GiftArt::paint(GiftKind::leaf, false, 8).at(7, 1), hex("#6FAE4A"));
    // Unknown letters are transparent; letters are case-sensitive.
    EXPECT_FALSE(GiftArt::color('x', GiftKind::leaf, 1));
    EXPECT_FALSE(GiftArt::color('.', GiftKind::marble, 1));

    // The silhouette: same size, flat and translucent, no outline.
    const PixelCanvas sock = GiftArt::paint(GiftKind::sock, false, 1);
    const PixelCanvas shadow = GiftArt::paint(GiftKind::sock, true, 1);
    ASSERT_EQ(shadow.width(), sock.width());
    ASSERT_EQ(shadow.height(), sock.height());
    int painted = 0;
    for (const RGBA& p : shadow.pixels()) {
        if (p.a == 0)
            continue;
        ++painted;
        EXPECT_EQ(p, (RGBA{150, 140, 130, 90}));
    }
    EXPECT_EQ(painted, 53); // the sock's 53 letters, and not one outline pixel
    EXPECT_EQ(sock.at(0, 1), (RGBA{40, 28, 40, 255}));

    // Each kind and flag is painted once.
    const int before = GiftArt::painted();
    auto first = GiftArt::image(GiftKind::marble, false);
    auto again = GiftArt::image(GiftKind::marble, false);
    auto silhouette = GiftArt::image(GiftKind::marble, true);
    EXPECT_EQ(first, again);
    EXPECT_NE(first, silhouette);
    EXPECT_EQ(GiftArt::painted(), before + 2);
}

// Every toy in every state (the ball in each of its rolling frames) and every gift, with and
// without autumn, and as a silhouette on one sheet, written next to the tests for a look.
TEST(ToyArt, SheetOfEveryToyAndGift) {
    std::vector<std::vector<PixelCanvas>> rows;
    rows.push_back(
        {ToyArt::boxCanvas(), ToyArt::boxFrontCanvas(), ToyArt::cupCanvas(), ToyArt::cupTippedCanvas()});
    rows.push_back(
        {ToyArt::yarnCanvas(0), ToyArt::yarnCanvas(1), ToyArt::yarnCanvas(2), ToyArt::yarnCanvas(3)});
    // The dogs' ball is prop art, in all its rolling frames.
    std::vector<PixelCanvas> balls;
    for (const auto& f : PropArt::frames("ball"))
        balls.push_back(f->canvas());
    ASSERT_FALSE(balls.empty());
    rows.push_back(balls);
    struct Size {
        int w, h;
    };
    const Size sizes[] = {{34, 22}, {34, 22}, {12, 11}, {19, 12}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[0][i].width(), sizes[i].w) << i;
        EXPECT_EQ(rows[0][i].height(), sizes[i].h) << i;
    }
    for (const auto& y : rows[1])
        EXPECT_TRUE(y.width() == 15 && y.height() == 12);
    for (const auto& b : balls)
        EXPECT_TRUE(b.width() == balls[0].width() && b.height() == balls[0].height());
    for (int month : {4, 10}) {
        std::vector<PixelCanvas> row;
        for (GiftKind kind : giftKind::allCases)
            row.push_back(GiftArt::paint(kind, false, month));
        rows.push_back(row);
    }
    std::vector<PixelCanvas> shadows;
    for (GiftKind kind : giftKind::allCases)
        shadows.push_back(GiftArt::paint(kind, true, 4));
    rows.push_back(shadows);
    for (const auto& row : rows)
        for (const auto& c : row)
            EXPECT_GT(std::count_if(c.pixels().begin(), c.pixels().end(), [](RGBA p) { return p.a > 0; }),
                      20);
    if (auto dir = test::testShotsFolder()) {
        ASSERT_TRUE(test::artSheet(rows).writePNG(*dir / "toy-sheet.png"));
    }
}

} // namespace
