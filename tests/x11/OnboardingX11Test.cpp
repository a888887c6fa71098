// A new user's first start on a desktop with a tray, against the account service on this machine:
// the program starts locked and opens its onboarding window; the user signs in with the code the
// local service hands back, keeps cats, picks two sample cats and answers the autostart question;
// the window goes and the two cats live on the desktop. The next start is unlocked at once, with
// the same cats. Typed and clicked with xdotool, as a user would.
#include "OffscreenViews.h"
#include "OverlayDesktop.h"
#include "ProgramDesktop.h"
#include "app/onboarding/ui/OnboardingWindow.h"
#include "kit/api/PetsAPI.h"
#include "kit/model/SampleChoice.h"
#include "tests/app/OnboardingFixture.h"
#include "tests/common/PrivateSession.h"
#include "tests/common/TempDir.h"
#include "tests/service/ServiceProcess.h"

#include <QApplication>
#include <QImage>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <xcb/xcb.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

using px::test::ChildProcess;

std::string readAll(const fs::path& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

bool logHas(const fs::path& log, const std::string& text) {
    return readAll(log).find(text) != std::string::npos;
}

// The onboarding window on screen: a mapped client window titled "Purrmanorix" of its size.
std::optional<px::test::RootRect> onboardingWindow(xcb_connection_t* c) {
    return px::test::titledWindow(c, "Purrmanorix", px::OnboardingWindow::width,
                                  px::OnboardingWindow::height);
}

// The onboarding window as the program lays it out, made in this process offscreen at one page:
// where its controls are in the window.
struct OnboardingLayout : px::test::OnboardingFixture {
    using Step = px::OnboardingModel::Step;
    void TestBody() override {}

    // The rectangle in the window of the control called `name` on the page of `step`, as far as it
    // is in view, with `samples` on offer (all chosen) on the pets page.
    std::optional<QRect> place(Step step, const std::string& name,
                               const std::vector<px::SamplePet>& samples = {}) {
        px::test::offscreenQt();
        auto model = makeModel(step, true);
        if (!samples.empty()) {
            model->setSamples(samples);
            px::SampleChoice choice;
            choice.offer(model->samples());
            model->setChoice(choice);
        }
        px::OnboardingWindow::Hooks hooks;
        hooks.now = [this] { return clock.now(); };
        px::OnboardingWindow window(*model, *session, hooks);
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.show();
        QApplication::processEvents();
        for (auto* w : window.findChildren<QWidget*>(QString::fromStdString(name))) {
            // the part a user sees: a scrolled page shows some of its controls only in part
            const QRect seen = w->visibleRegion().boundingRect();
            if (w->isVisibleTo(&window) && !seen.isEmpty())
                return QRect(w->mapTo(&window, seen.topLeft()), seen.size());
        }
        return std::nullopt;
    }
};

// The pets in words, for a failure's message.
std::string petsInWords(const std::set<std::string>& pets) {
    std::string out;
    for (const auto& p : pets)
        out += (out.empty() ? "" : ", ") + p;
    return "on the desktop: " + (out.empty() ? "nobody" : out);
}

// The program's account side on this test's own service and keychain.
class Onboarding : public pxtest::TrayDesktopTest {
  protected:
    void SetUp() override {
        TrayDesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(service.running()) << "px-service did not start";
        ASSERT_FALSE(session.address().empty()) << "no private session bus";
        px::test::paintRoot(c, ground);
        fs::create_directories(configFile().parent_path());
        std::ofstream(configFile()) << nlohmann::json{{px::APIClient::baseKey, service.base()}}.dump();
    }
    // A fresh profile: nobody signed in (no test token), the keychain on this test's own bus;
    // `more`: further variables ("NAME=value").
    ChildProcess start(std::vector<std::string> more = {}) {
        more.insert(more.begin(), {"PX_TEST_TOKEN=", "DBUS_SESSION_BUS_ADDRESS=" + session.address()});
        return px::test::startProgram(display.name(), home.path, more);
    }
    fs::path debugLog() const { return px::test::debugLogFile(home.path); }
    fs::path configFile() const { return px::test::defaultsFile(home.path); }
    bool waitForLog(const std::string& text, double seconds = 30) {
        return px::test::eventually([&] { return logHas(debugLog(), text); }, seconds);
    }
    std::uint32_t pixel(int x, int y) { return pxtest::screenPixel(c, root, x, y); }
    void key(const std::string& k) { display.xdotool("key " + k); }
    // The names of the pets in the latest state line of the debug log.
    std::set<std::string> petsOnDesktop() {
        auto lines = px::test::readStateLines(debugLog());
        std::set<std::string> names;
        if (!lines.empty())
            for (const auto& p : lines.back().pets)
                names.insert(p.name);
        return names;
    }
    // The window's page side (right of the stage, whose pets never stand still) as the screen
    // shows it.
    std::vector<std::uint32_t> pageSide(const px::test::RootRect& w) {
        const int stage = px::OnboardingWindow::stageWidth;
        auto* img = xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, std::int16_t(w.x + stage), std::int16_t(w.y),
                          std::uint16_t(w.width - stage), std::uint16_t(w.height), ~0u),
            nullptr);
        std::vector<std::uint32_t> pixels;
        if (img) {
            const auto* p = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(img));
            pixels.assign(p, p + xcb_get_image_data_length(img) / 4);
        }
        std::free(img);
        return pixels;
    }
    // Waits until the page has come in: a sliding or fading page changes its side of the window
    // every frame, a page in place shows the same picture look after look. With `left`, the
    // picture of the page that was there, the new one must also differ from it: a page that has
    // not begun to leave is still too.
    bool pageStill(const px::test::RootRect& w, const std::vector<std::uint32_t>& left = {}) {
        std::vector<std::uint32_t> last;
        int same = 0;
        return px::test::eventually(
            [&] {
                auto now = pageSide(w);
                same = !now.empty() && now == last && now != left ? same + 1 : 0;
                last = std::move(now);
                if (same < 3)
                    std::this_thread::sleep_for(std::chrono::milliseconds(60));
                return same >= 3;
            },
            30);
    }
    void shot(const std::string& name) { display.keepScreenshot("onboarding-" + name + ".png"); }
    // Where the control called `name` is in the onboarding window at the page of `step`.
    std::optional<QRect> placeOf(OnboardingLayout::Step step, const std::string& name,
                                 const std::vector<px::SamplePet>& samples = {}) {
        if (!layout) {
            layout = std::make_unique<OnboardingLayout>();
            layout->SetUp();
        }
        return layout->place(step, name, samples);
    }
    // The sample pets the service offers a household of cats, in its order.
    std::vector<px::SamplePet> sampleCats() {
        px::APIClient client(service.base(), std::nullopt);
        px::SystemWallClock clock;
        auto samples = px::PetsAPI(client, clock).samples(px::Household::cats);
        EXPECT_TRUE(samples) << (samples ? "" : samples.error().message);
        return samples.value_or(std::vector<px::SamplePet>{});
    }

    static constexpr std::uint32_t ground = 0x203040;
    px::test::TempDir home{"px-onboarding"};
    px::test::PrivateSession session{home.path / "session", true};
    px::test::ServiceProcess service{home.path / "service.sqlite"};
    std::unique_ptr<OnboardingLayout> layout;
};

} // namespace

