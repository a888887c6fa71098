// The household's items on a real desktop: the props stand on the floor, the treat mode takes
// the pointer, a click throws treats there and a hungry pet eats one; Esc gives the pointer back.
#include "OverlayDesktop.h"
#include "ProgramDesktop.h"

#include "app/core/AppSettings.h"
#include "app/items/FeedingController.h"
#include "app/items/FoodManager.h"
#include "app/items/HouseholdItems.h"
#include "app/items/PropManager.h"
#include "app/roster/CatManager.h"
#include "app/world/World.h"
#include "kit/core/Clock.h"
#include "kit/core/Environment.h"
#include "kit/core/MainQueue.h"
#include "kit/core/Random.h"
#include "platform/fake/FakeMissionControl.h"
#include "platform/fake/MemoryDefaults.h"
#include "platform/linux/XCaptureScreens.h"
#include "platform/linux/XDockInfo.h"
#include "platform/linux/XScreens.h"
#include "platform/linux/XWindowList.h"
#include "tests/common/TestShots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include <unistd.h>

using namespace px;
using pxtest::Desktop;

namespace {

class HouseholdX11Test : public pxtest::OverlayHostTest {
  protected:
    void SetUp() override {
        OverlayHostTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        screens = std::make_unique<XScreens>(*conn);
        windowList = std::make_unique<XWindowList>(*conn);
        dockInfo = std::make_unique<XDockInfo>(*conn);
        CatProfile cat;
        cat.id = "id-mia";
        cat.name = "Mia";
        CatProfile dog;
        dog.id = "id-rex";
        dog.name = "Rex";
        dog.species = "dog";
        settings.set(&SettingsValues::cats, std::vector<CatProfile>{cat, dog});
        world = std::make_unique<World>(World::Collaborators{*screens, *windowList, *dockInfo, missionControl,
                                                             clock, settings, std::nullopt,
                                                             std::int32_t(::getpid())});
        props = std::make_unique<PropManager>(
            PropManager::Collaborators{*host, *world, settings, defaults, random, environment});
        food = std::make_unique<FoodManager>(*host, *world, settings, random);
        capture = std::make_unique<XCaptureScreens>(conn);
        feeding =
            std::make_unique<FeedingController>(*food, *capture, queue, *host, *world, nullptr, nullptr);
        items = std::make_unique<HouseholdItems>(*props, *food, feeding.get());
        CatManager::Collaborators c{*world, settings, queue, clock, random, *host};
        c.items = items.get();
        c.hooks = items.get();
        c.environment.picky = 0.0;
        roster = std::make_unique<CatManager>(std::move(c));
        props->attach(roster.get(), nullptr);
        food->attach(roster.get());
        world->refresh();
        roster->sync();
    }
    void TearDown() override {
        roster.reset();
        items.reset();
        feeding.reset();
        OverlayHostTest::TearDown();
    }

    // Frames of the roster in real time until `done` holds, at most `seconds`.
    bool run(const std::function<bool()>& done, double seconds) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
            conn->dispatch();
            // The queue's virtual time drives the clock.
            queue.advance(1.0 / 30);
            roster->tick();
            if (done())
                return true;
        }
        return false;
    }

    // PX_TEST_SHOTS keeps a screenshot to look at.
    void shot(const std::string& name) {
        if (auto dir = px::test::testShotsFolder())
            std::system(("DISPLAY=" + display.name() + " import -window root " + (*dir / name).string() +
                         " >/dev/null 2>&1")
                            .c_str());
    }

    std::unique_ptr<XScreens> screens;
    std::unique_ptr<XWindowList> windowList;
    std::unique_ptr<XDockInfo> dockInfo;
    FakeMissionControl missionControl;
    MemoryDefaults defaults;
    FakeMediaClock clock{100};
    VirtualMainQueue queue{&clock};
    AppSettings settings{defaults, queue};
    Random random{11};
    FakeEnvironment environment;
    std::unique_ptr<World> world;
    std::unique_ptr<PropManager> props;
    std::unique_ptr<FoodManager> food;
    std::unique_ptr<XCaptureScreens> capture;
    std::unique_ptr<FeedingController> feeding;
    std::unique_ptr<HouseholdItems> items;
    std::unique_ptr<CatManager> roster;
};

// Another client can take the pointer now.
bool pointerIsFree(const std::string& display) {
    auto other = XConnection::open(display.c_str());
    if (!other)
        return false;
    auto* c = (*other)->raw();
    auto cookie = xcb_grab_pointer(c, 0, (*other)->root(), XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC,
                                   XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME);
    auto* reply = xcb_grab_pointer_reply(c, cookie, nullptr);
    bool ok = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    xcb_flush(c);
    return ok;
}

