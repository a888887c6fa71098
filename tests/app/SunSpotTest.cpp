#include "PetFixture.h"

#include "SensesFixture.h"
#include "app/senses/DayClock.h"
#include "app/senses/Power.h"
#include "app/world/SunSpot.h"
#include "kit/core/Environment.h"
#include "kit/core/Numbers.h"
#include "kit/sprites/PixelCanvas.h"
#include "platform/fake/FakePower.h"
#include "tests/common/TestShots.h"

#include <ctime>
#include <numbers>

namespace px::test {
namespace {

double utcNoon(int y, int mo, int d) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = 12;
    return double(::timegm(&tm));
}

// The sun patch on the fixture's screen (0, 0, 1440, 900) at scale 1, on a clear winter day
// (2026-12-15, a short day) in UTC.
struct SunSpots : PetFixture {
    ScopedEnv tz{"TZ", "UTC"};
    FakeWallClock wall{utcNoon(2026, 12, 15)};
    FakeEnvironment env;
    FakePower power;
    VirtualMainQueue powerQueue;
    PowerMonitor monitor{power, powerQueue, env};
    std::vector<std::string> notes;
    bool fullScreen = false;
    std::unique_ptr<SunSpot> sun;

    SunSpots() {
        ::tzset();
        SunSpot::Collaborators c{overlays, *world, settings, wall, env, random};
        c.power = &monitor;
        c.hides = [this](Point) { return fullScreen; };
        c.note = [this](std::string_view t) { notes.emplace_back(t); };
        sun = std::make_unique<SunSpot>(std::move(c));
    }
    ~SunSpots() override { ::tzset(); }

    // The local hour at which `fraction` of today's daylight has passed.
    void dayPassed(double fraction) {
        DayClock::Sun s = DayClock::sun(wall);
        env.values["PX_HOUR"] = num::fixed(s.rise + fraction * (s.set - s.rise), 9);
    }
    FakeOverlayWindow& window() { return static_cast<FakeOverlayWindow&>(sun->window()); }
    // Frames of 1/30 s for `seconds`, and one more: the sum of the steps may fall short of a
    // whole number of seconds.
    void frames(double seconds) {
        for (double t = 0; t < seconds + 1.0 / 30; t += 1.0 / 30)
            sun->tick(1.0 / 30);
    }
};

TEST_F(SunSpots, ThePatchWandersAlongTheFloorSkippingTheDock) {
    struct Case {
        double fraction;
        bool dock;
        double x;
    };
    // Without a Dock the floor runs from 90 to 1350 (1260 long); a Dock from 500 to 940 leaves
    // 90 ... 410 and 1030 ... 1350 (640 together).
    const Case cases[] = {
        {0.1, false, 216}, {0.5, false, 720}, {0.9, false, 1224},
        {0.1, true, 154},  {0.5, true, 410},  {0.75, true, 1190},
    };
    for (const Case& c : cases) {
        if (c.dock)
            bottomDock({500, 0, 440, 20});
        else
            dockInfo.dock.reset();
        clock.advance(60); // past the Dock's own re-check
        world->refresh();
        sun = nullptr;
        notes.clear();
        SunSpot::Collaborators co{overlays, *world, settings, wall, env, random};
        co.note = [this](std::string_view t) { notes.emplace_back(t); };
        sun = std::make_unique<SunSpot>(std::move(co));
        dayPassed(c.fraction);
        sun->tick(1.0 / 30);
        ASSERT_TRUE(sun->isShown()) << c.fraction;
        EXPECT_EQ(sun->center(), (Point{c.x, 0})) << c.fraction << " dock " << c.dock;
        EXPECT_EQ(window().frame(), (Rect{c.x - 72, -2, 144, 46}));
        EXPECT_TRUE(window().isVisible());
        EXPECT_EQ(window().level(), 1);
        EXPECT_TRUE(window().ignoresMouse());
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].rfind("sun at x=" + std::to_string(int(c.x)) + " strength=", 0), 0u) << notes[0];
    }
}

TEST_F(SunSpots, ItIsWeakerOnShortDaysAndAtTheEndsOfTheDayAndFullWhenForced) {
    // 2026-12-15 lasts 7.8 hours: the short-day factor is 0.75 + 0.25 x (7.8 - 8) / 8.
    dayPassed(0.5);
    sun->tick(0.1);
    EXPECT_EQ(notes.back(), "sun at x=720 strength=0.74");

    // Towards the evening it fades with the root of the sun's height, and no further than the
    // light at 94 % of the day.
    const double noon = sun->strength();
    dayPassed(0.93);
    frames(2);
    EXPECT_NEAR(sun->strength(), noon * std::sqrt(std::sin(std::numbers::pi * 0.93)), 1e-6);
    dayPassed(0.99);
    frames(2);
    EXPECT_TRUE(!sun->isShown());
    env.values["PX_SUN"] = "1";
    frames(2);
    EXPECT_EQ(sun->center().x, 1274) << "90 + 0.94 x 1260, rounded";
    env.values.erase("PX_SUN");

    // A long summer's day: the full factor. Find a clear day near midsummer.
    for (int d = 10; d < 30; ++d) {
        wall.set(utcNoon(2026, 6, d));
        if (!DayClock::cloudy(wall))
            break;
    }
    ASSERT_FALSE(DayClock::cloudy(wall));
    dayPassed(0.5);
    frames(2);
    EXPECT_DOUBLE_EQ(sun->strength(), 1);
}

