/*
 * Drives the introduction frame by frame on a fake desktop and checks its bubbles: when they
 * appear, what they say, where they stand and how they fade. A run begins with start(), which asks
 * the introduce callback; catArrived() then opens a pet's hello bubble, allIn() lets the tips
 * follow, and tick() moves time on. The fixture's fields for mouse, tray and full-screen hiding
 * are read through callbacks, so a test changes the desktop by assigning them between ticks. The
 * layout of a bubble is also checked by itself, without an introduction.
 */
#include "PetFixture.h"

#include "app/onboarding/BubbleView.h"
#include "app/onboarding/Intro.h"
#include "app/onboarding/IntroWords.h"
#include "kit/props/DogText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace px::test {
namespace {

// Fixed metrics: 7 points a character for the title, 6 for the text (wrapping at 250), 17 and 15
// points a line. The picture is opaque but for a clear column at each side.
class FakeBubbleArt final : public BubbleArt {
  public:
    int renders = 0;
    Measure measure(const std::string& title, const std::string& text) override {
        // size() counts bytes, so an umlaut counts twice. 25 bytes are 150 points on one line; 50
        // bytes are 300 points, which wrap to 250 wide and two lines, 30 high.
        double textWidth = 6.0 * double(text.size());
        double lines = std::ceil(textWidth / BubbleView::maxText);
        return {{7.0 * double(title.size()), 17}, {std::min(textWidth, BubbleView::maxText), 15 * lines}};
    }
    PixelImagePtr render(const BubbleView&, Size size, double scale) override {
        ++renders;
        auto img = std::make_shared<PixelImage>();
        img->width = int(size.width * scale);
        img->height = int(size.height * scale);
        img->argb.assign(std::size_t(img->width * img->height), 0xFFFFFFFFu);
        // The clear first and last columns let a test see that the input mask follows the picture
        // and not the window's rectangle.
        for (int y = 0; y < img->height; ++y) {
            img->argb[std::size_t(y * img->width)] = 0;
            img->argb[std::size_t(y * img->width + img->width - 1)] = 0;
        }
        return img;
    }
};

struct IntroFixture : PetFixture {
    FakeBubbleArt art;
    std::vector<std::string> notes;
    bool mayIntroduce = true;
    int introduceCalls = 0;
    Point mouse{700, 300};
    // Empty means the status item has no known place; its tip then goes to the corner of the
    // primary screen.
    std::optional<Rect> tray;
    bool hidden = false;
    std::vector<bool> statusTips; // what the intro said about its tip at the status item
    const Rect screen{0, 0, 1440, 900};
    // Stands last because makeParts() hands out references to the members above and callbacks that
    // read them; it is also the first to be destroyed.
    Intro intro{makeParts()};

    Intro::Collaborators makeParts() {
        Intro::Collaborators c{overlays, art, roster, settings};
        c.introduce = [this] {
            ++introduceCalls;
            return mayIntroduce;
        };
        // Counts every pet in the roster, also one that never greets, and such a pet holds the
        // tips back.
        c.petCount = [this] { return roster.cats.size(); };
        c.screenAt = [this](Point) -> std::optional<Rect> { return screen; };
        c.hides = [this](Point) { return hidden; };
        c.mouse = [this] { return mouse; };
        c.statusItem = [this] { return tray; };
        c.primaryScreen = [this]() -> std::optional<Rect> { return screen; };
        c.statusTipShown = [this](bool shown) { statusTips.push_back(shown); };
        c.items = &items;
        c.note = [this](std::string_view line) { notes.emplace_back(line); };
        return c;
    }

