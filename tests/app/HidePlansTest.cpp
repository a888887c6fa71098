#include "PlanFixture.h"

#include <cmath>
#include <set>
#include <string>

namespace px::test {
namespace {

// Scale 3: a body length is 78 points; the floor's walkable range is 39...1401.
struct HidePlans : PlanFixture {
    // The window edges the pet may hide behind, as "L600 R1000 (window 1)" pieces: every way the
    // random pick can go, read back from the plans.
    std::string hidingPlaces(Cat& c, std::optional<double> awayFrom) {
        std::set<std::pair<double, std::string>> seen;
        random.lenient = true;
        for (int k = 0; k < 20; ++k) {
            random.script({(k + 0.5) / 20});
            auto p = c.hidePlan(awayFrom);
            if (!p) {
                random.values.clear();
                random.lenient = false;
                return "none";
            }
            auto outside = std::get<step::Walk>((*p)[0]).x;
            auto inside = std::get<step::Walk>((*p)[2]).x;
            double d = inside > outside ? 1 : -1;
            double edge = std::round(outside + 0.9 * 78 * d);
            seen.insert({edge, (d > 0 ? "L" : "R") + num::format(edge)});
        }
        random.lenient = false;
        std::string out;
        for (auto& [x, text] : seen)
            out += (out.empty() ? "" : " ") + text;
        return out;
    }
};

TEST_F(HidePlans, OnlyWideWindowsDownToTheFloorHideThePet) {
    struct Case {
        const char* what;
        Rect window;
        double petX;
        std::optional<double> awayFrom;
        std::string places;
    };
    const Case cases[] = {
        {"a wide window on the floor", {100, 0, 400, 400}, 700, std::nullopt, "L100 R500"},
        {"its left edge near the screen's border", {78, 0, 400, 400}, 700, std::nullopt, "R478"},
        {"its left edge just far enough", {78.5, 0, 400, 400}, 700, std::nullopt, "L79 R479"},
        {"its right edge near the screen's border", {1000, 0, 362, 400}, 700, std::nullopt, "L1000"},
        {"narrower than three body lengths", {300, 0, 233.9, 400}, 700, std::nullopt, "none"},
        {"three body lengths wide", {300, 0, 234, 400}, 700, std::nullopt, "L300 R534"},
        {"floating above the floor", {300, 24.1, 400, 400}, 700, std::nullopt, "none"},
        {"nearly on the floor", {300, 24, 400, 400}, 700, std::nullopt, "L300 R700"},
        {"reaching below the floor", {300, -200, 400, 400}, 700, std::nullopt, "L300 R700"},
        {"too low to hide in", {300, 0, 400, 90}, 700, std::nullopt, "none"},
        {"just high enough", {300, 0, 400, 90.1}, 700, std::nullopt, "L300 R700"},
        {"edges 1200 away and more", {1250, 0, 250, 400}, 50, std::nullopt, "none"},
        {"one edge 1200 away", {1000, 0, 250, 400}, 50, std::nullopt, "L1000"},
        {"off the pet's screen", {1500, 0, 400, 400}, 700, std::nullopt, "none"},
        {"a fright at an edge", {100, 0, 400, 400}, 700, 500, "none"},
        {"a fright just under 400 from one edge", {100, 0, 400, 400}, 700, 899.9, "L100"},
    };
    for (const Case& k : cases) {
        show({win(1, k.window)});
        Cat& c = pet(Support::floor(), {k.petX, 0});
        EXPECT_EQ(hidingPlaces(c, k.awayFrom), k.places) << k.what;
    }
    // only a pet on the floor hides
    show({win(1, {600, 0, 400, 300}), win(2, {100, 0, 300, 400})});
    EXPECT_EQ(shown(pet(Support::platform(1), {800, 300}).hidePlan(std::nullopt)), "none");
}

TEST_F(HidePlans, TheHidingPlanNapsBehindTheWindowPeeksAndComesBack) {
    show({win(4, {900, 0, 400, 400})});
    Cat& c = pet(Support::floor(), {700, 0});
    // the left edge of the two; inside as far as it goes; a sleep; the shortest looks
    random.script({0.2, 1, 0.3, 0, 0, 0});
    EXPECT_EQ(
        shown(c.hidePlan(std::nullopt)),
        "[walk(829.8, run: false), z(behind(4)), walk(1134, run: false), pose(sleep, 15), "
        "walk(923.4, run: false), pose(lookAround, 4), pose(idle, 2), walk(829.8, run: false), z(front)]");
    // the right edge, running away from a fright
    random.script({0.9, 0, 0.7, 1, 1, 1});
    EXPECT_EQ(
        shown(c.hidePlan(100)),
        "[walk(1370.2, run: true), z(behind(4)), walk(1175.2, run: false), pose(loaf, 30), "
        "walk(1276.6, run: false), pose(lookAround, 8), pose(idle, 5), walk(1370.2, run: false), z(front)]");
}

TEST_F(HidePlans, ThePointerIsChasedWhenItIsCloseOnThePetsGround) {
    struct Case {
        Point pointer;
        double petX;
        std::string plan;
    };
    const std::string right = "[face(right: true), pose(crouch, 0.6), chaseMouse(3), pose(idle, 1.5)]";
    const std::string left = "[face(right: false), pose(crouch, 0.6), chaseMouse(3), pose(idle, 1.5)]";
    const Case cases[] = {
        {{778, 0}, 700, "none"},    // exactly one body length away
        {{778.1, 0}, 700, right},   // just beyond
        {{622, 0}, 700, "none"},    // one body length to the left
        {{621.9, 0}, 700, left},    //
        {{800, 260}, 700, "none"},  // 260 above the feet
        {{800, 259.9}, 700, right}, //
        {{800, -260}, 700, "none"}, // or below
        {{1100, 0}, 300, "none"},   // 800 away
        {{1099.9, 0}, 300, right},  //
        {{1401, 0}, 700, right},    // the end of the walkable range counts
        {{1401.5, 0}, 700, "none"}, // past it
        {{20, 0}, 700, "none"},     //
    };
    for (const Case& k : cases) {
        Cat& c = pet(Support::floor(), {k.petX, 0});
        context.pointer.location = k.pointer;
        if (k.plan != "none")
            random.script({0, 0, 0});
        EXPECT_EQ(shown(c.chasePlan()), k.plan) << k.pointer.x << "," << k.pointer.y;
    }
}

} // namespace
} // namespace px::test
