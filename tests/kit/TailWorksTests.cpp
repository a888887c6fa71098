#include "kit/sprites/TailWorks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace px;

namespace {

constexpr RGBA body{200, 120, 60, 255};
constexpr RGBA fur{230, 160, 90, 255};
constexpr RGBA legColour{90, 50, 20, 255};

void rect(PixelCanvas& c, int x0, int y0, int x1, int y1, RGBA colour) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            c.set(x, y, colour);
}

// A pet facing right: torso x 10...25, rows 14...19 (the six torso rows), front and hind legs
// x 11-12 and 22-23 down to the ground row 23. The legs stand under the torso, so they are no tail
// candidates.
PixelCanvas pet() {
    PixelCanvas c(32, 32);
    rect(c, 10, 14, 25, 19, body);
    rect(c, 11, 20, 12, 23, body);
    rect(c, 22, 20, 23, 23, body);
    return c;
}

// A straight tail pointing back from the top of the torso: `top` pixels in row 14 and `below`
// pixels in row 15, both ending at x 9.
PixelCanvas withTail(int top, int below) {
    PixelCanvas c = pet();
    rect(c, 10 - top, 14, 9, 14, fur);
    rect(c, 10 - below, 15, 9, 15, fur);
    return c;
}

SpriteFramePtr make(const PixelCanvas& c, double duration = 0.1) {
    auto f = SpriteFrame::make(c, duration);
    EXPECT_TRUE(f);
    return f;
}

int opaqueCount(const PixelCanvas& c) {
    int n = 0;
    for (auto p : c.pixels())
        n += p.a != 0;
    return n;
}

class TailWorksTest : public testing::Test {
  protected:
    void SetUp() override { TailWorks::forget(); }
    void TearDown() override { TailWorks::forget(); }
};

} // namespace

TEST_F(TailWorksTest, MoodNoneTouchesNoCache) {
    auto f = make(withTail(9, 9));
    EXPECT_EQ(TailWorks::frame(f, TailMood::none, 0), nullptr);
    EXPECT_EQ(TailWorks::cacheSizes().masks, 0u);
    EXPECT_EQ(TailWorks::cacheSizes().frames, 0u);

    ASSERT_NE(TailWorks::frame(f, TailMood::up, 0), nullptr);
    EXPECT_EQ(TailWorks::frame(f, TailMood::none, 3), nullptr);
    EXPECT_EQ(TailWorks::cacheSizes().masks, 1u);
    EXPECT_EQ(TailWorks::cacheSizes().frames, 1u);
}

TEST_F(TailWorksTest, FramesWithoutATailAreAnalysedOnce) {
    PixelCanvas oneColumn(32, 32);
    rect(oneColumn, 5, 0, 5, 31, body);
    PixelCanvas faint = withTail(9, 9); // everything at alpha 40 is no body and no tail
    for (auto& p : faint.pixels())
        if (p.a)
            p.a = 40;
    PixelCanvas threeTorsoRows = withTail(9, 9);
    rect(threeTorsoRows, 10, 17, 25, 19, RGBA::clear); // torso rows 14...16 only

    const PixelCanvas cases[] = {PixelCanvas(32, 32), oneColumn, faint, threeTorsoRows};
    std::size_t n = 0;
    for (const auto& c : cases) {
        auto f = make(c);
        EXPECT_EQ(TailWorks::frame(f, TailMood::up, 0), nullptr) << n;
        EXPECT_EQ(TailWorks::frame(f, TailMood::swish, 5), nullptr) << n;
        EXPECT_EQ(TailWorks::frame(f, TailMood::puffed, 0), nullptr) << n;
        EXPECT_EQ(TailWorks::cacheSizes().masks, ++n) << "the absence is cached once per frame";
    }
    EXPECT_EQ(TailWorks::cacheSizes().frames, 0u);
}