TEST_P(HouseholdX11Test, PropsStandOnTheFloorAndAClickInTreatModeFeedsAHungryPet) {
    // The household of a cat and a dog: both bowls, the fountain and the litter box.
    for (auto kind : propKind::allCases)
        ASSERT_TRUE(props->prop(kind)) << propKind::toString(kind);
    double floorY = world->floorY(640, 800);
    // No dock: the floor is the work area's bottom, the top of icewm's taskbar where it runs.
    EXPECT_EQ(floorY, screens->screens().front().visibleFrame.minY());
    ASSERT_TRUE(run(
        [&] {
            for (auto kind : propKind::allCases)
                if (props->prop(kind)->body.support.kind != Support::Kind::floor)
                    return false;
            auto k = roster->cats().size() == 2 ? roster->cats()[0]->support.kind : Support::Kind::air;
            return k == Support::Kind::floor || k == Support::Kind::platform;
        },
        10))
        << roster->stateLine(clock.now());
    for (auto kind : propKind::allCases) {
        Prop* p = props->prop(kind);
        EXPECT_EQ(p->window().frame().y, std::round(floorY)) << propKind::toString(kind);
        // The picture shows in its middle (the background there is the desktop's black).
        Rect f = p->window().frame();
        Point origin = conn->rootOrigin(f);
        EXPECT_NE(pixel(int(origin.x + f.width / 2), int(origin.y + f.height * 0.75)), 0u)
            << propKind::toString(kind);
    }

    Cat& mia = *roster->cats()[0];
    mia.hunger = 0.9;
    feeding->begin();
    ASSERT_TRUE(feeding->active());
    EXPECT_FALSE(pointerIsFree(display.name()));
    display.xdotool("mousemove --sync 640 300 click 1");
    ASSERT_TRUE(run([&] { return !food->treats().empty(); }, 3)) << "no click reached the capture";
    EXPECT_EQ(food->treats().size(), 3u);
    // The treats fell from where the click was.
    EXPECT_NEAR(food->treats()[1]->body.pos.x, conn->pixelToWorld(640, 300).x, 60);
    ASSERT_TRUE(run([&] { return !feeding->active(); }, 2));
    EXPECT_TRUE(pointerIsFree(display.name()));

    bool sawEating = false;
    bool ate = run(
        [&] {
            if (roster->stateLine(clock.now()).find(" EATING") != std::string::npos)
                sawEating = true;
            return food->treats().size() < 3 && sawEating;
        },
        40);
    shot("household-x11.png");
    EXPECT_TRUE(ate) << roster->stateLine(clock.now());
    EXPECT_LT(mia.hunger, 0.9);

    // Esc ends another treat mode without a click, and the pointer is free again.
    feeding->begin();
    ASSERT_TRUE(run([&] { return !pointerIsFree(display.name()); }, 1));
    display.xdotool("key Escape");
    ASSERT_TRUE(run([&] { return !feeding->active(); }, 3));
    EXPECT_TRUE(pointerIsFree(display.name()));
}

// A pet that walks over the desktop casts no shadow and leaves nothing behind, also under a
// compositor that draws shadows: once it stands, the desktop around it and all along its way
// looks as it did before the pets came. Only the icewm_shadows desktop draws shadows, so only
// there can a shadow fail the test; on the others it catches a trail: a place the pet's window
// left that nobody painted over, with or without a compositor.
TEST_P(HouseholdX11Test, AWalkingPetCastsNoShadowAndLeavesNoTrail) {
    // The screen once the compositor has painted what is there: two grabs in a row alike.
    auto screenAtRest = [&] {
        std::optional<px::test::Screenshot> shot, last;
        px::test::eventually([&] {
            last = std::move(shot);
            shot = px::test::Screenshot::grab(conn->raw());
            return shot && last && shot->pixels == last->pixels;
        });
        return shot;
    };
    // (before the first frame: no overlay shows yet)
    const auto empty = screenAtRest();
    ASSERT_TRUE(empty);

    Cat& mia = *roster->cats()[0];
    ASSERT_TRUE(run([&] { return mia.support.kind == Support::Kind::floor; }, 10))
        << roster->stateLine(clock.now());
    // Over to the other half of the screen.
    const double target = mia.pos.x < 700 ? 1100 : 400;
    mia.comeTo(target);
    // Every place her window took on the way, on the root.
    int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
    double lastX = mia.pos.x;
    int stillFrames = 0;
    ASSERT_TRUE(run(
        [&] {
            Rect f = mia.window().frame();
            Point o = conn->rootOrigin(f);
            x0 = std::min(x0, int(o.x));
            y0 = std::min(y0, int(o.y));
            x1 = std::max(x1, int(o.x + f.width));
            y1 = std::max(y1, int(o.y + f.height));
            stillFrames = mia.pos.x == lastX ? stillFrames + 1 : 0;
            lastX = mia.pos.x;
            return std::abs(mia.pos.x - target) <= 80 && stillFrames >= 10;
        },
        40))
        << roster->stateLine(clock.now());
    EXPECT_GT(x1 - x0, 300) << "she hardly walked";

    // Nothing moves now.
    const auto after = screenAtRest();
    ASSERT_TRUE(after);
    shot("walking-pet-x11.png");
    // Her way with a shadow's reach around it, above the floor she walked on, but for what the
    // program shows there now.
    const auto shown = px::test::overlayWindows(conn->raw(), px::test::Overlays::program);
    int unlike = 0;
    std::string first;
    for (int y = std::max(y0 - 24, 0); y < std::min(y1, after->height); ++y)
        for (int x = std::max(x0 - 24, 0); x < std::min(x1 + 24, after->width); ++x) {
            const std::size_t i = std::size_t(y) * after->width + x;
            if (((after->pixels[i] ^ empty->pixels[i]) & 0xffffff) == 0 ||
                std::any_of(shown.begin(), shown.end(), [&](const auto& r) {
                    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
                }))
                continue;
            if (unlike++ == 0)
                first = std::to_string(x) + "," + std::to_string(y);
        }
    EXPECT_EQ(unlike, 0)
        << "pixels beside the pet or on her way that differ from the empty desktop, the first at " << first;
}

INSTANTIATE_TEST_SUITE_P(Desktops, HouseholdX11Test,
                         ::testing::Values(Desktop{"openbox", "openbox", {}},
                                           Desktop{"composited", "openbox", {"xcompmgr"}},
                                           Desktop{"icewm_shadows", "icewm", {"xcompmgr", "-c"}}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
