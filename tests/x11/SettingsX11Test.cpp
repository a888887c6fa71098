// The settings window of the running program on a desktop with a window manager: a second start
// opens it; adding a cat brings a fourth pet onto the desktop; a new look changes the pet's
// pixels on screen; removing a cat asks first. Clicked and typed with xdotool, as a user would.
#include "OffscreenViews.h"
#include "OverlayDesktop.h"
#include "ProgramDesktop.h"
#include "app/account/Account.h"
#include "app/account/LoginModel.h"
#include "app/core/AppSettings.h"
#include "app/settings/CatsSettings.h"
#include "app/settings/GeneralSettings.h"
#include "app/settings/SpritesSettings.h"
#include "app/settings/ui/AccountTab.h"
#include "app/settings/ui/SettingsWindow.h"
#include "app/sprites/PreviewCache.h"
#include "kit/api/AccountSession.h"
#include "kit/api/CatSync.h"
#include "kit/api/SyncStateStore.h"
#include "kit/core/Background.h"
#include "kit/core/Clock.h"
#include "kit/core/MainQueue.h"
#include "kit/onboarding/OnboardingService.h"
#include "platform/fake/MemoryDefaults.h"
#include "tests/common/TempDir.h"
#include "tests/service/ServiceProcess.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QTabBar>
#include <QTabWidget>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <xcb/xcb.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/wait.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// A value of the program's settings file under `home`, null when the file or the key is not there.
nlohmann::json storedValue(const fs::path& home, const std::string& key) {
    const auto stored = nlohmann::json::parse(readAll(px::test::defaultsFile(home)), nullptr, false);
    return stored.is_object() && stored.contains(key) ? stored[key] : nlohmann::json();
}

// The settings record in that file.
nlohmann::json storedSettings(const fs::path& home) {
    const auto record = storedValue(home, "Purrmanorix.settings.v1");
    return record.is_object() ? record : nlohmann::json::object();
}

// The last state line of the debug log (names may hold blanks, so it is read as text).
std::string lastStateLine(const fs::path& log) {
    std::ifstream in(log);
    std::string line, last;
    while (std::getline(in, line))
        if (line.rfind("t=", 0) == 0)
            last = line;
    return last;
}

int petsIn(const std::string& stateLine) {
    int n = 0;
    for (auto at = stateLine.find(" | "); at != std::string::npos; at = stateLine.find(" | ", at + 1))
        ++n;
    return n;
}

// How many mapped top-level windows the window manager shows (frames included).
int mappedTopLevels(xcb_connection_t* c, xcb_window_t root) {
    int n = 0;
    px::test::walkWindows(c, root, [&](xcb_window_t w, int depth) {
        if (depth != 0)
            return;
        auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
        if (a && a->map_state == XCB_MAP_STATE_VIEWABLE && !a->override_redirect)
            ++n;
        std::free(a);
    });
    return n;
}

// A household that stays empty: the signed-out account page asks nothing of it.
struct NoHousehold final : px::OnboardingService {
    px::MainQueue& queue;
    explicit NoHousehold(px::MainQueue& q) : queue(q) {}
    void status(Done done) override {
        queue.post([done] { done(px::OnboardingStatus{}); });
    }
    void setHousehold(px::Household, Done done) override { status(std::move(done)); }
    void complete(Done done) override { status(std::move(done)); }
};

// The settings window as the program lays it out, made in this process offscreen with the
// household `cats` (as the program's settings file holds them) and shown at its first tab: where its
// controls are in the window, and how they look there. With the address of a `service`, its "Konto"
// tab is the program's, signed out of that service and without a keychain, as on a test desktop.
class SettingsLayout {
  public:
    explicit SettingsLayout(const nlohmann::json& cats, const fs::path& home,
                            std::optional<std::string> service = std::nullopt) {
        px::test::offscreenQt();
        defaults.set(px::AppSettings::key, nlohmann::json{{"cats", cats}});
        settings = std::make_unique<px::AppSettings>(defaults, queue);
        catsModel = std::make_unique<px::CatsSettings>(*settings);
        general = std::make_unique<px::GeneralSettings>(px::GeneralSettings::Context{
            .settings = *settings,
            .loginEnabled = [] { return false; },
            .setLaunchAtLogin = [](bool) -> px::Result<void> { return {}; },
        });
        const fs::path sprites = home / "data" / "Purrmanorix" / "Sprites";
        spritesModel = std::make_unique<px::SpritesSettings>(px::SpritesSettings::Context{
            .settings = *settings,
            .previews = px::PreviewCache::shared(),
            .root = sprites,
            .openFolder = [](const fs::path&) {},
            .exportTemplates = [](const px::CatProfile&, const fs::path&) -> px::Result<void> { return {}; },
        });
        window = std::make_unique<px::SettingsWindow>(px::SettingsWindow::Models{
            .settings = *settings,
            .cats = *catsModel,
            .general = *general,
            .sprites = *spritesModel,
            .spritesRoot = QString::fromStdString(sprites.string()),
            .accountTab = service
                              ? std::function<QWidget*()>([this, base = *service] { return account(base); })
                              : std::function<QWidget*()>(),
        });
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->show();
        settle();
    }

