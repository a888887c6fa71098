/*
 * Checks the numbered test shots of pets, menu and account tab by running TestShot against a fake
 * screen, a virtual queue and a temporary folder, then reading the PNG files back. The fixture
 * builds the TestShot on first use and hands it callbacks that read and count in the fixture's own
 * fields, so a test sets those fields, takes shots, and compares notes, files and counters. Pet
 * and menu shots are checked right after the call, while an account shot needs the queue advanced
 * first. The last test leaves the fixture aside and asks a real roster which pets a shot would
 * contain.
 */
#include "PetFixture.h"

#include "app/automation/TestShot.h"
#include "app/roster/CatManager.h"
#include "app/world/TextRenderer.h"
#include "kit/core/Environment.h"
#include "kit/sprites/PixelCanvas.h"
#include "platform/fake/FakeScreenGrab.h"
#include "tests/common/TempDir.h"

#include <cmath>

namespace px::test {
namespace {

// Labels as black boxes, 6 x 13 pixels a character at 11 points.
class ShotLabelText final : public TextRenderer {
  public:
    Size measure(std::string_view text, double pointSize) override {
        // At 11 points the height is 1.2 * 11 = 13.2, rounded up to 14 rows; the label checks
        // further down count on that 14.
        return {6.0 * double(text.size()), std::ceil(1.2 * pointSize)};
    }
    // Takes its size from measure(), so the bitmap fills exactly the box that was measured. The
    // colour argument is ignored: opaque black can't be confused with the grey ground or the
    // grabbed screen pixels.
    PixelImagePtr render(std::string_view text, double pointSize, RGBA) override {
        Size s = measure(text, pointSize);
        auto img = std::make_shared<PixelImage>();
        img->width = int(s.width);
        img->height = int(s.height);
        img->argb.assign(std::size_t(img->width) * img->height, 0xff000000u);
        return img;
    }
};

struct TestShots : ::testing::Test {
    // Members are built in this order, and later ones use earlier ones: queue needs clock, and env
    // takes the shots folder from dir.path. The shots folder itself isn't created here, which lets
    // a test check that it never appears.
    TempDir dir;
    FakeMediaClock clock{100};
    VirtualMainQueue queue{&clock};
    FakeEnvironment env{{"PX_TEST_SHOT", (dir.path / "shots").string()}};
    FakeScreenGrab grab;
    ShotLabelText text;
    std::vector<std::string> notes;
    std::vector<TestShot::Entry> entries;
    int windowsShown = 0, windowsClosed = 0, menusDrawn = 0, accountsDrawn = 0;
    bool menuDrawable = true, accountDrawable = true;
    // Declared last so that it is destroyed first, while the fields its callbacks reach through
    // `this` still exist.
    std::unique_ptr<TestShot> shots;

