#include "app/world/CatView.h"
#include "app/world/CatWindow.h"
#include "app/world/ItemWindow.h"
#include "app/world/OverlayLevel.h"
#include "app/world/TextRenderer.h"
#include "kit/sprites/GlyphCache.h"
#include "platform/fake/FakeContextMenus.h"
#include "platform/fake/FakeOverlayHost.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace px;

namespace {

// Fixed metrics: every character is 0.6 em wide, a line 1.2 em high.
class StubText final : public TextRenderer {
  public:
    Size measure(std::string_view text, double pointSize) override {
        return {0.6 * pointSize * double(text.size()), 1.2 * pointSize};
    }
    PixelImagePtr render(std::string_view text, double pointSize, RGBA) override {
        Size s = measure(text, pointSize);
        auto img = std::make_shared<PixelImage>();
        img->width = int(std::ceil(s.width));
        img->height = int(std::ceil(s.height));
        img->argb.assign(std::size_t(img->width) * img->height, 0xffffffffu);
        ++renders;
        return img;
    }
    int renders = 0;
};

struct Owner final : MouseOwner {
    std::vector<std::string> calls;
    void mouseDown(Point at) override { calls.push_back("down " + str(at)); }
    void mouseDragged(Point to) override { calls.push_back("dragged " + str(to)); }
    void mouseUp(Point at) override { calls.push_back("up " + str(at)); }
    Menu contextMenu() override {
        calls.push_back("menu");
        MenuItem pet, feed;
        pet.title = "Streicheln";
        feed.title = "Füttern";
        return {pet, MenuItem::separatorItem(), feed};
    }
    static std::string str(Point p) { return std::to_string(int(p.x)) + "," + std::to_string(int(p.y)); }
};

const RGBA orange{230, 140, 40, 255};

// A 32 x 32 frame with the given solid pixels (x, y from the top).
SpriteFramePtr frameWith(std::initializer_list<std::pair<int, int>> solid) {
    PixelCanvas c(32, 32);
    for (auto [x, y] : solid)
        c.set(x, y, orange);
    return SpriteFrame::make(std::move(c), 0.25);
}

// A block of a cat-sized figure: columns 8..23, rows 8..31.
SpriteFramePtr block() {
    PixelCanvas c(32, 32);
    for (int y = 8; y < 32; ++y)
        for (int x = 8; x < 24; ++x)
            c.set(x, y, orange);
    return SpriteFrame::make(std::move(c), 0.25);
}

struct Fixture {
    FakeOverlayHost host;
    StubText text;
    FakeContextMenus menus;
    CatWindow window{host, 3};
    CatView view{window.overlay(), &text, &menus};
    FakeOverlayWindow& fake() { return *host.windows().front(); }
    Fixture() {
        view.setPixelScale(3);
        window->setFrame({100, 200, 96, 132});
        window->orderFront();
    }
    // The centre of sprite pixel (x, y from the top) in world coordinates.
    Point centreOf(int x, int y) const { return {100 + (x + 0.5) * 3, 200 + (32 - y - 0.5) * 3}; }
};

} // namespace

TEST(CatView, HitTakesTheNinePixelsAroundThePointer) {
    Fixture f;
    f.view.show(frameWith({{10, 20}}), true, {});
    Rect frame = f.window->frame();
    struct Case {
        int x, y;
        bool hit;
    };
    const Case cases[] = {
        {10, 20, true},  {9, 19, true},   {11, 21, true},
        {9, 21, true},   {11, 19, true}, // the pixel and its ring
        {12, 20, false}, {8, 20, false},  {10, 22, false},
        {10, 18, false}, {12, 22, false}, // two away
    };
    for (auto c : cases)
        EXPECT_EQ(f.view.hit(f.centreOf(c.x, c.y), frame), c.hit) << c.x << "," << c.y;

    // Facing left mirrors the columns: the solid pixel shows at column 21.
    f.view.show(f.view.frameRef(), false, {});
    EXPECT_TRUE(f.view.hit(f.centreOf(21, 20), frame));
    EXPECT_TRUE(f.view.hit(f.centreOf(22, 20), frame));
    EXPECT_FALSE(f.view.hit(f.centreOf(10, 20), frame));

    // The window's mouse area is the same rule, pixel for pixel.
    OverlayMask mask = f.view.hitMask();
    ASSERT_EQ(mask.width, 96);
    ASSERT_EQ(mask.height, 132);
    int taken = 0;
    for (int py = 0; py < 132; ++py)
        for (int px = 0; px < 96; ++px) {
            Point p{100 + px + 0.5, 200 + 132 - py - 0.5};
            ASSERT_EQ(mask.at(px, py), f.view.hit(p, frame)) << px << "," << py;
            taken += mask.at(px, py);
        }
    EXPECT_EQ(taken, 9 * 9); // three sprite pixels square, three points each
}