    // What the user does in the program, done here too, so that the window is laid out as it then is.
    void addCat() {
        catsModel->add();
        settle();
    }

    // Shows the tab titled `title`.
    void show(const QString& title) {
        QTabBar* bar = window->tabs()->tabBar();
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabText(i) == title)
                window->tabs()->setCurrentIndex(i);
        settle();
    }

    // Asks the service for a sign-in code for `email` on the "Konto" tab, as the user does there:
    // the form then shows its code step.
    void requestCode(const std::string& email) {
        accountTab_->login().setEmail(email);
        accountTab_->login().sendCode(false);
        settle();
    }

    // The rectangle in the window of the control called `name`; none when the window shows none.
    std::optional<QRect> place(const char* name) const {
        for (auto* w : window->findChildren<QWidget*>(name))
            if (w->isVisibleTo(window.get()) && !w->visibleRegion().isEmpty())
                return QRect(w->mapTo(window.get(), QPoint(0, 0)), w->size());
        return std::nullopt;
    }

    // The rectangle in the window of the tab titled `title` in the tabs' row; none without one.
    std::optional<QRect> tab(const QString& title) const {
        QTabBar* bar = window->tabs()->tabBar();
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabText(i) == title)
                return QRect(bar->mapTo(window.get(), bar->tabRect(i).topLeft()), bar->tabRect(i).size());
        return std::nullopt;
    }

    // The window's picture of a rectangle in it.
    QImage picture(const QRect& r) const {
        return window->grab(r).toImage().convertToFormat(QImage::Format_RGB32);
    }

  private:
    QWidget* account(const std::string& base) {
        client = std::make_unique<px::APIClient>(base, std::nullopt);
        px::AccountSession::Storage storage{[this](const std::string& key) -> std::optional<nlohmann::json> {
                                                auto it = stored.find(key);
                                                return it == stored.end() ? std::nullopt
                                                                          : std::optional(it->second);
                                            },
                                            [this](const std::string& key, std::optional<nlohmann::json> v) {
                                                if (v)
                                                    stored[key] = *v;
                                                else
                                                    stored.erase(key);
                                            }};
        session = std::make_unique<px::AccountSession>(*client, storage, queue, background, clock);
        session->restore();
        household = std::make_unique<NoHousehold>(queue);
        sync = std::make_unique<px::CatSync>(*session, px::SyncStateStore(storage), queue, background, clock,
                                             px::CatSync::Hooks{});
        accountTab_ = new px::AccountTab(px::AccountTab::Parts{
            .session = *session,
            .sync = *sync,
            .household = *household,
            .clock = clock,
            .deleteSwitch = deleteSwitch,
            .openURL = [](const std::string&) {},
            .note = {},
            .networkUsable = {},
            .storageNotice = [] { return std::optional<std::string>(px::Account::keychainUnavailable); },
        });
        return accountTab_;
    }

    void settle() {
        // the list and the editor follow a change once per turn of the event loop
        for (int i = 0; i < 3; ++i) {
            queue.runPending();
            QApplication::processEvents();
        }
    }

    px::MemoryDefaults defaults;
    px::VirtualMainQueue queue;
    std::unique_ptr<px::AppSettings> settings;
    std::unique_ptr<px::CatsSettings> catsModel;
    std::unique_ptr<px::GeneralSettings> general;
    std::unique_ptr<px::SpritesSettings> spritesModel;
    std::map<std::string, nlohmann::json> stored;
    px::InlineBackground background;
    px::FakeWallClock clock;
    std::unique_ptr<px::APIClient> client;
    std::unique_ptr<px::AccountSession> session;
    std::unique_ptr<NoHousehold> household;
    std::unique_ptr<px::CatSync> sync;
    px::DeleteAccountModel::TestSwitch deleteSwitch;
    px::AccountTab* accountTab_ = nullptr;
    std::unique_ptr<px::SettingsWindow> window;
};