    Cat& pet(const std::string& name, double x) {
        Cat& c = standing(Support::floor(), {x, 0}, name);
        // A fixed character gives a fixed description, "Neugierig und verschmust.", on which the
        // widths in the tests below rest.
        c.profile.personality = Personality{0.1, 0.2, 0.9, 0.1, 0.5};
        return c;
    }
    // The frame loop's ticks, without moving the pets.
    void tick(double seconds, double dt = 1.0 / 30) {
        // The small margin keeps rounding in the sum of the steps from adding a frame: tick(1.0 /
        // 30) is exactly one.
        for (double t = 0; t < seconds - 1e-9; t += dt)
            intro.tick(dt);
    }
    // 63 points: a title line of 17, a gap of 3, one text line of 15, and the 28 that a bubble
    // adds to its height around them.
    double helloHeight() const { return 17 + 3 + 15 + 20 + 8; }
    bool noted(const std::string& line) const {
        return std::find(notes.begin(), notes.end(), line) != notes.end();
    }
};

// A fixture of its own for each desktop a test needs.
struct IntroDesk final : IntroFixture {
    // GoogleTest leaves TestBody pure virtual. The empty override lets a plain TEST create one or
    // several desks as local variables, for which the framework runs no SetUp.
    void TestBody() override {}
};

TEST(Intro, StartsOnceAndOnlyWhenTheRosterIntroduces) {
    IntroDesk f;
    f.mayIntroduce = false;
    f.intro.start();
    EXPECT_FALSE(f.intro.running());
    EXPECT_TRUE(f.notes.empty());
    f.mayIntroduce = true;
    f.intro.start();
    EXPECT_TRUE(f.intro.running());
    EXPECT_EQ(f.notes, std::vector<std::string>{"intro starts"});
    f.intro.start();
    // One call was refused and one accepted; the third start() came while the introduction ran and
    // did not ask again.
    EXPECT_EQ(f.introduceCalls, 2);
}

TEST(Intro, TheWelcomeOfAStartWaitsUntilPetsAreHere) {
    IntroDesk f;
    // Presence's first answer places no pet here: the roster cannot introduce anyone yet.
    f.mayIntroduce = false;
    // Unlike start(), this remembers a refusal and asks again from tick() until the pets can be
    // introduced.
    f.intro.startWhenPetsAreHere();
    EXPECT_FALSE(f.intro.running());
    EXPECT_TRUE(f.intro.waiting());
    f.tick(2);
    EXPECT_FALSE(f.intro.running());
    EXPECT_GT(f.introduceCalls, 1); // asked again while it waits
    // The pets come home: the introduction starts with the next frame, once.
    f.mayIntroduce = true;
    f.tick(1.0 / 30);
    EXPECT_TRUE(f.intro.running());
    EXPECT_FALSE(f.intro.waiting());
    EXPECT_EQ(f.notes, std::vector<std::string>{"intro starts"});
    const int calls = f.introduceCalls;
    f.tick(1);
    // Once it has started, the ticks stop asking.
    EXPECT_EQ(f.introduceCalls, calls);

    // Started any other way (the settings' button), a refusal is the answer: nothing waits.
    IntroDesk g;
    g.mayIntroduce = false;
    g.intro.start();
    EXPECT_FALSE(g.intro.waiting());
    g.mayIntroduce = true;
    g.tick(1);
    EXPECT_FALSE(g.intro.running());
    EXPECT_EQ(g.introduceCalls, 1);
}

TEST(Intro, EachPetGreetsOnceWithItsNameAndCharacter) {
    IntroDesk f;
    Cat& nelo = f.pet("Nelo", 400);
    f.intro.catArrived(nelo);
    EXPECT_TRUE(f.intro.bubbles().empty()) << "not while no introduction runs";
    f.intro.start();
    f.intro.catArrived(nelo);
    // The second arrival of the same pet must not open a second bubble.
    f.intro.catArrived(nelo);
    ASSERT_EQ(f.intro.bubbles().size(), 1u);
    const auto& b = *f.intro.bubbles()[0];
    EXPECT_EQ(b.view().title, "Hallo, ich bin Nelo!");
    EXPECT_EQ(b.view().text, IntroWords::describe(nelo.profile.personality));
    EXPECT_EQ(b.view().text, "Neugierig und verschmust.");
    EXPECT_TRUE(f.noted("intro Nelo"));
    EXPECT_EQ(b.life, 6);
}

TEST(Intro, AHelloBubbleStandsOverItsPetAndFadesInAndOut) {
    IntroDesk f;
    f.settings.set(&SettingsValues::scale, 2.0);
    Cat& nelo = f.pet("Nelo", 400.4);
    f.intro.start();
    f.intro.catArrived(nelo);
    auto& b = *f.intro.bubbles()[0];
    auto& w = b.window();
    EXPECT_EQ(w.level(), 6);
    EXPECT_TRUE(w.ignoresMouse());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.alpha(), 0);
    const Rect r = w.frame();
    // The text is wider than the title: 25 characters at 6 points, and the padding.
    EXPECT_EQ(r.width, 25 * 6 + 20);
    EXPECT_EQ(r.height, f.helloHeight());
    // 400.4 - 85 is 315.4, so the window stands at the whole point 315.
    EXPECT_EQ(r.x, std::round(400.4 - r.width / 2));
    // 2.0 * 26 * 1.05 is 54.6, rounded to 55. The height grows with the scale setting, and y
    // counts upwards from the floor.
    EXPECT_EQ(r.y, std::round(2.0 * 26 * 1.05));
    EXPECT_FALSE(b.view().pointsUp);
    // Fade in over 0.25 s, out over the last 0.4 s.
    struct At {
        double age, alpha;
    };
    double age = 0;
    // With a life of 6 s, 0.125 / 0.25 is half way in and (6 - 5.8) / 0.4 half way out. Each tick
    // passes only the difference to the age before.
    for (At at : {At{0.125, 0.5}, At{0.25, 1}, At{3, 1}, At{5.8, 0.5}}) {
        f.intro.tick(at.age - age);
        age = at.age;
        ASSERT_EQ(f.intro.bubbles().size(), 1u);
        EXPECT_NEAR(w.alpha(), at.alpha, 1e-9) << "at " << at.age;
    }
    // It follows its pet.
    nelo.pos.x = 600;
    f.intro.tick(0.1);
    EXPECT_EQ(w.frame().x, std::round(600 - r.width / 2));
    // Brings the age from 5.9 to 6.01, just past the bubble's life.
    f.intro.tick(0.11);
    EXPECT_TRUE(f.intro.bubbles().empty());
}