TEST_F(Onboarding, ANewUserGetsTwoSampleCatsOnTheDesktopAndTheNextStartIsUnlocked) {
    auto app = start();
    ASSERT_TRUE(waitForLog("onboarding: locked (signed in false, local cats 0)")) << readAll(debugLog());

    std::optional<px::test::RootRect> w;
    ASSERT_TRUE(px::test::eventually([&] { return (w = onboardingWindow(c)).has_value(); }, 20))
        << "no onboarding window";
    EXPECT_TRUE(petsOnDesktop().empty()) << "nothing lives on the desktop while locked";
    shot("01-welcome");
    // Clicks the middle of a place in the window.
    auto at = [&](const QRect& r) { display.clickAt(w->x + r.center().x(), w->y + r.center().y()); };
    const auto haveAccount = placeOf(OnboardingLayout::Step::welcome, "onboarding-have-account");
    const auto emailField = placeOf(OnboardingLayout::Step::signIn, "onboarding-email");
    ASSERT_TRUE(haveAccount && emailField) << "the window lays out no such controls";

    // "Ich habe schon ein Konto" skips the tour; the click gives the window the keyboard too.
    // A window that came up a moment ago may miss a click: it is clicked again until it answers
    // (the same place on the sign-in page is empty).
    const auto welcome = pageSide(*w);
    ASSERT_TRUE(px::test::eventually(
        [&] {
            at(*haveAccount);
            return px::test::eventually([&] { return logHas(configFile(), "tourSeen"); }, 3);
        },
        15))
        << "the tour was not left";
    ASSERT_TRUE(pageStill(*w, welcome)) << "the sign-in page did not come to rest";
    at(*emailField); // into the e-mail field, should the page not have given it the focus yet
    display.xdotool("type --delay 30 neu@example.org");
    shot("02-email");
    const auto email = pageSide(*w);
    key("Return");
    // The local service hands the code back; the code page fills it in and signs in.
    ASSERT_TRUE(waitForLog("onboarding: signed in, completed false, pets ")) << readAll(debugLog());
    ASSERT_TRUE(pageStill(*w, email)) << "the household page did not come to rest";
    shot("03-household");
    const auto household = pageSide(*w);
    key("Return"); // cats, as preset

    // The pets page offers the service's sample cats, every one chosen (the first card's check, in
    // its top right corner, in the accent colour); two are taken back.
    const auto samples = sampleCats();
    ASSERT_EQ(samples.size(), 4u);
    auto card = [&](const std::string& name) -> std::optional<QRect> {
        for (const auto& s : samples)
            if (s.name == name)
                return placeOf(OnboardingLayout::Step::pets, "onboarding-sample-" + s.key, samples);
        return std::nullopt;
    };
    const auto first = card(samples.front().name), flocke = card("Flocke"), paula = card("Paula");
    ASSERT_TRUE(first && flocke && paula) << "the window lays out no such cards";
    auto chosenMark = [&] {
        auto screen = px::test::Screenshot::grab(c);
        int accent = 0;
        for (int y = w->y + first->top(); screen && y < w->y + first->top() + 34; ++y)
            for (int x = w->x + first->right() - 33; x <= w->x + first->right(); ++x) {
                const std::uint32_t p = screen->pixels[std::size_t(y) * screen->width + x];
                const int r = int(p >> 16 & 0xff), g = int(p >> 8 & 0xff), b = int(p & 0xff);
                accent += r > 150 && g < 120 && b < 110;
            }
        return accent > 25;
    };
    ASSERT_TRUE(px::test::eventually(chosenMark, 20)) << "no chosen sample cards";
    ASSERT_TRUE(pageStill(*w, household)) << "the pets page did not come to rest";
    shot("04-pets");
    at(*flocke);
    ASSERT_TRUE(pageStill(*w));
    at(*paula);
    ASSERT_TRUE(pageStill(*w));
    shot("05-pets-two");
    const auto pets = pageSide(*w);
    key("Return");
    ASSERT_TRUE(waitForLog("onboarding: pets Mimi,Kasimir\n")) << readAll(debugLog());

    // Launch at login: yes.
    ASSERT_TRUE(pageStill(*w, pets)) << "the autostart page did not come to rest";
    shot("06-autostart");
    key("Return");
    ASSERT_TRUE(waitForLog("onboarding finished (household cats, second device false)"))
        << readAll(debugLog());
    EXPECT_TRUE(fs::exists(home.path / "config" / "autostart" / "purrmanorix.desktop"));
    EXPECT_TRUE(px::test::eventually([&] { return !onboardingWindow(c).has_value(); }, 5))
        << "the window stays";

    // The two cats live on the desktop: in the debug log and on the screen.
    const std::set<std::string> two{"Kasimir", "Mimi"};
    EXPECT_TRUE(px::test::eventually([&] { return petsOnDesktop() == two; }, 10))
        << petsInWords(petsOnDesktop());
    auto drawn = [&] {
        auto s = px::test::Screenshot::grab(c);
        return s && s->countUnlike(0, pxtest::OverlayDesktop::height - 120, pxtest::OverlayDesktop::width,
                                   pxtest::OverlayDesktop::height, ground) > 400;
    };
    EXPECT_TRUE(px::test::eventually(drawn, 10)) << "no pets drawn on the floor";
    shot("07-desktop");

    // The next start is unlocked at once, with the same cats.
    app.stop();
    fs::remove(debugLog());
    app = start();
    ASSERT_TRUE(px::test::eventually(
        [&] {
            return px::test::programOutput(home.path).find("account: signed in at start") !=
                   std::string::npos;
        },
        30))
        << px::test::programOutput(home.path);
    // The keychain answers off the main thread, so the start may find nobody signed in for a moment;
    // the onboarding window, due 0.6 s after such a start, never comes.
    EXPECT_FALSE(px::test::eventually([&] { return onboardingWindow(c).has_value(); }, 2.5));
    EXPECT_TRUE(px::test::eventually([&] { return petsOnDesktop() == two; }, 10))
        << petsInWords(petsOnDesktop());
    EXPECT_TRUE(px::test::eventually(drawn, 10)) << "no pets drawn on the floor";
    shot("08-restart");
}