class Settings : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(display.ok()) << "Xvfb did not start";
        ASSERT_TRUE(display.startWindowManager()) << "openbox did not start";
        c = xcb_connect(display.name().c_str(), nullptr);
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        px::test::paintRoot(c, ground);
    }
    void TearDown() override {
        if (c)
            xcb_disconnect(c);
    }
    void click(int x, int y) {
        display.xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    }
    void keys(const std::string& k) { display.xdotool("key --delay 120 " + k); }
    fs::path log() const { return px::test::debugLogFile(home.path); }
    void shot(const std::string& name) {
        if (const char* dir = std::getenv("PX_SETTINGS_SHOTS"))
            std::system(("DISPLAY=" + display.name() + " import -window root " + std::string(dir) + "/" +
                         name + ".png")
                            .c_str());
    }
    // Clicks the middle of a place in the window.
    void clickIn(const px::test::RootRect& window, const QRect& r) {
        click(window.x + r.center().x(), window.y + r.center().y());
    }
    // Whether the screen shows `r` of the window as `drawn` (the window's own picture of it): a
    // window that is not laid out and painted yet lets a click go nowhere. Text may be smoothed a
    // little differently on the screen, so a few pixels may be off.
    bool shows(const px::test::RootRect& window, const QRect& r, const QImage& drawn) {
        auto s = px::test::Screenshot::grab(c);
        if (!s || drawn.size() != r.size())
            return false;
        // The control's own marks (its text, its frame) count apart from its ground, so that a plain
        // window of the right colour does not pass.
        const QRgb ground = drawn.pixel(0, 0);
        int alike = 0, ink = 0, inkAlike = 0;
        for (int y = 0; y < r.height(); ++y)
            for (int x = 0; x < r.width(); ++x) {
                const int sx = window.x + r.x() + x, sy = window.y + r.y() + y;
                if (sx < 0 || sy < 0 || sx >= s->width || sy >= s->height)
                    return false;
                const std::uint32_t p = s->pixels[std::size_t(sy) * s->width + sx];
                const QRgb q = drawn.pixel(x, y);
                const bool same = std::abs(int(p >> 16 & 0xff) - qRed(q)) < 32 &&
                                  std::abs(int(p >> 8 & 0xff) - qGreen(q)) < 32 &&
                                  std::abs(int(p & 0xff) - qBlue(q)) < 32;
                alike += same;
                if (q != ground) {
                    ++ink;
                    inkAlike += same;
                }
            }
        return ink > 0 && inkAlike >= ink * 9 / 10 && alike >= r.width() * r.height() * 95 / 100;
    }
    // Pixels of one colour on screen outside the settings window.
    int colourOutside(const px::test::RootRect& window, std::uint32_t rgb) {
        auto s = px::test::Screenshot::grab(c);
        if (!s)
            return -1;
        int n = 0;
        for (int y = 0; y < s->height; ++y)
            for (int x = 0; x < s->width; ++x) {
                const bool inside = x >= window.x - 10 && x < window.x + window.width + 10 &&
                                    y >= window.y - 40 && y < window.y + window.height + 10;
                if (!inside && (s->pixels[std::size_t(y) * s->width + x] & 0xffffff) == rgb)
                    ++n;
            }
        return n;
    }

    static constexpr std::uint32_t ground = 0x203040;
    pxtest::OverlayDesktop display;
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    px::test::TempDir home{"px-settings"};
};

} // namespace

