#include "OverlayDesktop.h"

#include "app/world/ClawMarks.h"
#include "app/world/FightCloud.h"
#include "app/world/OverlayLevel.h"
#include "kit/core/Random.h"

#include <gtest/gtest.h>

// A namespace of its own: its colour names would meet other tests' in a unity build.
namespace px::test::effects {
using pxtest::Desktop;

namespace {

constexpr std::uint32_t red = 0xff0000, blue = 0x3060c0, cloudBox = 0xd8d0c4;

class EffectsX11Test : public pxtest::OverlayHostTest {};

// A pet hidden in a brawl or faded out at the flap is an overlay at no opacity: nothing of it
// shows, and it comes back whole.
TEST_P(EffectsX11Test, AnOverlayAtNoOpacityShowsNothingAndComesBack) {
    auto w = host->create({200, 100, 96, 132}, 3);
    auto img =
        std::make_shared<PixelImage>(PixelImage{96, 132, std::vector<std::uint32_t>(96 * 132, 0xffff0000)});
    w->setImage(img);
    w->orderFront();
    // world (200, 100) is root (200, 568); below it the blue window from root y 500
    ASSERT_TRUE(frames([&] { return pixel(248, 676) == red; }));
    w->setAlpha(0);
    EXPECT_TRUE(frames([&] { return pixel(248, 676) == blue; }));
    EXPECT_TRUE(w->isVisible());
    w->setAlpha(1);
    EXPECT_TRUE(frames([&] { return pixel(248, 676) == red; }));
}

TEST_P(EffectsX11Test, AFightCloudShowsOverThePetsAndGoesAfterItsTime) {
    Random random{3};
    // centre world (300, 600): the 92 x 72 window stands 4 below it, its middle at world (300, 632),
    // which is root (300, 168)
    FightCloud cloud(*host, random, nullptr, 3, {300, 600}, 0.6);
    ASSERT_TRUE(frames([&] { return pixel(300, 168) == cloudBox; }));
    bool lives = true;
    EXPECT_TRUE(frames(
        [&] {
            lives = cloud.tick(0.05);
            return !lives && pixel(300, 168) != cloudBox;
        },
        5));
}

TEST_P(EffectsX11Test, AFightCloudCoversTheBoxsFrontAlsoOneSetOutDuringTheBrawl) {
    Random random{3};
    // The box's front shares its level with the ball and the flap. Two of them across the cloud's
    // middle at root (300, 168), wider than the cloud: one set out before it, one after.
    constexpr std::uint32_t green = 0x00ff00;
    auto front = [&](std::uint32_t rgb) {
        auto w = host->create({220, 610, 160, 40}, OverlayLevel::ball);
        w->setImage(std::make_shared<PixelImage>(
            PixelImage{160, 40, std::vector<std::uint32_t>(160 * 40, 0xff000000 | rgb)}));
        w->orderFront();
        return w;
    };
    auto before = front(red);
    ASSERT_TRUE(frames([&] { return pixel(300, 168) == red; }));
    FightCloud cloud(*host, random, nullptr, 3, {300, 600}, 5);
    ASSERT_TRUE(frames([&] { return pixel(300, 168) == cloudBox; }));
    auto after = front(green);
    ASSERT_TRUE(frames([&] { return pixel(370, 168) == green; })) << "beside the cloud";
    EXPECT_EQ(pixel(300, 168), cloudBox);
}

TEST_P(EffectsX11Test, ClawMarksShowDownTheWindowAndFadeAway) {
    std::uint32_t before = pixel(292, 400);
    // x 300, from world 500 down to 300: root x 289..310, y 300..500; the first dark stroke at 292
    ClawMarks marks(*host, PetId{1}, 300, 500, 3);
    marks.update(300);
    ASSERT_TRUE(frames([&] { return pixel(292, 400) != before; }));
    marks.release();
    bool remains = true;
    EXPECT_TRUE(frames(
        [&] {
            if (remains)
                remains = marks.fade(0.1);
            return !remains && pixel(292, 400) == before;
        },
        6));
}

INSTANTIATE_TEST_SUITE_P(Desktops, EffectsX11Test,
                         ::testing::Values(Desktop{"bare", nullptr, {}}, Desktop{"openbox", "openbox", {}},
                                           Desktop{"composited", "openbox", {"xcompmgr"}}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace px::test::effects