TEST(Intro, AGonePetEndsItsBubbleAPetOutsideKeepsIt) {
    IntroDesk f;
    Cat& nelo = f.pet("Nelo", 400);
    Cat& trixa = f.pet("Trixa", 800);
    f.intro.start();
    f.intro.catArrived(nelo);
    f.intro.catArrived(trixa);
    trixa.isOutside = true;
    // Takes the pet out of the roster, so the reference `nelo` is not used after this.
    std::erase_if(f.roster.cats, [](const CatPtr& c) { return c->profile.name == "Nelo"; });
    f.intro.tick(0.1);
    ASSERT_EQ(f.intro.bubbles().size(), 1u);
    EXPECT_EQ(f.intro.bubbles()[0]->view().title, "Hallo, ich bin Trixa!");
    // Together with the tick before, this makes 6.05 s: Trixa's bubble ends by its age, not
    // because she is outside.
    f.tick(5.95);
    EXPECT_TRUE(f.intro.bubbles().empty());
}

TEST(Intro, BubblesStayOnTheScreenWithTheTailOnTheirPet) {
    IntroDesk f;
    struct Case {
        const char* what;
        double petX;
        double windowX; // NaN: centred on the pet
    };
    const double w = 25 * 6 + 20; // "Neugierig und verschmust." is the wider line
    // At the left edge the window would start at 20 - 85 = -65 and is held at 8, so the tip moves
    // by -73. At the right it would start at 1345 and is held at 1262, moving the tip by 83.
    for (const auto& c : std::vector<Case>{
             {"left edge", 20, 8}, {"right edge", 1430, 1440 - 8 - w}, {"middle", 700, std::nan("")}}) {
        IntroDesk g;
        Cat& pet = g.pet("Abcd", c.petX);
        g.intro.start();
        g.intro.catArrived(pet);
        auto& b = *g.intro.bubbles()[0];
        const double desired = c.petX - w / 2;
        const double x = std::isnan(c.windowX) ? std::round(desired) : c.windowX;
        EXPECT_EQ(b.window().frame().x, x) << c.what;
        EXPECT_NEAR(b.view().tipOffset, std::isnan(c.windowX) ? 0 : desired - x, 1e-9) << c.what;
        // The tail points at the pet, up to 16 points from the bubble's edges.
        auto parts = b.view().parts({w, 80}, g.art.measure(b.view().title, b.view().text));
        // For the left edge the pet is 12 points into the window, which is raised to 16; for the
        // right edge 168 is lowered to 154.
        EXPECT_NEAR(parts.tipX, std::clamp(c.petX - x, 16.0, w - 16), 1e-9) << c.what;
    }
}

