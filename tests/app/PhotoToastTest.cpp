// The photo's toast: it slides in, stays, fades, and a click shows the file.
#include "app/menu/PhotoToast.h"
#include "kit/core/MainQueue.h"
#include "platform/fake/FakeOverlayHost.h"

#include <gtest/gtest.h>

#include <cmath>

namespace px {
namespace {

struct Toast : ::testing::Test {
    FakeOverlayHost overlays;
    VirtualMainQueue queue;
    std::vector<std::filesystem::path> revealed;

    PhotoToast::Collaborators collaborators() {
        return {overlays, queue,
                [] {
                    return std::optional<Rect>(Rect{0, 0, 1440, 875});
                },
                [this](const std::filesystem::path& f) { revealed.push_back(f); }};
    }
    FakeOverlayWindow& window() { return static_cast<FakeOverlayWindow&>(PhotoToast::current()->window()); }
    void TearDown() override {
        while (PhotoToast::current())
            queue.advance(1);
    }
};

TEST_F(Toast, SlidesDownStaysThenFadesAndGoes) {
    // A 656 x 380 polaroid: a thumbnail 300 wide and about 173.8 high, in a panel 330 x 203.8.
    EXPECT_NEAR(PhotoToast::height({656, 380}), 203.78, 0.01);
    PhotoToast::show(collaborators(), nullptr, {656, 380}, std::filesystem::path("/p/a.png"));
    ASSERT_TRUE(PhotoToast::current());
    const double th = 380.0 * 300 / 656;
    EXPECT_EQ(window().frame(), (Rect{720 - 165, 885, 330, th + 30}));
    EXPECT_TRUE(window().isVisible());
    EXPECT_FALSE(window().ignoresMouse());
    const double target = 875 - th - 50;
    queue.advance(0.2);
    EXPECT_LT(window().frame().y, 885);
    EXPECT_GT(window().frame().y, target);
    queue.advance(0.3);
    EXPECT_NEAR(window().frame().y, target, 0.5);
    EXPECT_EQ(window().alpha(), 1);
    queue.advance(4.0); // 4.5 s
    EXPECT_EQ(window().alpha(), 1);
    queue.advance(0.25); // 4.75 s
    EXPECT_NEAR(window().alpha(), 0.5, 0.04);
    queue.advance(0.3);
    EXPECT_EQ(PhotoToast::current(), nullptr);
    EXPECT_TRUE(revealed.empty());
}

TEST_F(Toast, TheNextPhotoReplacesItAndAClickShowsTheFile) {
    PhotoToast::show(collaborators(), nullptr, {656, 380}, std::filesystem::path("/p/a.png"));
    queue.advance(1);
    PhotoToast::show(collaborators(), nullptr, {656, 380}, std::filesystem::path("/p/b.png"));
    // A new toast for the new file, its clock at the start: the old one is gone with its window.
    // (Addresses say nothing here: the new toast may well reuse the old one's memory.)
    ASSERT_TRUE(PhotoToast::current());
    EXPECT_EQ(PhotoToast::current()->file(), std::filesystem::path("/p/b.png"));
    EXPECT_EQ(PhotoToast::current()->time(), 0);
    EXPECT_EQ(window().frame().y, 885); // the new one starts from the top
    EXPECT_EQ(overlays.windows().size(), 1u);

    window().deliver({OverlayMouseEvent::Kind::down, MouseButton::left, {720, 800}});
    queue.runPending();
    EXPECT_EQ(revealed, std::vector<std::filesystem::path>{"/p/b.png"});
    EXPECT_EQ(PhotoToast::current(), nullptr);

    // Without a saved file a click only closes it.
    PhotoToast::show(collaborators(), nullptr, {656, 380}, std::nullopt);
    window().deliver({OverlayMouseEvent::Kind::down, MouseButton::left, {720, 800}});
    queue.runPending();
    EXPECT_EQ(revealed.size(), 1u);
    EXPECT_EQ(PhotoToast::current(), nullptr);
}

} // namespace
} // namespace px