TEST_F(Settings, ASecondStartOpensItAndCatsAreAddedRecolouredAndRemovedOnTheDesktop) {
    // Three ginger cats: nothing on the desktop wears the black coat chosen below.
    const nlohmann::json cats = {px::test::catProfile("a1", "Ada", "solid", "#E0A060"),
                                 px::test::catProfile("b2", "Bo", "solid", "#E0A060"),
                                 px::test::catProfile("c3", "Cleo", "solid", "#E0A060")};
    px::test::writeHousehold(home.path, cats);
    // The window as the program lays it out with this household, the first cat selected: its
    // list's "+" and "−", and after "+" the new cat's "Vorlage".
    SettingsLayout layout(cats, home.path);
    const auto add = layout.place("add"), remove = layout.place("remove");
    ASSERT_TRUE(add && remove) << "the window lays out no \"+\" or \"−\"";
    const QImage addDrawn = layout.picture(*add);
    layout.addCat();
    const auto presets = layout.place("presets");
    ASSERT_TRUE(presets) << "the window lays out no \"Vorlage\"";
    const QImage presetsDrawn = layout.picture(*presets);
    auto app = px::test::startProgram(display.name(), home.path);
    ASSERT_TRUE(px::test::eventually([&] { return petsIn(lastStateLine(log())) == 3; }, 60))
        << px::test::programOutput(home.path);

    // A second start asks the first to come forward and ends.
    auto second = px::test::startProgram(display.name(), home.path);
    EXPECT_TRUE(px::test::processEnded(second.pid(), 30)) << "the second start still runs";

    std::optional<px::test::RootRect> window;
    ASSERT_TRUE(px::test::eventually(
        [&] { return (window = px::test::titledWindow(c, "Purrmanorix", 760, 580)).has_value(); }, 30))
        << "no settings window";
    shot("settings-opened");

    // "+" at the foot of the list: a fourth cat, "Katze 4", selected and on the desktop. The click
    // waits until the window shows the button.
    ASSERT_TRUE(px::test::eventually([&] { return shows(*window, *add, addDrawn); }, 30))
        << "the window does not show its \"+\"";
    clickIn(*window, *add);
    ASSERT_TRUE(px::test::eventually([&] { return petsIn(lastStateLine(log())) == 4; }, 60));
    EXPECT_NE(lastStateLine(log()).find("| Katze 4 "), std::string::npos) << lastStateLine(log());
    // The save reaches the file beside the frames, a moment after the desktop shows the cat.
    EXPECT_TRUE(px::test::eventually([&] { return storedSettings(home.path)["cats"].size() == 4; }, 10))
        << readAll(px::test::defaultsFile(home.path));

    // "Vorlage" → "Schwarzer Kater" (the fourth preset): the new cat's coat turns up on the desktop.
    EXPECT_EQ(colourOutside(*window, 0x2E2D33), 0);
    ASSERT_TRUE(px::test::eventually([&] { return shows(*window, *presets, presetsDrawn); }, 30))
        << "the window does not show the new cat's \"Vorlage\"";
    clickIn(*window, *presets);
    keys("Down Down Down Down Return");
    EXPECT_TRUE(px::test::eventually([&] { return colourOutside(*window, 0x2E2D33) > 50; }, 30))
        << "the black coat is not on screen";
    shot("settings-recoloured");

    // "−" asks first: Escape keeps the cat, Return removes it.
    const int before = mappedTopLevels(c, root);
    clickIn(*window, *remove);
    ASSERT_TRUE(px::test::eventually([&] { return mappedTopLevels(c, root) > before; }, 20)) << "no question";
    shot("settings-remove-question");
    keys("Escape");
    ASSERT_TRUE(px::test::eventually([&] { return mappedTopLevels(c, root) == before; }, 20));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_EQ(petsIn(lastStateLine(log())), 4);
    clickIn(*window, *remove);
    ASSERT_TRUE(px::test::eventually([&] { return mappedTopLevels(c, root) > before; }, 20));
    keys("Return");
    EXPECT_TRUE(px::test::eventually([&] { return petsIn(lastStateLine(log())) == 3; }, 60));
    EXPECT_EQ(lastStateLine(log()).find("Katze 4"), std::string::npos);

    EXPECT_TRUE(app.running());
}