    // Creates the TestShot once and returns the same one afterwards, so the shot number runs on
    // within a test. The callbacks capture `this` and read the fields when they are called;
    // entries or the drawable flags may therefore change between two shots.
    TestShot& shot() {
        if (!shots) {
            TestShot::Collaborators c{env, queue};
            c.grab = &grab;
            c.text = &text;
            c.note = [this](std::string_view t) { notes.emplace_back(t); };
            c.entries = [this] { return entries; };
            // The panel drawn off the screen: a picture of 40 x 20, handed over at once.
            c.menuShot = [this] {
                ++menusDrawn;
                PixelCanvas panel(40, 20);
                panel.fill(RGBA{0xF0, 0xE0, 0xD0, 255});
                // An empty byte vector means there is no picture. The title is returned all the
                // same, because the note still needs it, and menusDrawn has already counted the
                // call.
                if (!menuDrawable)
                    return TestShot::MenuShot{"Alle schlafen", {}};
                return TestShot::MenuShot{"Alle schlafen",
                                          panel.pngData().value_or(std::vector<std::uint8_t>{})};
            };
            // The account tab draws itself: a picture of 30 x 50, or none when it cannot.
            c.showAccount = [this]() -> std::optional<TestShot::ShotWindow> {
                ++windowsShown;
                // Runs when the shot asks for the picture, not when the window opens. That is why
                // windowsShown and accountsDrawn are counted separately.
                auto picture = [this] {
                    ++accountsDrawn;
                    PixelCanvas tab(30, 50);
                    tab.fill(RGBA{0x20, 0x40, 0x60, 255});
                    return accountDrawable ? tab.pngData().value_or(std::vector<std::uint8_t>{})
                                           : std::vector<std::uint8_t>{};
                };
                return TestShot::ShotWindow{picture, [this] { ++windowsClosed; }};
            };
            shots = std::make_unique<TestShot>(std::move(c));
        }
        return *shots;
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(dir.path / "shots" / name); }
};

TEST_F(TestShots, OneNumberCountsEveryKindAndTheLinesSayWhatWasTaken) {
    entries = {{{100, 100, 32, 32}, "Mia"}, {{200, 100, 40, 32}, "Bello (Hund)"}};
    shot().save();
    shot().saveMenu();
    shot().saveAccount();
    // Three shots were asked for but two lines are there: the account's line comes together with
    // its picture, after the delay.
    EXPECT_EQ(notes, (std::vector<std::string>{"test shot 1: Mia, Bello (Hund)",
                                               "test menu shot 2: Alle schlafen"}));
    EXPECT_TRUE(exists("pets-1.png"));
    // The panel is drawn off the screen and written at once; the account window is drawn once it
    // had time to ask the service, and put away again. Neither is read off the screen.
    EXPECT_TRUE(exists("menu-2.png"));
    EXPECT_EQ(menusDrawn, 1);
    EXPECT_FALSE(exists("konto-3.png"));
    EXPECT_EQ(accountsDrawn, 0);
    // Moves virtual time to the moment the account shot is due, so the test needs no real waiting.
    queue.advance(TestShot::accountDelay);
    EXPECT_TRUE(exists("konto-3.png"));
    EXPECT_EQ(notes.back(), "test account shot 3");
    EXPECT_EQ(windowsShown, 1);
    EXPECT_EQ(accountsDrawn, 1);
    EXPECT_EQ(windowsClosed, 1);
    EXPECT_EQ(grab.grabbed.size(), 2u) << "only the two pets are read off the screen";

    auto account = PixelCanvas::load(dir.path / "shots" / "konto-3.png");
    ASSERT_TRUE(account);
    EXPECT_EQ(account->width(), 30);
    EXPECT_EQ(account->height(), 50);
    // Row 40 exists in a picture 50 high but not in one 30 high, so this pixel also tells the two
    // sides apart.
    EXPECT_EQ(account->at(5, 40), (RGBA{0x20, 0x40, 0x60, 255}));

    auto menu = PixelCanvas::load(dir.path / "shots" / "menu-2.png");
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->width(), 40);
    EXPECT_EQ(menu->height(), 20);
    EXPECT_EQ(menu->at(3, 3), (RGBA{0xF0, 0xE0, 0xD0, 255}));
}

TEST_F(TestShots, NobodyOnTheDesktopUsesUpANumberWithoutAPicture) {
    // With no entries the shot writes a note and no file, yet takes number 1. Mia's picture is
    // therefore pets-2.png.
    shot().save();
    entries = {{{100, 100, 32, 32}, "Mia"}};
    shot().save();
    EXPECT_EQ(notes, (std::vector<std::string>{"test shot 1: nobody", "test shot 2: Mia"}));
    EXPECT_FALSE(exists("pets-1.png"));
    EXPECT_TRUE(exists("pets-2.png"));
}

TEST_F(TestShots, WithoutTheFolderVariableNothingHappensAtAll) {
    // Cleared before the first shot() call, so the TestShot is built and used without the
    // variable.
    env.values.clear();
    entries = {{{100, 100, 32, 32}, "Mia"}};
    shot().save();
    shot().saveMenu();
    shot().saveAccount();
    // Gives an account shot that was queued by mistake the time to show itself.
    queue.advance(5);
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(shot().count(), 0);
    EXPECT_EQ(windowsShown, 0);
    EXPECT_EQ(menusDrawn, 0);
    EXPECT_FALSE(std::filesystem::exists(dir.path / "shots"));
}

// Two pets far apart (on two screens, say): one picture over both, grey between them, each pet
// read off the screen at its place and its label below it.
TEST_F(TestShots, ThePetPictureSpansEveryEntryOnGreyWithTheLabelsBelow) {
    // Together the frames reach from x 0 to 1530 and from y 100 to 420, which is 1530 x 320 before
    // the margins. Frames count y upwards, picture rows count downwards.
    entries = {{{0, 100, 32, 32}, "Mia"}, {{1500, 400, 30, 20}, "Luna"}};
    shot().save();
    EXPECT_EQ(grab.grabbed, (std::vector<Rect>{{0, 100, 32, 32}, {1500, 400, 30, 20}}));
    auto png = PixelCanvas::load(dir.path / "shots" / "pets-1.png");
    ASSERT_TRUE(png);
    // 20 points either side, 30 above and below
    ASSERT_EQ(png->width(), 1530 + 40);
    ASSERT_EQ(png->height(), 320 + 60);
    const RGBA grey{219, 219, 219, 255}, screen{0x33, 0x66, 0x99, 255}, label{0, 0, 0, 255};
    EXPECT_EQ(png->at(5, 5), grey);
    EXPECT_EQ(png->at(800, 200), grey);
    // Luna's top edge is the picture's top margin; Mia stands 300 points lower
    EXPECT_EQ(png->at(1520, 30), screen);
    EXPECT_EQ(png->at(1520, 29), grey);
    EXPECT_EQ(png->at(20, 317), grey);
    // Mia's top edge is at 132, so her first row is 420 - 132 + 30 = 318. With 32 points each way
    // she fills rows 318 to 349 and columns 20 to 51; the checks sit on both sides of those
    // borders.
    EXPECT_EQ(png->at(20, 318), screen);
    EXPECT_EQ(png->at(51, 349), screen);
    EXPECT_EQ(png->at(20, 350), grey);
    // the label's box (14 rows) ends 18 points below Mia's bottom edge
    const int bottom = 350 + 18;
    // The bottom is 368, so the box covers rows 354 to 367, with grey directly above and below.
    EXPECT_EQ(png->at(20, bottom - 1), label);
    EXPECT_EQ(png->at(20, bottom - 14), label);
    EXPECT_EQ(png->at(20, bottom - 15), grey);
    EXPECT_EQ(png->at(20, bottom), grey);
}

TEST_F(TestShots, AScreenThatCannotBeReadLeavesTheGreyAndTheLine) {
    // A failed grab doesn't stop the shot: note and file are still written, unlike the shot with
    // no entries, which leaves just a note.
    grab.broken = true;
    entries = {{{100, 100, 32, 32}, "Mia"}};
    shot().save();
    EXPECT_EQ(notes.size(), 1u);
    EXPECT_TRUE(exists("pets-1.png"));
}

TEST_F(TestShots, APanelThatDrawsNoPictureLeavesTheFileOutButNotTheLine) {
    menuDrawable = false;
    shot().saveMenu();
    EXPECT_EQ(notes, (std::vector<std::string>{"test menu shot 1: Alle schlafen"}));
    EXPECT_FALSE(exists("menu-1.png"));
    EXPECT_EQ(shot().count(), 1);

    accountDrawable = false;
    shot().saveAccount();
    queue.advance(TestShot::accountDelay);
    EXPECT_EQ(notes.back(), "test account shot 2");
    EXPECT_FALSE(exists("konto-2.png"));
    // The window is closed even when its picture came back empty; otherwise it would stay open
    // after a failed shot.
    EXPECT_EQ(windowsClosed, 1);
}

// The desktop as a pet shot sees it: pets inside with a window that shows, a dog named as one.
TEST(TestShotEntries, NameThePetsThatShowInRosterOrder) {
    FakeDesktop desktop;
    FakeOverlayHost overlays;
    ScriptedRandom random;
    random.lenient = true;
    desktop.settings.set(&SettingsValues::cats,
                         std::vector<CatProfile>{PetFixture::profile("Mia"), PetFixture::profile("Luna")});
    CatManager::Collaborators c{*desktop.world, desktop.settings, desktop.queue,
                                desktop.clock,  random,           overlays};
    c.spritesFor = [](const CatProfile&) { return tinySprites(); };
    c.dogs = [] { return std::vector<CatProfile>{PetFixture::profile("Bello", true)}; };
    CatManager roster(std::move(c));
    roster.sync();
    desktop.clock.advance(0.1);
    roster.tick();
    // Luna is second in the settings, hence index 1. The tick after the clock moves lets the
    // roster act on her leaving before the entries are read.
    roster.cats()[1]->leave(false);
    desktop.clock.advance(0.1);
    roster.tick();

    auto found = TestShot::desktopEntries(roster, nullptr);
    std::vector<std::string> labels;
    for (const auto& e : found)
        labels.push_back(e.label);
    // Luna is left out, and the dog follows the cats with "(Hund)" added to its name.
    EXPECT_EQ(labels, (std::vector<std::string>{"Mia", "Bello (Hund)"}));
    EXPECT_EQ(found[0].frame, roster.cats()[0]->window().frame());
}

} // namespace
} // namespace px::test