TEST(CatView, NoHitOffTheFigure) {
    Fixture f;
    Rect frame = f.window->frame();
    EXPECT_FALSE(f.view.hit(f.centreOf(16, 31), frame)); // no frame shown yet
    f.view.show(frameWith({{0, 0}, {16, 31}}), true, {});
    EXPECT_TRUE(f.view.hit(f.centreOf(16, 31), frame));
    EXPECT_TRUE(f.view.hit({100.5, 200 + 96 - 0.5}, frame)); // the top-left sprite pixel
    EXPECT_FALSE(f.view.hit({100.5, 200 + 96 + 1}, frame));  // above the sprite square: the tag's band
    EXPECT_FALSE(f.view.hit({99.5, 201}, frame));            // outside the window
    EXPECT_FALSE(f.view.hit({std::nan(""), 201}, frame));
    f.view.setHidden(true);
    EXPECT_FALSE(f.view.hit(f.centreOf(16, 31), frame));
    EXPECT_EQ(f.view.hitMask().bits, std::vector<std::uint8_t>(96 * 132, 0));
}

TEST(CatView, TagFontIsHeldBetweenTenAndThirteenPoints) {
    struct Case {
        double scale, size;
    };
    const Case cases[] = {{1, 10}, {2, 10}, {2.7, 10}, {3, 11.1}, {3.5, 12.95}, {4, 13}, {8, 13}};
    for (auto c : cases)
        EXPECT_NEAR(CatView::tagFontSize(c.scale), c.size, 1e-9) << c.scale;
}

TEST(CatView, TagSitsTwoPointsAboveTheSpriteAndStaysInsideTheView) {
    Fixture f;
    f.view.show(block(), true, {}); // top row 8 of 32
    EXPECT_FALSE(f.view.tagLayout());
    f.view.setName("Mia");
    auto t = f.view.tagLayout();
    ASSERT_TRUE(t);
    EXPECT_NEAR(t->fontSize, 11.1, 1e-9);
    // text 3 x 6.66 = 19.98 wide, 13.32 high: the tag is 31.98 x 17.32
    EXPECT_NEAR(t->tag.width, 31.98, 1e-9);
    EXPECT_NEAR(t->tag.height, 17.32, 1e-9);
    EXPECT_EQ(t->tag.y, 74); // (1 - 8/32) x 96 + 2
    EXPECT_EQ(t->tag.x, std::round((96 - 31.98) / 2));
    EXPECT_NEAR(t->textOrigin.x, t->tag.midX() - 19.98 / 2, 1e-9);
    EXPECT_EQ(t->textOrigin.y, 76);

    // A frame reaching the top row at scale 1 (a 44-point view, 10-point font, a 16-point tag): the
    // tag is held inside the view.
    f.view.setPixelScale(1);
    f.view.show(frameWith({{16, 0}}), true, {});
    t = f.view.tagLayout();
    EXPECT_EQ(t->tag.y, 27); // not 32 + 2
    f.view.setPixelScale(3);

    // A long name: the tag is 2 points narrower than the view, the text keeps its width, centred.
    f.view.setName("Prinzessin Mausepfote von Katzenstein");
    t = f.view.tagLayout();
    EXPECT_EQ(t->tag.width, 94);
    EXPECT_EQ(t->tag.x, 1);
    EXPECT_GT(t->text.width, 94);
    EXPECT_NEAR(t->textOrigin.x, 48 - t->text.width / 2, 1e-9);
}