TEST(Intro, BubbleSizesAndParts) {
    struct Case {
        const char* what;
        BubbleArt::Measure m;
        Size size;
    };
    // The width is the wider line plus 20 and at least 60: 20.5 gives 60, while 100.2 gives 120.2
    // and so 121. Title and text heights are rounded up one by one, 16.1 to 17 and 14.5 to 15,
    // before they are added.
    for (const auto& c :
         std::vector<Case>{{"short texts are 60 wide", {{12, 17}, {20.5, 15}}, {60, 17 + 3 + 15 + 28}},
                           {"long text at most 270", {{40, 17}, {250, 45.2}}, {270, 17 + 3 + 46 + 28}},
                           {"heights round up", {{100.2, 16.1}, {30, 14.5}}, {121, 17 + 3 + 15 + 28}}}) {
        EXPECT_EQ(BubbleView::fittingSize(c.m), c.size) << c.what;
    }
    BubbleView down;
    BubbleArt::Measure m{{80, 17}, {120, 30}};
    const Size size = BubbleView::fittingSize(m); // 140 x 78
    auto p = down.parts(size, m);
    // In the parts, y runs down from the top of the view. The body stops at 69 and leaves the rest
    // of the 78 points to the tail, whose tip is at 77.
    EXPECT_EQ(p.body, (Rect{1, 1, 138, 68}));
    // A tail pointing down leans: its tip lies 2 points left of the middle, 70. Pointing up, it
    // ends exactly at tipX.
    EXPECT_EQ(p.tail[1], (Point{68, 77}));
    EXPECT_EQ(p.tail[0], (Point{63, 68}));
    EXPECT_EQ(p.tail[2], (Point{76, 68}));
    EXPECT_EQ(p.cover, (Rect{64.5, 66.5, 11, 2}));
    EXPECT_EQ(p.title, (Rect{11, 11, 250, 17}));
    EXPECT_EQ(p.text, (Rect{11, 29, 250, 32}));
    BubbleView up;
    up.pointsUp = true;
    up.tipOffset = -100;
    p = up.parts(size, m);
    // The tail now takes the room at the top, so body and title both move down by 8.
    EXPECT_EQ(p.body, (Rect{1, 9, 138, 68}));
    // 70 - 100 would lie outside the bubble, so the tip is held 16 points from the edge; the
    // opposite offset ends at 124.
    EXPECT_EQ(p.tipX, 16);
    EXPECT_EQ(p.tail[1], (Point{16, 1}));
    EXPECT_EQ(p.cover, (Rect{10.5, 9.5, 11, 2}));
    EXPECT_EQ(p.title.y, 19);
    up.tipOffset = 100;
    EXPECT_EQ(up.parts(size, m).tipX, 140 - 16);
}