TEST_F(TailWorksTest, SeventeenPixelBlobsAreIgnoredEighteenAreATail) {
    EXPECT_EQ(TailWorks::frame(make(withTail(9, 8)), TailMood::up, 0), nullptr);
    EXPECT_NE(TailWorks::frame(make(withTail(9, 9)), TailMood::up, 0), nullptr);

    // Two separate blobs of 17, both touching the body above its middle: each one is too small, so
    // together they make no tail either.
    PixelCanvas two = withTail(9, 8);
    rect(two, 11, 8, 13, 13, fur); // 18 pixels standing on the rump ...
    two.set(11, 8, RGBA::clear);   // ... less one
    EXPECT_EQ(TailWorks::frame(make(two), TailMood::up, 0), nullptr);
    two.set(11, 8, fur);
    EXPECT_NE(TailWorks::frame(make(two), TailMood::up, 0), nullptr);
}

TEST_F(TailWorksTest, LegsAreNeverRotated) {
    // A tail that leaves the top of the torso, runs back to x 3 and hangs down to the ground
    // there: its part below the torso reaches the ground, so it counts as a leg and stays put.
    PixelCanvas c = pet();
    rect(c, 3, 14, 9, 15, fur);
    rect(c, 3, 16, 4, 19, fur);
    rect(c, 3, 20, 4, 23, legColour);
    auto src = make(c);
    for (TailMood mood : {TailMood::up, TailMood::swish, TailMood::puffed}) {
        auto out = TailWorks::frame(src, mood, 2);
        ASSERT_NE(out, nullptr);
        EXPECT_NE(out->canvas(), c) << "the tail moved";
        for (int y = 20; y <= 23; ++y)
            for (int x = 3; x <= 4; ++x)
                EXPECT_EQ(out->canvas().at(x, y), legColour) << x << "," << y;
    }

    // A candidate blob that touches the body only below its middle is the belly, not a tail.
    PixelCanvas belly = pet();
    rect(belly, 4, 17, 9, 19, fur);
    EXPECT_EQ(TailWorks::frame(make(belly), TailMood::up, 0), nullptr);
}

TEST_F(TailWorksTest, MoodsTurnTheTailAboutItsRoot) {
    const PixelCanvas c = withTail(9, 9); // resting angle about 0: pointing straight back
    auto src = make(c, 0.15);

    auto up = TailWorks::frame(src, TailMood::up, 7);
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(up->duration(), 0.15);
    EXPECT_EQ(up->width(), 32);
    EXPECT_EQ(up->height(), 32);
    // Turned by 55 degrees, the tail rises: its far end is now well above the back.
    int highest = 32;
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 10; ++x)
            if (up->canvas().at(x, y) == fur)
                highest = std::min(highest, y);
    EXPECT_LE(highest, 9);
    // The root (within 1.6 of the junction) stays.
    EXPECT_EQ(up->canvas().at(9, 14), fur);
    EXPECT_EQ(up->canvas().at(9, 15), fur);
    // The old far end is gone.
    EXPECT_EQ(up->canvas().at(1, 14), RGBA::clear);

    // The phase of up is ignored; swish phases repeat every 8.
    EXPECT_EQ(TailWorks::frame(src, TailMood::up, 0), up);
    auto swish0 = TailWorks::frame(src, TailMood::swish, 0);
    EXPECT_EQ(TailWorks::frame(src, TailMood::swish, 8), swish0);
    EXPECT_NE(TailWorks::frame(src, TailMood::swish, 1), swish0);
    // Phases 2 and 6 swing to opposite sides: 7.5 + 20 and 7.5 - 20 degrees.
    auto swish2 = TailWorks::frame(src, TailMood::swish, 2);
    auto swish6 = TailWorks::frame(src, TailMood::swish, 6);
    auto meanY = [](const PixelCanvas& p) {
        double sum = 0;
        int n = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 8; ++x)
                if (p.at(x, y) == fur)
                    sum += y, ++n;
        return n ? sum / n : 0.0;
    };
    EXPECT_LT(meanY(swish2->canvas()), 14.5 - 2) << "raised";
    EXPECT_GT(meanY(swish6->canvas()), 14.5 + 1) << "lowered";

    // Bristling grows the tail and gives it dark tips; the body stays as it was.
    auto puffed = TailWorks::frame(src, TailMood::puffed, 0);
    ASSERT_NE(puffed, nullptr);
    EXPECT_GT(opaqueCount(puffed->canvas()), opaqueCount(c));
    for (int y = 14; y <= 19; ++y)
        for (int x = 14; x <= 25; ++x)
            EXPECT_EQ(puffed->canvas().at(x, y), body);
}