TEST(CatView, OnADenseScreenTheTagIsTheSameTagAtTwiceTheSize) {
    Fixture f;
    f.view.show(block(), true, {}); // top row 8 of 32
    f.view.setName("Mia");
    // pet scale 3 on a screen of scale 2: six pixels a sprite pixel, the tag of scale 3 doubled
    f.view.setPixelScale(6);
    f.view.setScreenScale(2);
    auto t = f.view.tagLayout();
    ASSERT_TRUE(t);
    EXPECT_NEAR(t->fontSize, 22.2, 1e-9);
    EXPECT_NEAR(t->tag.width, 2 * 31.98, 1e-9);
    EXPECT_NEAR(t->tag.height, 2 * 17.32, 1e-9);
    EXPECT_EQ(t->tag.y, 2 * 74);
    EXPECT_EQ(t->textOrigin.y, 2 * 76);
}

TEST(CatView, RedrawsOnlyWhenSomethingShownChanges) {
    Fixture f;
    auto frame = block();
    f.view.show(frame, true, {});
    f.host.flush();
    EXPECT_EQ(f.view.drawCount(), 1);
    EXPECT_EQ(f.fake().lastSent().images, 1);
    EXPECT_EQ(f.fake().lastSent().masks, 1);

    // The same frame, facing and no particles: nothing drawn, nothing sent.
    f.view.show(frame, true, {});
    EXPECT_FALSE(f.view.needsDisplay());
    f.host.flush();
    EXPECT_EQ(f.view.drawCount(), 1);
    EXPECT_EQ(f.fake().lastSent().total(), 0);

    // The same name twice marks once.
    f.view.setName("Mia");
    f.host.flush();
    f.view.setName("Mia");
    EXPECT_FALSE(f.view.needsDisplay());
    EXPECT_EQ(f.view.drawCount(), 2);
    f.view.setName(std::nullopt);
    EXPECT_TRUE(f.view.needsDisplay());
    f.host.flush();
    EXPECT_EQ(f.fake().lastSent().images, 1);
    EXPECT_EQ(f.fake().lastSent().masks, 0); // the figure did not change
    EXPECT_EQ(f.view.drawCount(), 2);        // the plain picture of this frame was kept

    // A particle that moves by a sprite pixel draws again; one that drifts by less, or stays, not.
    Particle heart(Glyph::heart, 16, 33, 0, 4, 1.5);
    for (int i = 0; i < 3; ++i) {
        heart.y += 1;
        f.view.show(frame, true, {heart});
        EXPECT_TRUE(f.view.needsDisplay());
        f.host.flush();
    }
    EXPECT_EQ(f.view.drawCount(), 5);
    heart.y += 0.2;
    heart.x += 0.3;
    f.view.show(frame, true, {heart});
    EXPECT_FALSE(f.view.needsDisplay());
    // Fading draws again as its opacity changes.
    heart.age = 1.4;
    f.view.show(frame, true, {heart});
    EXPECT_TRUE(f.view.needsDisplay());
    f.host.flush();
    EXPECT_EQ(f.view.drawCount(), 6);
    // Another frame, or the facing alone, draws too, and moves the mouse area with the figure.
    auto lopsided = frameWith({{3, 20}});
    f.view.show(lopsided, true, {});
    f.host.flush();
    EXPECT_EQ(f.fake().lastSent().masks, 1);
    f.view.show(lopsided, false, {});
    EXPECT_TRUE(f.view.needsDisplay());
    f.host.flush();
    EXPECT_EQ(f.fake().lastSent().images, 1);
    EXPECT_EQ(f.fake().lastSent().masks, 1);
}