struct TipRun {
    std::vector<std::string> texts;
    // Seconds since runTips() began, not since the introduction started.
    std::vector<double> shownAt;
    std::vector<Bubble::Anchor> anchors;
};

// Ticks until the introduction is over (or `limit` seconds), writing down every tip.
TipRun runTips(IntroDesk& f, double limit = 120) {
    TipRun run;
    const Bubble* last = nullptr;
    double t = 0;
    // t is the time before the tick, so a tip is written down up to a frame early; the tests allow
    // 0.1 s for it.
    for (; t < limit && f.intro.running(); t += 1.0 / 30) {
        f.intro.tick(1.0 / 30);
        if (f.intro.tip() && f.intro.tip() != last) {
            last = f.intro.tip();
            run.texts.push_back(last->view().text);
            run.shownAt.push_back(t);
        }
        // A new tip is told from the old one by its address, and a later bubble may get the same
        // address. Forgetting the old one during the pause between tips keeps the next from being
        // missed.
        if (!f.intro.tip())
            last = nullptr;
    }
    return run;
}

TEST(Intro, TipsFollowTheHelloBubblesOneAtATime) {
    IntroDesk f;
    Cat& nelo = f.pet("Nelo", 300);
    Cat& trixa = f.pet("Trixa", 900);
    f.mouse = {850, 500};
    f.tray = Rect{1300, 876, 24, 24};
    f.intro.start();
    f.intro.catArrived(nelo);
    // Trixa arrives 2 s after Nelo, so her bubble is the last to go, 6 s after runTips() begins.
    f.tick(2);
    f.intro.catArrived(trixa);
    f.intro.allIn();
    EXPECT_TRUE(f.intro.tipsStarted());
    // The total is what is planned: it includes the bowl's tip, although there is no bowl and that
    // tip is skipped later.
    EXPECT_EQ(f.intro.tipsTotal(), 3);
    auto run = runTips(f);
    EXPECT_FALSE(f.intro.running());
    EXPECT_TRUE(f.noted("intro done"));
    ASSERT_EQ(run.texts.size(), 2u) << "no bowl: its tip is skipped";
    EXPECT_EQ(run.texts[0],
              "Pack eine Katze mit der Maus und setz sie woanders hin. Ein Klick streichelt sie.");
    EXPECT_EQ(run.texts[1], "Hier oben im Menü: Laserpointer, Leckerlis, Spielzeug, Foto und alles andere.");
    // The first waits for Trixa's hello bubble to go, then 1.5 s; the next one 0.8 s after the
    // first is gone (9 s).
    EXPECT_NEAR(run.shownAt[0], 6 + 1.5, 0.1);
    EXPECT_NEAR(run.shownAt[1] - run.shownAt[0], 9 + 0.8, 0.1);
    // Trixa is nearer the pointer; the status item's tip hangs below the tray icon.
    EXPECT_TRUE(f.noted("intro tip at 900,27: Pack eine Katze mit der Maus u"));
    // The tray icon spans 1300 to 1324, so its middle is 1312, and the tip points 4 points below
    // its lower edge at 876. The note keeps the first 30 characters of the text, with ü as one.
    EXPECT_TRUE(f.noted("intro tip at 1312,872: Hier oben im Menü: Laserpointe"));
}