TEST_F(TailWorksTest, FarFromTheRootTheTurnedTailPassesBehindWhatIsDrawn) {
    // Two marks in the path of the raised tail: one 3.2 from the root, one 6.8 away. Both are
    // too small to be a tail themselves.
    PixelCanvas c = withTail(9, 9);
    c.set(7, 12, legColour);
    c.set(5, 9, legColour);
    auto up = TailWorks::frame(make(c), TailMood::up, 0);
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(up->canvas().at(7, 12), fur) << "near the root the tail covers what is there";
    EXPECT_EQ(up->canvas().at(5, 9), legColour) << "further out it passes behind";
}

TEST_F(TailWorksTest, ARaisedTailIsRedrawnInPlace) {
    // A tail standing straight up from the rear end of the back: resting at about 90 degrees, so
    // up does not turn it, yet the frame is still made and cached.
    PixelCanvas c = pet();
    rect(c, 10, 4, 11, 13, fur);
    auto src = make(c);
    auto up = TailWorks::frame(src, TailMood::up, 0);
    ASSERT_NE(up, nullptr);
    EXPECT_NE(up, src);
    EXPECT_EQ(up->canvas(), c);
    EXPECT_EQ(TailWorks::cacheSizes().frames, 1u);
    // Puffed does not turn it either, but it bristles.
    auto puffed = TailWorks::frame(src, TailMood::puffed, 0);
    ASSERT_NE(puffed, nullptr);
    EXPECT_GT(opaqueCount(puffed->canvas()), opaqueCount(c));
}

TEST_F(TailWorksTest, BothCachesAreEmptiedPastTheLimit) {
    const PixelCanvas c = withTail(9, 9);
    std::vector<SpriteFramePtr> sources;
    // 300 frames with ten variants each: up, puffed and the eight swish phases.
    for (int i = 0; i < 300; ++i) {
        sources.push_back(make(c));
        ASSERT_NE(TailWorks::frame(sources.back(), TailMood::up, 0), nullptr);
        ASSERT_NE(TailWorks::frame(sources.back(), TailMood::puffed, 0), nullptr);
        for (int p = 0; p < 8; ++p)
            ASSERT_NE(TailWorks::frame(sources.back(), TailMood::swish, p), nullptr);
    }
    EXPECT_EQ(TailWorks::cacheSizes().frames, 3000u);
    EXPECT_EQ(TailWorks::cacheSizes().masks, 300u);
    auto first = TailWorks::frame(sources.front(), TailMood::up, 0);

    auto extra = make(c);
    ASSERT_NE(TailWorks::frame(extra, TailMood::up, 0), nullptr);
    EXPECT_EQ(TailWorks::cacheSizes().frames, 3001u);
    EXPECT_EQ(TailWorks::cacheSizes().masks, 301u);

    ASSERT_NE(TailWorks::frame(extra, TailMood::puffed, 0), nullptr);
    EXPECT_EQ(TailWorks::cacheSizes().frames, 1u);
    EXPECT_EQ(TailWorks::cacheSizes().masks, 0u);
    EXPECT_NE(TailWorks::frame(sources.front(), TailMood::up, 0), first) << "made again after the purge";
}

TEST_F(TailWorksTest, TaillessFramesCannotGrowTheMaskCacheForever) {
    std::vector<SpriteFramePtr> keep;
    for (int i = 0; i < 3001; ++i) {
        keep.push_back(make(PixelCanvas(4, 4)));
        EXPECT_EQ(TailWorks::frame(keep.back(), TailMood::up, 0), nullptr);
    }
    EXPECT_EQ(TailWorks::cacheSizes().masks, 3001u);
    keep.push_back(make(PixelCanvas(4, 4)));
    TailWorks::frame(keep.back(), TailMood::up, 0);
    EXPECT_EQ(TailWorks::cacheSizes().masks, 1u);
}