// A view that says where its new picture can differ from the last one must be right: the
// window looks for changes only there. Marks come, rise, fade and go, the tag comes and goes,
// over one figure; a new figure or a hidden pet says nothing. The pictures it draws into again
// show what a fresh one would.
TEST(CatView, TheBoxItGivesHoldsEveryPixelThatChanged) {
    Fixture f;
    auto frame = block();
    auto other = frameWith({{3, 20}, {4, 20}});
    Particle z(Glyph::z, 20, 30, 0, 3, 2.0), heart(Glyph::heart, 8, 28, 0, 4, 1.5);
    struct Step {
        SpriteFramePtr frame;
        std::vector<Particle> marks;
        std::optional<std::string> name;
        bool hidden;
        bool boxExpected;
    };
    auto up = [](Particle p, double dy, double age) {
        p.y += dy;
        p.age = age;
        return p;
    };
    const std::vector<Step> steps{
        {frame, {}, {}, false, false},
        {frame, {z}, {}, false, true},
        {frame, {up(z, 1, 0.2)}, {}, false, true},
        {frame, {up(z, 2, 0.4), heart}, {}, false, true},
        {frame, {up(z, 3, 1.5), up(heart, -1, 0.3)}, {}, false, true}, // the z fades
        {frame, {up(heart, -2, 0.5)}, "Mia", false, true},
        {frame, {}, "Mia", false, true},
        {frame, {}, {}, false, true},
        {other, {z}, {}, false, false},
        {other, {up(z, -40, 0)}, {}, false, true}, // below the view's bottom edge
        {other, {}, {}, true, false},
        {frame, {heart}, {}, false, false},
    };
    PixelImagePtr before;
    int boxes = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        f.view.setHidden(s.hidden);
        f.view.setName(s.name);
        f.view.show(s.frame, true, s.marks);
        f.host.flush();
        PixelImagePtr now = f.fake().image();
        ASSERT_TRUE(now);
        // the picture a view drawing this for the first time makes
        Fixture fresh;
        fresh.view.setHidden(s.hidden);
        fresh.view.setName(s.name);
        fresh.view.show(s.frame, true, s.marks);
        fresh.host.flush();
        EXPECT_TRUE(now->argb == fresh.fake().image()->argb);
        const auto& box = f.fake().changed();
        EXPECT_EQ(box.has_value(), s.boxExpected);
        if (box && before) {
            ++boxes;
            EXPECT_LT(box->width * box->height, now->width * now->height / 2);
            ASSERT_EQ(now->argb.size(), before->argb.size());
            int outside = 0;
            for (int y = 0; y < now->height; ++y)
                for (int x = 0; x < now->width; ++x) {
                    bool in =
                        x >= box->x && x < box->x + box->width && y >= box->y && y < box->y + box->height;
                    if (!in && now->pixel(x, y) != before->pixel(x, y))
                        ++outside;
                }
            EXPECT_EQ(outside, 0);
        }
        before = now;
    }
    EXPECT_EQ(boxes, 8);
}

TEST(CatView, KeepsThePicturesOfTheFramesShownMostRecently) {
    Fixture f;
    auto sitting = block();
    f.view.show(sitting, true, {});
    f.host.flush();
    // Twenty other frames come and go, the sitting one is shown between each of them: it is drawn
    // only once, while the others, each shown once, are let go.
    std::vector<SpriteFramePtr> others;
    for (int i = 0; i < 20; ++i) {
        others.push_back(frameWith({{i, 20}}));
        f.view.show(others.back(), true, {});
        f.host.flush();
        f.view.show(sitting, true, {});
        f.host.flush();
    }
    EXPECT_EQ(f.view.drawCount(), 21);
    f.view.show(others.front(), true, {});
    f.host.flush();
    EXPECT_EQ(f.view.drawCount(), 22);
}