TEST(Intro, TheStatusItemTipHangsBelowItsAnchor) {
    for (bool withTray : {true, false}) {
        IntroDesk f;
        Cat& nelo = f.pet("Nelo", 300);
        if (withTray)
            f.tray = Rect{1000, 876, 24, 24};
        f.intro.start();
        f.intro.catArrived(nelo);
        f.intro.allIn();
        Bubble* menuTip = nullptr;
        // The pet's tip comes first, so the search goes on until the text matches; the menu tip is
        // due after about 6 + 1.5 + 9 + 0.8 = 17.3 s.
        for (double t = 0; t < 30 && !menuTip; t += 1.0 / 30) {
            f.intro.tick(1.0 / 30);
            if (f.intro.tip() && f.intro.tip()->view().title == "Tipp" &&
                f.intro.tip()->view().text.starts_with("Hier oben"))
                menuTip = f.intro.tip();
        }
        ASSERT_TRUE(menuTip);
        EXPECT_EQ(f.statusTips, std::vector<bool>{true}) << "the status item keeps its tooltip back";
        EXPECT_TRUE(menuTip->view().pointsUp);
        const Rect r = menuTip->window().frame();
        // Without a tray: the top right of the primary monitor.
        const Point at = withTray ? Point{1012, 872} : Point{1424, 896};
        EXPECT_EQ(r.y, std::round(at.y - r.height));
        EXPECT_LE(r.maxX(), 1440 - 8);
        // Near the corner the bubble cannot be centred on its anchor. 270 wide, it starts at 1162
        // with its middle at 1297, and the tail makes up the 127 points to 1424.
        EXPECT_NEAR(r.x + r.width / 2 + menuTip->view().tipOffset, at.x, 0.5);
        // Once the tip is gone the tooltip may show again.
        for (double t = 0; t < Intro::tipLife + 1 && f.statusTips.size() < 2; t += 1.0 / 30)
            f.intro.tick(1.0 / 30);
        EXPECT_EQ(f.statusTips, (std::vector<bool>{true, false}));
    }
}

TEST(Intro, BowlAndBallTipsWhenThereAreSuch) {
    IntroDesk f;
    Cat& nelo = f.pet("Nelo", 300);
    f.items.props[PropKind::dogBowl] = {{500, 0}, Support::floor()};
    PetItems::Toy ball;
    ball.pos = {700, 0};
    ball.support = Support::floor();
    ball.height = 12;
    f.items.toys[ToyKind::ball] = ball;
    f.intro.start();
    f.intro.catArrived(nelo);
    f.intro.allIn();
    // The ball adds a fourth tip to the plan, one more than on a desktop without it.
    EXPECT_EQ(f.intro.tipsTotal(), 4);
    auto run = runTips(f);
    ASSERT_EQ(run.texts.size(), 4u);
    EXPECT_EQ(run.texts[2], "Ein Klick auf den Napf füllt Futter nach. Ist er leer, wird gemault.");
    EXPECT_EQ(run.texts[3], DogText::desktopBallTip);
    // The dog bowl stands in for the cat bowl; the ball's tip stands on the ball.
    EXPECT_TRUE(f.noted("intro tip at 500,5: Ein Klick auf den Napf füllt F"));
    // The tip stands 4 points above the top of the ball, which is 12 high.
    EXPECT_TRUE(f.noted("intro tip at 700,16: Zieh das Bällchen und lass los"));

    // A ball held in the hand when its tip comes up: the tip is skipped.
    IntroDesk g;
    Cat& trixa = g.pet("Trixa", 300);
    // The first desk has its own copy of the ball, so this changes only the one put on the second
    // desk.
    ball.support = Support::held();
    g.items.toys[ToyKind::ball] = ball;
    g.intro.start();
    g.intro.catArrived(trixa);
    g.intro.allIn();
    EXPECT_EQ(g.intro.tipsTotal(), 4);
    // The plan still counts four, but with no bowl and the ball in the hand only the pet's and the
    // menu's tips appear.
    EXPECT_EQ(runTips(g).texts.size(), 2u);
}