TEST_F(SunSpots, NightCloudsAndTheSettingKeepItAwayUnlessForced) {
    dayPassed(0.05);
    sun->tick(0.1);
    EXPECT_FALSE(sun->isShown()) << "before 6 % of the day";
    EXPECT_FALSE(window().isVisible());

    // Forced, it shows at night at full strength at the morning end of its way.
    env.values["PX_SUN"] = "";
    frames(2);
    ASSERT_TRUE(sun->isShown());
    EXPECT_EQ(sun->center().x, 166) << "90 + 0.06 x 1260, rounded";
    EXPECT_EQ(sun->strength(), 1);
    env.values.erase("PX_SUN");
    frames(2);
    EXPECT_FALSE(window().isVisible());

    // A cloudy day (2026-01-01) keeps it away all day.
    wall.set(utcNoon(2026, 1, 1));
    ASSERT_TRUE(DayClock::cloudy(wall));
    dayPassed(0.5);
    frames(4);
    EXPECT_FALSE(sun->isShown());

    // Switched off, it goes within 2 s; a full-screen window over it hides its picture from the
    // next frame on, as it hides the pets, and the picture comes back with the next frame after.
    wall.set(utcNoon(2026, 12, 15));
    frames(2);
    ASSERT_TRUE(sun->isShown());
    fullScreen = true;
    sun->tick(1.0 / 30);
    EXPECT_EQ(window().alpha(), 0);
    fullScreen = false;
    sun->tick(1.0 / 30);
    EXPECT_EQ(window().alpha(), 1);
    fullScreen = true;
    frames(2);
    EXPECT_EQ(window().alpha(), 0);
    settings.set(&SettingsValues::sunSpot, false);
    frames(2);
    EXPECT_FALSE(sun->isShown());
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(notes.size(), 2u) << "one line per appearance";
}

TEST_F(SunSpots, PetsLieInItTwoAtMost) {
    dayPassed(0.5);
    sun->tick(0.1);
    ASSERT_EQ(sun->center(), (Point{720, 0}));
    struct Case {
        const char* what;
        Point pet;
        Support support;
        std::vector<Point> others;
        std::initializer_list<double> draws;
        std::optional<double> x;
    };
    const Case cases[] = {
        {"alone: within a quarter of 30 of the middle", {300, 0}, Support::floor(), {}, {1}, 727.5},
        {"one other in the middle: 0.42 body lengths aside",
         {300, 0},
         Support::floor(),
         {{720, 0}},
         {},
         709.08},
        {"one other left of the middle: to the right", {300, 0}, Support::floor(), {{705, 3}}, {}, 730.92},
        {"one nearby but not in it", {300, 0}, Support::floor(), {{690, 0}, {720, 4}}, {0}, 712.5},
        {"full", {300, 0}, Support::floor(), {{705, 0}, {735, 0}}, {}, std::nullopt},
        {"on a window top above it", {720, 0}, Support::platform(1), {}, {}, std::nullopt},
        {"in the air", {720, 2}, Support::air(), {}, {}, std::nullopt},
        {"4 above the floor", {720, 4}, Support::floor(), {}, {}, std::nullopt},
        {"1600 away", {2320, 0}, Support::floor(), {}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        random.script(c.draws);
        auto x = sun->spot(c.pet, c.support, c.others);
        ASSERT_EQ(x.has_value(), c.x.has_value()) << c.what;
        if (x) {
            EXPECT_NEAR(*x, *c.x, 1e-9) << c.what;
        }
        EXPECT_TRUE(random.values.empty()) << c.what;
    }
    EXPECT_TRUE(sun->covers({749.9, -3.9}));
    EXPECT_FALSE(sun->covers({750, 0}));
}

TEST_F(SunSpots, TheDustDriftsFiveTimesASecondOrEveryTwoWhenSavingPower) {
    dayPassed(0.5);
    frames(10);
    EXPECT_NEAR(window().imagesSet(), 50, 1);

    power.lowPower = true;
    monitor.start();
    int before = window().imagesSet();
    frames(10);
    EXPECT_NEAR(window().imagesSet() - before, 5, 1);
}

// The patch of a late morning at the size users start with (PX_TEST_SHOTS keeps a picture of it).
TEST_F(SunSpots, DrawsAShaftOverABrightPool) {
    settings.set(&SettingsValues::scale, 3.0);
    dayPassed(0.3);
    sun->tick(0.1);
    frames(3);
    const PixelImagePtr& image = window().image();
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, 432);
    ASSERT_EQ(image->height, 138);
    // Rows from the top: the pool on the floor is the brightest light, the shaft fades upwards
    // and leans right in the morning; the corners stay clear.
    auto alpha = [&](int x, int yUp) { return image->alphaAt(x, image->height - 1 - yUp); };
    EXPECT_GT(alpha(216, 4), alpha(216 + 20, 60));
    EXPECT_GT(alpha(216 + 20, 60), 0);
    EXPECT_EQ(alpha(0, 137), 0);
    EXPECT_EQ(alpha(431, 0), 0);
    if (auto dir = test::testShotsFolder()) {
        auto canvas = PixelCanvas::fromImage(*image);
        ASSERT_TRUE(canvas);
        ASSERT_TRUE(canvas->writePNG(*dir / "sun-spot.png"));
    }
}

} // namespace
} // namespace px::test