// The program walks its own onboarding ("PX_TEST_ONBOARDING_AUTO"): through the tour, signed in by
// the code the local service hands back (pasted with a space, picked out by the code field), cats
// only, two of the offered samples and an own cat, no launch at login. It pictures every page and
// ends with the pets on the desktop.
TEST_F(Onboarding, TheAutomaticWalkThroughEndsWithThePetsOnTheDesktop) {
    const fs::path shots = home.path / "auto" / "shots";
    auto app = start({"PX_TEST_ONBOARDING_AUTO=1", "PX_TEST_ONBOARDING_AUTO_SHOTS=" + shots.string(),
                      "PX_TEST_EMAIL=auto@example.org", "PX_TEST_HOUSEHOLD=cats", "PX_TEST_PETS=mimi,kasimir",
                      "PX_TEST_OWN_CAT=Minka"});
    ASSERT_TRUE(waitForLog("EVENT onboarding auto: done", 60)) << readAll(debugLog());
    const std::string log = readAll(debugLog());
    EXPECT_NE(log.find("EVENT onboarding auto: code pasted with spaces, signed in by itself\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("EVENT onboarding auto: samples mimi,kasimir,"), std::string::npos) << log;
    EXPECT_EQ(log.find("timeout"), std::string::npos) << log;
    EXPECT_TRUE(px::test::eventually(
        [&] {
            return petsOnDesktop() == std::set<std::string>{"Kasimir", "Mimi", "Minka"};
        },
        15))
        << readAll(debugLog());
    EXPECT_FALSE(fs::exists(home.path / "config" / "autostart" / "purrmanorix.desktop"));

    // Every page the walk went through, as the window drew it.
    for (const char* page : {"1-tour-1", "1-tour-2", "1-tour-3", "2-anmelden", "2-anmelden-code",
                             "3-haushalt", "4-tiere", "6-fertig"}) {
        QImage picture(QString::fromStdString((shots / ("auto-" + std::string(page) + ".png")).string()));
        EXPECT_EQ(picture.size(), QSize(px::OnboardingWindow::width, px::OnboardingWindow::height)) << page;
    }
}

// One start with every picture switch and a key script: the settings views and the panel, the
// sixteen prepared onboarding pages in the dark appearance, and keys and clicks played into the
// real onboarding window.
TEST_F(Onboarding, ScriptedKeysAndThePicturesOfTheSettingsAndOnboardingPages) {
    const fs::path settingsShots = home.path / "pictures" / "settings";
    const fs::path onboardingShots = home.path / "pictures" / "onboarding";
    // Clicks in the middle of where the window puts a control.
    auto clickOn = [&](OnboardingLayout::Step step, const std::string& name) {
        auto r = placeOf(step, name);
        EXPECT_TRUE(r) << "the window lays out no " << name;
        return r ? "click:" + std::to_string(r->center().x()) + ":" + std::to_string(r->center().y()) : "";
    };
    const std::string haveAccount = clickOn(OnboardingLayout::Step::welcome, "onboarding-have-account");
    const std::string emailField = clickOn(OnboardingLayout::Step::signIn, "onboarding-email");
    auto app = start({"PX_TEST_SETTINGS=" + settingsShots.string(),
                      "PX_TEST_ONBOARDING_SHOTS=" + onboardingShots.string(), "PX_TEST_APPEARANCE=dark",
                      // Pages forward, forward and back; "Ich habe schon ein Konto"; the address
                      // typed into its field and sent.
                      "PX_TEST_ONBOARDING_KEYS=right,,right,left,RIGHT," + haveAccount + "," + emailField +
                          ",text:keys@example.org,return"});
    ASSERT_TRUE(waitForLog("EVENT onboarding keys: done", 40)) << readAll(debugLog());
    const std::string log = readAll(debugLog());
    for (const std::string& line : {
             std::string("after right step welcome tour 1 login email code 0 shakes 0 message -"),
             std::string("after right step welcome tour 2 login email"),
             std::string("after left step welcome tour 1 login email"),
             std::string("after RIGHT step welcome tour 1 login email"),
             "after " + haveAccount + " step signIn tour 1 login email",
         })
        EXPECT_NE(log.find("EVENT onboarding keys: " + line), std::string::npos) << line << "\n" << log;
    // The typed address reached the e-mail field and Return sent it: the local service's code signs in.
    EXPECT_TRUE(waitForLog("onboarding: signed in, completed false", 20)) << readAll(debugLog());

    ASSERT_TRUE(waitForLog("EVENT settings snapshots saved to " + settingsShots.string(), 20));
    ASSERT_TRUE(waitForLog("EVENT onboarding snapshots saved to " + onboardingShots.string(), 20));
    EXPECT_FALSE(QImage(QString::fromStdString((settingsShots / "menu.png").string())).isNull());
    const std::pair<const char*, QSize> settings[] = {{"katzen", {760, 580}},
                                                      {"allgemein", {728, 1560}},
                                                      {"konto", {728, 700}},
                                                      {"tieraerzte", {728, 520}},
                                                      {"ueber", {728, 520}}};
    for (const auto& [name, size] : settings)
        EXPECT_EQ(QImage(QString::fromStdString(
                             (settingsShots / ("settings-" + std::string(name) + ".png")).string()))
                      .size(),
                  size)
            << name;
    int pages = 0;
    for (const auto& entry : fs::directory_iterator(onboardingShots)) {
        QImage picture(QString::fromStdString(entry.path().string()));
        EXPECT_EQ(picture.size(), QSize(px::OnboardingWindow::width, px::OnboardingWindow::height))
            << entry.path();
        // Dark: the page side's background.
        EXPECT_LT(QColor(picture.pixel(840, 540)).lightness(), 100) << entry.path();
        ++pages;
    }
    EXPECT_EQ(pages, 16);
    EXPECT_TRUE(fs::exists(onboardingShots / "onboarding-4-tiere-vorhanden.png"));
}
