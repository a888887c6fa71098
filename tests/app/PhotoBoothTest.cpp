// The desktop photo: the pet in focus, the caption, the picture of the scene and its file.
#include "PlanFixture.h"

#include "app/menu/PhotoBooth.h"
#include "app/world/Painter.h"
#include "kit/sprites/RGBA.h"
#include "tests/common/TempDir.h"

#include <cmath>
#include <fstream>
#include <sys/stat.h>

namespace px::test {
namespace {

using namespace step;

// Checks which pet a photo shows, how it is captioned, how the scene is painted and how the file
// is stored. Focus and caption read live pets plus a set of facts, whose callbacks each test fills
// only as far as it needs them, and some of their choices take scripted draws. The picture and
// file tests use no pets: they build a scene or a fixed time by hand and look at the resulting
// pixels or files.
struct Photo : PlanFixture {
    PhotoBooth::Facts facts;
    Photo() { facts.scale = 3; }
};

// ---- focus

TEST_F(Photo, TheMostPhotogenicCandidateIsInFocus) {
    Cat& sleeper = pet(Support::platform(1), {300, 400});
    sleeper.anim = AnimKind::sleep;
    Cat& bringer = pet(Support::floor(), {600, 0});
    bringer.anim = AnimKind::walk;
    bringer.carrying = true;
    // A sleeper on a window scores at most 0.8 + 3 + 1.5; a gift brings at least 6.
    random.script({1, 0});
    EXPECT_EQ(PhotoBooth::focus({&sleeper, &bringer}, random, facts), &bringer);

    // Equal scores: the first stays; a later pet wins only with a strictly greater score.
    Cat& a = pet(Support::floor(), {100, 0});
    Cat& b = pet(Support::floor(), {200, 0});
    a.anim = b.anim = AnimKind::idle;
    // Both score 0.5 x 0.8 = 0.4, a tie that the earlier pet in the list keeps.
    random.script({0.5, 0.5});
    EXPECT_EQ(PhotoBooth::focus({&a, &b}, random, facts), &a);
    // 0.51 gives 0.408 against 0.4, just enough for the later pet.
    random.script({0.5, 0.51});
    EXPECT_EQ(PhotoBooth::focus({&a, &b}, random, facts), &b);
    // With three, each comparison draws the best's score again, then the newcomer's.
    Cat& c = pet(Support::air(), {250, 100});
    c.anim = AnimKind::fall;
    // First 0.2 against 0.3, so b leads; then b draws 0.9 and c 0.1, and b stays. If b kept its
    // old score, c would get the 0.9 and win, so the result depends on the second draw.
    random.script({0.2, 0.3, 0.9, 0.1});
    EXPECT_EQ(PhotoBooth::focus({&a, &b, &c}, random, facts), &b);
}

TEST_F(Photo, PetsOnASideHangingOrHeldAreNoCandidates) {
    Cat& hanging = pet(Support::hang(1), {300, 400});
    Cat& held = pet(Support::held(), {400, 300});
    Cat& sliding = pet(Support::slide(1), {500, 200});
    Cat& floor = pet(Support::floor(), {700, 0});
    // The floor pet comes last in the list, so it can win only if the three before it are left
    // out.
    EXPECT_EQ(PhotoBooth::focus({&hanging, &held, &sliding, &floor}, random, facts), &floor);
    // No candidate at all: the first visible pet, without a draw.
    EXPECT_EQ(PhotoBooth::focus({&held, &hanging}, random, facts), &held);
    // Without pets there is no focus, so a caller must expect a null pointer.
    EXPECT_EQ(PhotoBooth::focus({}, random, facts), nullptr);
}

TEST_F(Photo, InterestAddsWhatThePetDoes) {
    Cat& p = pet(Support::floor(), {300, 0});
    p.anim = AnimKind::idle;
    struct Case {
        const char* name;
        std::function<void(Cat&)> set;
        double expected;
    };
    const std::vector<Case> cases{
        {"nothing", [](Cat&) {}, 0},
        {"gift", [](Cat& c) { c.carrying = true; }, 6},
        {"yarn", [](Cat& c) { c.current = ChaseYarn{}; }, 5},
        {"cup", [](Cat& c) { c.current = PushCup{}; }, 6},
        {"box", [](Cat& c) { c.inBox = true; }, 5},
        {"fountain", [](Cat& c) { c.current = WaitFountain{}; }, 4},
        {"purring", [](Cat& c) { c.purrUntil = c.clock + 1; }, 4},
        {"asleep on a window", [](Cat& c) {
             c.anim = AnimKind::sleep;
             c.support = Support::platform(1);
         }, 4.5},
        {"at the bowl", [](Cat& c) { c.usingProp = PropKind::bowl; }, 2},
    };
    for (const Case& k : cases) {
        // A new pet for each case, so that the points of one trait do not add to those of the
        // next.
        Cat& c = pet(Support::floor(), {300, 0});
        c.anim = AnimKind::idle;
        k.set(c);
        // The random part is the draw times 0.8, here 0.4; the expected column holds only what the
        // trait adds.
        random.script({0.5});
        EXPECT_DOUBLE_EQ(PhotoBooth::interest(c, random, facts), 0.4 + k.expected) << k.name;
    }
    // Compares addresses, so exactly this one pet holds the ball. With a draw of 0 the score is
    // the ball's share alone, as much as for a gift.
    facts.holdsBall = [&](const Cat& c) { return &c == &p; };
    random.script({0});
    EXPECT_DOUBLE_EQ(PhotoBooth::interest(p, random, facts), 6);
}

TEST_F(Photo, TheRegionPutsThePetNearTheBottomMiddle) {
    const Rect r = PhotoBooth::region({1000, 200}, 3);
    // At scale 3 the region is 150 by 62 art pixels, so 450 by 186 points. Half the width, 225,
    // lies on each side of the pet, and 9 art pixels, 27 points, lie below its feet.
    EXPECT_EQ(r, (Rect{1000 - 225, 200 - 27, 450, 186}));
    // Whole numbers make the picture, whatever the scale.
    EXPECT_EQ(PhotoBooth::pixelWidth, 600);
    EXPECT_EQ(PhotoBooth::pixelHeight, 248);
}

// ---- caption

TEST_F(Photo, CaptionRulesInOrder) {
    struct Case {
        const char* name;
        std::function<void(Cat& focus, Cat& other)> set;
        const char* expected;
    };
    // Twenty points from the focus at 300, close enough to count as company; without this the
    // other pet stays 600 points away and out of the caption.
    auto near = [](Cat& o) { o.pos = {320, 0}; };
    const std::vector<Case> cases{
        {"a sock", [](Cat& f, Cat&) { f.carrying = true; }, "Mia bringt dir eine Socke vom Nachbarn"},
        {"the ball", [](Cat& f, Cat&) { f.profile.name = "Rex"; f.isOutside = false; }, "Rex bringt dir das Bällchen"},
        {"two in the box", [&](Cat& f, Cat& o) { f.inBox = o.inBox = true; near(o); }, "Mia und Bo im selben Karton"},
        {"box far apart", [](Cat& f, Cat& o) { f.inBox = o.inBox = true; o.pos = {300 + 172, 0}; },
         "Mia im Karton. Natürlich."},
        {"asleep in the box", [](Cat& f, Cat&) { f.inBox = true; f.anim = AnimKind::sleep; }, "Mia schläft im Karton"},
        {"fountain", [](Cat& f, Cat&) { f.current = WaitFountain{}; }, "Mia wartet auf frisches Wasser"},
        {"yarn", [](Cat& f, Cat&) { f.current = ChaseYarn{}; }, "Mia jagt das Wollknäuel"},
        {"cup", [](Cat& f, Cat&) { f.current = SeekCup{}; }, "Mia und die Tasse. Gleich passiert's."},
        {"sun shared", [&](Cat& f, Cat& o) { f.anim = o.anim = AnimKind::sleep; f.pos = {100, 0}; o.pos = {120, 0}; },
         "Mia und Bo teilen sich die Sonne"},
        {"sun alone", [](Cat& f, Cat& o) { f.anim = o.anim = AnimKind::sleep; f.pos = {100, 0}; o.pos = {700, 0}; },
         "Mia sonnt sich"},
        {"cuddle", [&](Cat& f, Cat& o) { f.anim = o.anim = AnimKind::sleep; near(o); }, "Mia und Bo kuscheln"},
        {"asleep 41 pt below", [](Cat& f, Cat& o) { f.anim = o.anim = AnimKind::sleep; o.pos = {300, -41}; },
         "Mia macht ein Nickerchen"},
        {"asleep on a browser", [](Cat& f, Cat&) { f.anim = AnimKind::sleep; f.support = Support::platform(7); },
         "Mia schläft auf deinem Firefox-Fenster"},
        {"asleep on a nameless window", [](Cat& f, Cat&) { f.anim = AnimKind::sleep; f.support = Support::platform(8); },
         "Mia macht ein Nickerchen"},
        {"purring", [](Cat& f, Cat&) { f.purrUntil = f.clock + 5; }, "Mia schnurrt"},
        {"dog bowl", [](Cat& f, Cat&) { f.usingProp = PropKind::dogBowl; }, "Mia beim Fressen"},
        {"litter", [](Cat& f, Cat&) { f.usingProp = PropKind::litter; }, "Mia möchte bitte allein sein"},
        {"walks a window", [](Cat& f, Cat&) { f.anim = AnimKind::run; f.support = Support::platform(7); },
         "Mia spaziert über dein Firefox-Fenster"},
        {"jumps on a window", [](Cat& f, Cat&) { f.anim = AnimKind::jump; f.support = Support::platform(7); },
         "Mia springt auf dein Firefox-Fenster"},
        {"sits on a window", [](Cat& f, Cat&) { f.anim = AnimKind::idle; f.support = Support::platform(7); },
         "Mia sitzt auf deinem Firefox-Fenster"},
        {"loaf", [](Cat& f, Cat&) { f.anim = AnimKind::loaf; }, "Mia als Brotlaib"},
        {"roll", [](Cat& f, Cat&) { f.anim = AnimKind::roll; }, "Mia zeigt den Bauch (eine Falle)"},
        {"with a companion", [&](Cat& f, Cat& o) { f.anim = AnimKind::idle; near(o); }, "Mia und Bo"},
    };
    // The gift follows the carrying flag, so only the sock case gets one.
    facts.gift = [](const Cat& c) -> std::optional<GiftKind> {
        return c.carrying ? std::optional(GiftKind::sock) : std::nullopt;
    };
    // Goes by the name: the ball case renames its focus, and no other pet in the table matches.
    facts.holdsBall = [](const Cat& c) { return c.profile.name == "Rex"; };
    // The sunny patch is the floor left of 200. Pets start at 300 and 900, so only the cases that
    // move them there are in the sun.
    facts.inSun = [](Point p) { return p.x < 200 && p.y == 0; };
    // Window 7 has a name to put in the caption; for window 8, the nameless one, the sleeping pet
    // falls back to the plain nap.
    facts.appName = [](std::uint32_t w) -> std::optional<std::string> {
        if (w == 7)
            return "Firefox";
        return w == 8 ? std::optional<std::string>("") : std::nullopt;
    };
    for (const Case& c : cases) {
        Cat& focus = pet(Support::floor(), {300, 0});
        focus.profile.name = "Mia";
        focus.anim = AnimKind::idle;
        Cat& other = pet(Support::floor(), {900, 0});
        other.profile.name = "Bo";
        other.anim = AnimKind::idle;
        // Runs after the defaults, so a case can override the name, the pose or the place of
        // either pet.
        c.set(focus, other);
        EXPECT_EQ(PhotoBooth::caption(focus, {&focus, &other}, random, facts), c.expected) << c.name;
    }
}

TEST_F(Photo, RunningBeforeFiveIsForNoReasonAndAnIdlePetAloneGetsOneOfThree) {
    Cat& focus = pet(Support::floor(), {300, 0});
    focus.profile.name = "Mia";
    focus.anim = AnimKind::run;
    // The night rule ends exactly at 5: 4.99 is still night, 5 is not.
    facts.hour = 4.99;
    EXPECT_EQ(PhotoBooth::caption(focus, {&focus}, random, facts), "Mia, mitten in der Nacht, völlig grundlos");
    facts.hour = 5;
    EXPECT_EQ(PhotoBooth::caption(focus, {&focus}, random, facts), "Mia hat es eilig");

    focus.anim = AnimKind::idle;
    const std::pair<double, const char*> draws[]{
        {0, "Mia guckt dich an"}, {0.5, "Mia, einfach so"}, {0.99, "Mia wartet auf etwas"}};
    for (auto [draw, expected] : draws) {
        // One draw chooses among the three texts, and the values fall into the first, middle and
        // last third. The pet must be alone, as a companion nearby has a caption of its own.
        random.script({draw});
        EXPECT_EQ(PhotoBooth::caption(focus, {&focus}, random, facts), expected);
    }
}

// ---- picture

std::uint32_t pixel(const PixelImage& img, int x, int yFromBottom) {
    return img.pixel(x, img.height - 1 - yFromBottom);
}

// Turns colour parts from 0 to 1 into the pixel value the painter stores at full opacity, so that
// pixels can be compared exactly.
std::uint32_t opaque(PhotoBooth::Colour c) {
    return Painter::premultiplied(c.r, c.g, c.b, 1);
}

PixelImagePtr solid(int w, int h, std::uint32_t argb) {
    // The width is widened before the multiplication, so the product is computed in the size type
    // and not in int.
    return std::make_shared<PixelImage>(PixelImage{w, h, std::vector<std::uint32_t>(std::size_t(w) * h, argb)});
}

TEST(PhotoPicture, BackgroundAndFloorFollowTheHour) {
    struct Case {
        double hour;
        PhotoBooth::Colour bg, floor;
    };
    const PhotoBooth::Colour night{0.2, 0.23, 0.34}, day{0.96, 0.91, 0.83}, evening{0.95, 0.82, 0.68};
    const PhotoBooth::Colour nightFloor{0.38, 0.30, 0.27}, dayFloor{0.79, 0.63, 0.47};
    // Each limit is tested on both sides: night runs from 21 to before 6, day from 6 to before 17,
    // evening from 17 to before 21. The floor knows only two colours, and the evening keeps that
    // of the day.
    const Case cases[]{{20 + 59 / 60.0, evening, dayFloor}, {21, night, nightFloor}, {5 + 59 / 60.0, night, nightFloor},
                       {6, day, dayFloor},                  {16.99, day, dayFloor},  {17, evening, dayFloor}};
    for (const Case& c : cases) {
        PhotoBooth::Scene scene;
        // The feet at 27 less the 27 points below them put the region's lower edge at 0.
        scene.region = PhotoBooth::region({1000, 27}, 3); // bottom at 0
        scene.hour = c.hour;
        scene.floorY = 27; // the floor band is the lowest 9 art pixels
        auto img = PhotoBooth::render(scene);
        ASSERT_TRUE(img);
        EXPECT_EQ(img->width, 600);
        EXPECT_EQ(img->height, 248);
        EXPECT_EQ(pixel(*img, 300, 200), opaque(c.bg)) << c.hour;
        // The band of 27 points is 27 x 4 / 3 = 36 picture pixels high, so row 20 is floor and row
        // 40 is already background.
        EXPECT_EQ(pixel(*img, 2, 20), opaque(c.floor)) << c.hour; // between seams
        EXPECT_EQ(pixel(*img, 2, 40), opaque(c.bg)) << c.hour;
    }
}

TEST(PhotoPicture, SeamsStayOnTheScreenAndAHighFocusHasNoFloor) {
    PhotoBooth::Scene scene;
    scene.hour = 12;
    // The region starts at 130, which is no multiple of 120, so the test tells seams tied to the
    // screen from seams tied to the picture. The latter would move over the floor with the pet.
    scene.region = {130, 0, 450, 186}; // seams every 120 pt, 3 pt wide: at 240 and 360 and 480
    scene.floorY = 27;
    auto img = PhotoBooth::render(scene);
    const PhotoBooth::Colour f = PhotoBooth::floorColour(12);
    // A seam is the floor colour with every part at 80 percent.
    const std::uint32_t seam = opaque({f.r * 0.8, f.g * 0.8, f.b * 0.8});
    // Converts a screen x to a picture column, one pixel past the cut-off value to land inside the
    // seam: 240 gives 146.67, so column 147. A seam of 3 points covers 4 pixels, and 4 points
    // further on the plain floor is back.
    auto x = [](double pt) { return int((pt - 130) * 4 / 3) + 1; };
    for (double at : {240.0, 360.0, 480.0}) {
        EXPECT_EQ(pixel(*img, x(at), 10), seam) << at;
        EXPECT_EQ(pixel(*img, x(at + 4), 10), opaque(f)) << at;
    }
    EXPECT_EQ(pixel(*img, x(131), 10), opaque(f)); // the seam at 120 lies left of the region

    // The region now begins at 500, far above the floor line at 27, so even the lowest row shows
    // the background.
    scene.region = {130, 500, 450, 186};
    img = PhotoBooth::render(scene);
    EXPECT_EQ(pixel(*img, 300, 0), opaque(PhotoBooth::background(12)));
}

TEST(PhotoPicture, WindowsPetsBoxAndGiftsInTheirOrder) {
    PhotoBooth::Scene scene;
    scene.hour = 12;
    scene.region = {0, 0, 450, 186};
    // The floor line lies on the region's lower edge, which leaves no band to mix with the samples
    // below.
    scene.floorY = 0;
    // A window whose top at 150 a pet stands on: title bar 27 pt below, body under it.
    scene.windows.push_back({{30, 60, 300, 90}, 150});
    const std::uint32_t red = 0xffff0000, blue = 0xff0000ff, green = 0xff00ff00, white = 0xffffffff;
    // Pet in the box first in the list, drawn last; the box front covers its lower part.
    scene.pets.push_back({{solid(32, 32, red), {360, 10, 96, 96}}, true});
    // Overlaps the red pet between 360 and 426, where the samples show which of them was painted
    // later.
    scene.pets.push_back({{solid(32, 32, blue), {330, 10, 96, 96}}, false});
    scene.boxFront = PhotoBooth::Layer{solid(10, 4, green), {350, 10, 100, 40}};
    scene.gifts.push_back({solid(2, 2, white), {340, 80, 6, 6}});
    auto img = PhotoBooth::render(scene);
    // Takes screen points, as the layers above do: 450 points fill 600 pixels, so each counts 4 /
    // 3.
    auto at = [&](double x, double y) { return pixel(*img, int(x * 4 / 3), int(y * 4 / 3)); };
    EXPECT_EQ(at(100, 140), Painter::premultiplied(0.91, 0.91, 0.93, 1)); // title bar
    EXPECT_EQ(at(100, 100), Painter::premultiplied(0.99, 0.99, 1.0, 1));  // body
    const RGBA close = RGBA::fromHex("#FF5F57");
    // The middle of the close button: 9 points wide, 12 from the window's left edge and 9 above
    // the lower edge of the title bar, which centres it in the 27.
    EXPECT_EQ(at(30 + 12 + 4.5, 123 + 9 + 4.5), Painter::premultiplied(close.r / 255.0, close.g / 255.0, close.b / 255.0, 1));
    EXPECT_EQ(at(20, 100), opaque(PhotoBooth::background(12))); // left of the window
    EXPECT_EQ(at(340, 60), blue);                                  // only the blue pet there
    // Red comes first in the list and still covers blue, so being in the box decides the order,
    // not the place in the list.
    EXPECT_EQ(at(400, 80), red);                                   // the pet in the box over the other
    // The front reaches from 10 to 50 in height, so it hides the lower part of the pet, while the
    // sample at 80 above it stays red.
    EXPECT_EQ(at(400, 30), green);                                 // the box front over it
    EXPECT_EQ(at(342, 82), white);                                 // the gift over all
}

// ---- file

std::tm moment() {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 6;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 7;
    return t;
}

TEST(PhotoFile, TwoPhotosInOneSecondKeepBoth) {
    TempDir tmp("px-photo");
    // Neither of the two folders is made here, so saving has to create the whole path.
    const auto folder = tmp.path / "Bilder" / "Purrmanorix";
    EXPECT_EQ(PhotoBooth::fileName(moment()), "Katzenfoto 2026-12-06 um 09.05.07.png");
    EXPECT_EQ(PhotoBooth::dateText(moment()), "6. Dezember 2026, 09:05");
    auto first = PhotoBooth::save("first", folder, moment());
    // The same moment again gives the same name; the second photo must get a number and not
    // replace the first.
    auto second = PhotoBooth::save("second", folder, moment());
    // Both results are read through * below, which is only allowed when they hold a path, so the
    // test stops here on a failure.
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->filename(), "Katzenfoto 2026-12-06 um 09.05.07.png");
    EXPECT_EQ(second->filename(), "Katzenfoto 2026-12-06 um 09.05.07 (2).png");
    auto read = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Reading back the first file shows that the second save did not touch its content.
    EXPECT_EQ(read(*first), "first");
    EXPECT_EQ(read(*second), "second");
}

TEST(PhotoFile, AnUnwritableFolderIsAnErrorAndLeavesNothing) {
    TempDir tmp("px-photo");
    // A regular file stands where a folder is needed, so the path cannot be created whatever
    // rights the user has. The unnamed stream closes at the end of the statement, so the file is
    // there before the save.
    std::ofstream(tmp.path / "plain") << "x";
    auto r = PhotoBooth::save("png", tmp.path / "plain" / "Purrmanorix", moment());
    ASSERT_FALSE(r);
    // The error text has to name the folder that failed, not merely say that something went wrong.
    EXPECT_NE(r.error().describe().find("plain/Purrmanorix"), std::string::npos) << r.error().describe();
}

} // namespace
} // namespace px::test
