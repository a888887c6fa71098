// The household's items on a real desktop: the props stand on the floor, the treat mode takes
// the pointer, a click throws treats there and a hungry pet eats one; Esc gives the pointer back.
#include "OverlayDesktop.h"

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

INSTANTIATE_TEST_SUITE_P(Desktops, HouseholdX11Test,
                         ::testing::Values(Desktop{"openbox", "openbox", {}},
                                           Desktop{"composited", "openbox", {"xcompmgr"}},
                                           Desktop{"icewm_shadows", "icewm", {"xcompmgr", "-c"}}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