TEST(CatView, DrawsTheFrameHardEdgedIntoTheBottomSquare) {
    Fixture f;
    f.view.show(frameWith({{0, 31}, {5, 10}}), true, {});
    auto img = f.view.draw();
    ASSERT_EQ(img->width, 96);
    ASSERT_EQ(img->height, 132);
    auto at = [&](int x, int y) { return img->pixel(x, y); };
    const std::uint32_t solid = 0xffe68c28;
    // Sprite pixel (0, 31) is the 3 x 3 block at the bottom-left corner, no blur around it.
    for (int y = 129; y < 132; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(at(x, y), solid);
    EXPECT_EQ(at(3, 131), 0u);
    EXPECT_EQ(at(0, 128), 0u);
    // Sprite pixel (5, 10): rows 36 + 30 .. 36 + 32.
    EXPECT_EQ(at(15, 66), solid);
    EXPECT_EQ(at(17, 68), solid);
    EXPECT_EQ(at(18, 68), 0u);
    // Facing left: mirrored.
    f.view.show(f.view.frameRef(), false, {});
    img = f.view.draw();
    EXPECT_EQ(img->pixel(95, 131), solid);
    EXPECT_EQ(img->pixel(0, 131), 0u);
}

TEST(CatView, ParticlesFadeOverTheLastFortyPercentOfTheirLife) {
    struct Case {
        double age, life, opacity;
    };
    const Case cases[] = {{0, 2, 1}, {1.19, 2, 1}, {1.2, 2, 1}, {1.6, 2, 0.5}, {1.8, 2, 0.25},
                          {2, 2, 0}, {2.5, 2, 0},  {0, 0, 0},   {0.1, -1, 0}};
    for (auto c : cases) {
        Particle p(Glyph::z, 0, 0, 0, 0, c.life);
        p.age = c.age;
        EXPECT_NEAR(CatView::particleOpacity(p), c.opacity, 1e-9) << c.age << "/" << c.life;
    }

    // A heart (9 x 8 pixels) at sprite (16, 34) is drawn from x = round(16 - 4.5) x 3 = 36 (half away
    // from zero: 11.5 gives 12), y = 34 x 3 = 102 upwards, so its top row is view row 132 - 102 - 24 = 6.
    Fixture f;
    Particle heart(Glyph::heart, 16, 34, 0, 0, 1);
    heart.age = 0.8; // half faded
    f.view.show(block(), true, {heart});
    auto img = f.view.draw();
    auto glyph = GlyphCache::image(Glyph::heart);
    ASSERT_TRUE(glyph);
    ASSERT_EQ(glyph->width, 9);
    // The glyph's pixel (1, 1) is its outline or colour: solid in the cache, half alpha here.
    std::uint32_t g = glyph->pixel(2, 1);
    ASSERT_EQ(g >> 24, 255u);
    std::uint32_t p = img->pixel(36 + 2 * 3 + 1, 6 + 1 * 3 + 1);
    EXPECT_NEAR(double(p >> 24), 128, 1);
    EXPECT_EQ(img->pixel(36 - 1, 6 + 4), 0u); // nothing left of it
}

TEST(CatView, MouseGoesToTheOwnerAndTheRightButtonToItsMenu) {
    Fixture f;
    auto owner = std::make_shared<Owner>();
    f.view.cat = owner;
    using K = OverlayMouseEvent::Kind;
    f.fake().deliver({K::entered, MouseButton::left, {150, 210}});
    EXPECT_TRUE(f.view.pointerInside());
    f.fake().deliver({K::down, MouseButton::left, {150, 210}});
    f.fake().deliver({K::dragged, MouseButton::left, {160, 215}});
    f.fake().deliver({K::moved, MouseButton::left, {161, 215}});
    f.fake().deliver({K::up, MouseButton::left, {170, 220}});
    f.fake().deliver({K::down, MouseButton::middle, {170, 220}});
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"down 150,210", "dragged 160,215", "up 170,220"}));

    f.fake().deliver({K::down, MouseButton::right, {171, 221}});
    ASSERT_EQ(f.menus.shown.size(), 1u);
    EXPECT_EQ(f.menus.shown[0].menu.size(), 3u);
    EXPECT_EQ(f.menus.shown[0].menu[2].title, "Füttern");
    EXPECT_EQ(f.menus.shown[0].at, (Point{171, 221}));
    f.fake().deliver({K::exited, MouseButton::left, {300, 300}});
    EXPECT_FALSE(f.view.pointerInside());

    // The pet is gone: nothing happens, no menu.
    owner.reset();
    f.fake().deliver({K::down, MouseButton::right, {171, 221}});
    f.fake().deliver({K::down, MouseButton::left, {171, 221}});
    EXPECT_EQ(f.menus.shown.size(), 1u);
}