namespace {

// The code the local service hands back for a new code request; the one sent before is void then.
std::string freshCode(const px::APIClient& api, const std::string& email) {
    auto r = api.call("POST", "auth/start", {}, nlohmann::json{{"email", email}}, false);
    if (!r)
        return {};
    auto j = nlohmann::json::parse(*r, nullptr, false);
    return j.is_object() && j.contains("devCode") && j["devCode"].is_string()
               ? j["devCode"].get<std::string>()
               : std::string();
}

// Pixels of the "Notdienst" badge's pale red inside a window.
int badgePixels(xcb_connection_t* c, const px::test::RootRect& w) {
    auto s = px::test::Screenshot::grab(c);
    if (!s)
        return -1;
    int n = 0;
    for (int y = std::max(0, w.y); y < std::min(s->height, w.y + w.height); ++y)
        for (int x = std::max(0, w.x); x < std::min(s->width, w.x + w.width); ++x) {
            const std::uint32_t p = s->pixels[std::size_t(y) * s->width + x];
            const int r = int(p >> 16 & 0xff), g = int(p >> 8 & 0xff), b = int(p & 0xff);
            if (r > 240 && g > 200 && g < 235 && b > 195 && b < 235)
                ++n;
        }
    return n;
}

// The middle of the red "Konto löschen" label inside a window (its button is the only red text of
// the account tab); none when it is not on screen.
std::optional<std::pair<int, int>> redLabel(xcb_connection_t* c, const px::test::RootRect& w) {
    auto s = px::test::Screenshot::grab(c);
    if (!s)
        return std::nullopt;
    long sx = 0, sy = 0, n = 0;
    for (int y = std::max(0, w.y); y < std::min(s->height, w.y + w.height); ++y)
        for (int x = std::max(0, w.x); x < std::min(s->width, w.x + w.width); ++x) {
            const std::uint32_t p = s->pixels[std::size_t(y) * s->width + x];
            const int r = int(p >> 16 & 0xff), g = int(p >> 8 & 0xff), b = int(p & 0xff);
            if (r > 170 && g < 90 && b < 90) {
                sx += x;
                sy += y;
                ++n;
            }
        }
    if (n < 20)
        return std::nullopt;
    return std::pair{int(sx / n), int(sy / n)};
}

} // namespace