TEST(Intro, PetsThatNeverComeInHoldTheTipsFortySeconds) {
    IntroDesk f;
    Cat& nelo = f.pet("Nelo", 300);
    f.pet("Wumbi", 600); // on another device: it never greets
    f.intro.start();
    f.intro.catArrived(nelo);
    f.intro.allIn();
    auto run = runTips(f);
    ASSERT_FALSE(run.shownAt.empty());
    // Nelo's bubble is long gone by then. The tips wait for the second pet in the count until 40 s
    // are over, and then the usual 1.5 s follow.
    EXPECT_NEAR(run.shownAt[0], 40 + 1.5, 0.1);
}

TEST(Intro, AClickOnATipClosesItAndTheNextFollows) {
    IntroDesk f;
    Cat& nelo = f.pet("Nelo", 300);
    f.intro.start();
    f.intro.catArrived(nelo);
    f.intro.allIn();
    for (double t = 0; t < 10 && !f.intro.tip(); t += 1.0 / 30)
        f.intro.tick(1.0 / 30);
    ASSERT_TRUE(f.intro.tip());
    f.tick(1);
    auto* first = f.intro.tip();
    // The input mask and deliver() belong to the fake window, hence the cast.
    auto& w = static_cast<FakeOverlayWindow&>(first->window());
    EXPECT_FALSE(w.ignoresMouse());
    // Its own pixels take the click, the clear sides let it through.
    EXPECT_TRUE(w.inputMask().at(5, 5));
    EXPECT_FALSE(w.inputMask().at(0, 5));
    w.deliver({OverlayMouseEvent::Kind::down, MouseButton::left, {}});
    f.tick(0.2);
    ASSERT_EQ(f.intro.tip(), first);
    // The click leaves the tip 0.3 s to live. After 0.2 s, 0.1 s remains of a 0.4 s fade, so the
    // alpha is about 0.25.
    EXPECT_NEAR(w.alpha(), (0.3 - 0.2) / 0.4, 0.05);
    f.tick(0.1 + 1.0 / 30);
    EXPECT_FALSE(f.intro.tip());
    double wait = 0;
    // The pause before the next tip counts from the end of the closed one, just as after a tip
    // that ran its full time.
    while (!f.intro.tip() && wait < 5) {
        f.intro.tick(1.0 / 30);
        wait += 1.0 / 30;
    }
    EXPECT_NEAR(wait, 0.8, 0.05);
}

TEST(Intro, ABubbleHiddenByAFullScreenApplicationLivesOn) {
    IntroDesk f;
    Cat& nelo = f.pet("Nelo", 300);
    f.intro.start();
    f.intro.catArrived(nelo);
    f.hidden = true;
    f.tick(1);
    ASSERT_EQ(f.intro.bubbles().size(), 1u);
    EXPECT_TRUE(f.intro.bubbles()[0]->hidden());
    EXPECT_EQ(f.intro.bubbles()[0]->window().alpha(), 0);
    f.hidden = false;
    f.tick(1);
    EXPECT_EQ(f.intro.bubbles()[0]->window().alpha(), 1);
    // 1 s hidden, 1 s shown and these 4.1 s make 6.1: the time spent hidden counts towards the
    // bubble's life of 6 s.
    f.tick(4.1);
    EXPECT_TRUE(f.intro.bubbles().empty());
}

TEST(Intro, APetGreetingAtItsIntroductionSpotIsIntroduced) {
    IntroDesk f;
    f.random.lenient = true;
    Cat& nelo = f.pet("Nelo", 300);
    // Connects the pets to the introduction, so the greeting has to come from the pet's own
    // behaviour; the test never calls catArrived() itself.
    f.context.intro = &f.intro;
    f.intro.start();
    nelo.comeIn(1400, 0, 1100);
    // Gives the pet at most 60 s of frames to walk in and greet, and stops as soon as it has.
    for (int i = 0; i < 60 * 30 && !f.noted("intro Nelo"); ++i)
        f.pets.frame(1.0 / 30);
    EXPECT_TRUE(f.noted("intro Nelo"));
    EXPECT_EQ(f.intro.bubbles().size(), 1u);
}

} // namespace
} // namespace px::test