TEST(CatWindow, HoverShowsTheTagAfterRestingAndDropsItSoonAfterLeaving) {
    Fixture f;
    f.view.show(block(), true, {});
    EXPECT_EQ(f.window->level(), OverlayLevel::pets);
    EXPECT_TRUE(f.window->ignoresMouse());
    double hover = 0;
    CatWindow::Pointer on{f.centreOf(16, 20), 0.1, false, false, "Mia"};
    CatWindow::Pointer off{{10, 10}, 0.1, false, false, "Mia"};

    for (int i = 0; i < 6; ++i)
        f.window.applyPointer(f.view, on, hover);
    EXPECT_NEAR(hover, 0.6, 1e-9);
    EXPECT_FALSE(f.view.name());
    EXPECT_FALSE(f.window->ignoresMouse());
    f.window.applyPointer(f.view, on, hover);
    EXPECT_EQ(f.view.name(), "Mia"); // 0.7 s
    for (int i = 0; i < 10; ++i)
        f.window.applyPointer(f.view, on, hover);
    EXPECT_NEAR(hover, 1.7, 1e-9);

    // Leaving: from at most 1.2 s, three times as fast; below 0.7 s it is 0.
    CatWindow::Pointer leave = off;
    leave.dt = 1.0 / 30;
    f.window.applyPointer(f.view, leave, hover);
    EXPECT_NEAR(hover, 1.1, 1e-9);
    int frames = 1;
    while (f.view.name() && frames < 100) {
        f.window.applyPointer(f.view, leave, hover);
        ++frames;
    }
    EXPECT_LE(frames, 6); // gone within about 0.17 s
    EXPECT_GE(frames, 5);
    EXPECT_EQ(hover, 0);

    // Dragged: the window takes the mouse, hover and tag are gone.
    hover = 1;
    f.view.setName("Mia");
    CatWindow::Pointer drag = on;
    drag.dragging = true;
    f.window.applyPointer(f.view, drag, hover);
    EXPECT_EQ(hover, 0);
    EXPECT_FALSE(f.view.name());
    EXPECT_FALSE(f.window->ignoresMouse());

    // In a brawl nothing is hit and the window lets everything through.
    CatWindow::Pointer brawl = on;
    brawl.inBrawl = true;
    f.window.applyPointer(f.view, brawl, hover);
    EXPECT_EQ(hover, 0);
    EXPECT_TRUE(f.window->ignoresMouse());
    EXPECT_EQ(f.fake().ignoreWrites(), 2); // written on change only
}

TEST(CatWindow, StandardOverlaySetupAndScale) {
    FakeOverlayHost host;
    CatWindow cat(host, 2);
    EXPECT_EQ(cat->frame().size(), (Size{64, 88}));
    EXPECT_FALSE(cat->isVisible());
    EXPECT_TRUE(cat->ignoresMouse());
    cat->setFrame({10, 20, 64, 88});
    cat.setScale(4);
    EXPECT_EQ(cat->frame(), (Rect{10, 20, 128, 176}));

    ItemWindow laser(host, {24, 24}, OverlayLevel::laserDot);
    EXPECT_EQ(laser->level(), 7);
    EXPECT_EQ(laser->frame().size(), (Size{24, 24}));
    EXPECT_TRUE(laser->ignoresMouse());
    EXPECT_FALSE(laser->isVisible());
}