TEST_F(Settings, TheAccountTabSignsInRequestsAndWithdrawsDeletionAndTheVetsTabKeepsItsSearch) {
    px::test::ServiceProcess service{home.path / "service.sqlite"};
    ASSERT_TRUE(service.running()) << "px-service did not start";
    // An account whose onboarding is behind it; the program starts on a token of it.
    const std::string email = "konto@example.org";
    px::APIClient anonymous(service.base(), std::nullopt);
    auto newToken = [&]() -> std::string {
        auto verified = anonymous.call(
            "POST", "auth/verify", {},
            nlohmann::json{{"email", email}, {"code", freshCode(anonymous, email)}, {"client", "web"}},
            false);
        EXPECT_TRUE(verified) << (verified ? "" : verified.error().message);
        auto j = nlohmann::json::parse(verified.value_or("{}"), nullptr, false);
        return j.is_object() && j.contains("token") ? j["token"].get<std::string>() : std::string();
    };
    const std::string token = newToken();
    ASSERT_FALSE(token.empty());
    px::APIClient owner(service.base(), token);
    ASSERT_TRUE(owner.call("PATCH", "me", {}, nlohmann::json{{"household", "katzen"}, {"onboarded", true}}));

    const nlohmann::json cats = {px::test::catProfile("a1", "Ada"), px::test::catProfile("b2", "Bo")};
    px::test::writeHousehold(home.path, cats);
    // Where the window has its "Konto" and "Tierärzte" tabs, and where the sign-in form has its
    // address field and, once a code is asked for, its code field.
    SettingsLayout layout(cats, home.path, service.base());
    const auto accountTab = layout.tab("Konto"), vetsTab = layout.tab("Tierärzte");
    ASSERT_TRUE(accountTab && vetsTab) << "the window lays out no such tabs";
    layout.show("Konto");
    const auto emailField = layout.place("loginEmail");
    ASSERT_TRUE(emailField) << "the signed-out tab lays out no address field";
    layout.requestCode(email);
    const auto codeField = layout.place("loginCode");
    ASSERT_TRUE(codeField) << "the sign-in form lays out no code field after a code was asked for";
    {
        auto stored = nlohmann::json::parse(readAll(px::test::defaultsFile(home.path)));
        stored[px::APIClient::baseKey] = service.base();
        std::ofstream(px::test::defaultsFile(home.path)) << stored.dump();
    }
    auto logHas = [&](const std::string& text) { return readAll(log()).find(text) != std::string::npos; };
    auto start = [&](const std::string& withToken) {
        auto app = px::test::startProgram(display.name(), home.path, {"PX_TEST_TOKEN=" + withToken});
        EXPECT_TRUE(px::test::eventually([&] { return petsIn(lastStateLine(log())) == 2; }, 60))
            << px::test::programOutput(home.path);
        // A second start opens the settings window.
        auto second = px::test::startProgram(display.name(), home.path, {"PX_TEST_TOKEN=" + withToken});
        EXPECT_TRUE(px::test::processEnded(second.pid(), 30)) << "the second start still runs";
        return app;
    };
    auto app = start(token);
    std::optional<px::test::RootRect> window;
    ASSERT_TRUE(px::test::eventually(
        [&] { return (window = px::test::titledWindow(c, "Purrmanorix", 760, 580)).has_value(); }, 30))
        << "no settings window";
    // Places in the window (client coordinates). The account tab's pages
    // are longer than the window once pets and devices are listed: its buttons at the end are
    // found after scrolling there, by the red "Konto löschen" ("Abmelden" is the row above it).
    auto at = [&](int x, int y) { click(window->x + x, window->y + y); };
    auto pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    auto toTheEnd = [&] {
        display.xdotool("mousemove --sync " + std::to_string(window->x + 380) + " " +
                        std::to_string(window->y + 321) + " click --repeat 15 5");
        pause(800);
    };
    std::optional<std::pair<int, int>> red;

    // "Konto", signed in; "Abmelden" brings the form (and the program locks, so the onboarding
    // window comes over the settings; a click on the settings' title bar brings them back up).
    clickIn(*window, *accountTab);
    pause(800);
    toTheEnd();
    shot("account-signed-in");
    ASSERT_TRUE(px::test::eventually([&] { return (red = redLabel(c, *window)).has_value(); }, 10))
        << "no \"Konto löschen\"";
    click(window->x + 81, red->second - 53);
    ASSERT_TRUE(px::test::eventually([&] { return logHas("EVENT account: signed out"); }, 20));
    pause(1500);
    click(window->x + 140, window->y - 15);
    pause(800);
    clickIn(*window, *emailField);
    display.xdotool("type --delay 30 " + email);
    keys("Return");
    pause(1500);
    shot("account-code");
    // The service on this machine hands the code back; a new request voids the form's code and
    // gives the test one to type.
    const std::string code = freshCode(anonymous, email);
    ASSERT_EQ(code.size(), 6u);
    clickIn(*window, *codeField);
    display.xdotool("type --delay 60 " + code);
    ASSERT_TRUE(px::test::eventually([&] { return logHas("EVENT account: signed in"); }, 20))
        << readAll(log());
    pause(1500);
    shot("account-signed-in-by-form");

    // "Konto löschen" asks; Return sends the mail; the pending text and "Antrag zurückziehen" at
    // the end of the page follow.
    toTheEnd();
    ASSERT_TRUE(px::test::eventually([&] { return (red = redLabel(c, *window)).has_value(); }, 10))
        << "no \"Konto löschen\"";
    click(red->first, red->second);
    pause(1200);
    shot("account-delete-question");
    keys("Return");
    ASSERT_TRUE(px::test::eventually([&] { return logHas("EVENT delete: request pending"); }, 20))
        << readAll(log());
    pause(800);
    toTheEnd();
    shot("account-delete-pending");
    EXPECT_FALSE(redLabel(c, *window).has_value()) << "\"Konto löschen\" is still there";
    at(107, window->height - 54);
    ASSERT_TRUE(px::test::eventually([&] { return logHas("EVENT delete: no request"); }, 20))
        << readAll(log());
    pause(800);
    toTheEnd();
    shot("account-delete-kept");
    EXPECT_TRUE(redLabel(c, *window).has_value()) << "\"Konto löschen\" did not come back";

    // "Tierärzte": a search for a place finds its practices, the emergency one with its badge.
    clickIn(*window, *vetsTab);
    pause(800);
    EXPECT_EQ(badgePixels(c, *window), 0);
    at(286, 107);
    display.xdotool("type --delay 30 hamburg");
    keys("Return");
    EXPECT_TRUE(px::test::eventually([&] { return badgePixels(c, *window) > 40; }, 20)) << "no practices";
    shot("vets-found");
    EXPECT_TRUE(px::test::eventually(
        [&] { return storedValue(home.path, "Purrmanorix.vets.lastQuery") == "hamburg"; }, 10))
        << readAll(px::test::defaultsFile(home.path));

    // After a restart the tab searches the remembered text by itself.
    app.stop();
    window.reset();
    app = start(newToken());
    ASSERT_TRUE(px::test::eventually(
        [&] { return (window = px::test::titledWindow(c, "Purrmanorix", 760, 580)).has_value(); }, 30))
        << "no settings window after the restart";
    clickIn(*window, *vetsTab);
    EXPECT_TRUE(px::test::eventually([&] { return badgePixels(c, *window) > 40; }, 20))
        << "the last search did not come back";
    shot("vets-after-restart");
    EXPECT_TRUE(app.running());
}
