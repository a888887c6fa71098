/*
 * Connects the settings window and its tabs to the running program. Models fills the settings
 * models' callbacks with calls into the shared services; window builds one window over one lasting
 * set of them, while snapshotView builds separate views by name. The account tab, vets tab,
 * presence source and removal action are hooks, each a static std::function that other code can
 * fill through a reference. The two tab hooks are read while the window is built, so they must be
 * filled before the first call of window.
 */
#include "app/settings/ui/SettingsApp.h"

#include "app/account/Account.h"
#include "app/core/AppParts.h"
#include "app/core/AppSettings.h"
#include "app/core/EventLog.h"
#include "app/core/LaunchAtLogin.h"
#include "app/core/Services.h"
#include "app/menu/PanelHousehold.h"
#include "app/menu/ui/StatusPanelApp.h"
#include "app/roster/CatManager.h"
#include "app/senses/Sound.h"
#include "app/settings/AccountTexts.h"
#include "app/settings/CatsSettings.h"
#include "app/settings/GeneralSettings.h"
#include "app/settings/NetworkPath.h"
#include "app/settings/SpritesSettings.h"
#include "app/settings/VetRows.h"
#include "app/settings/VetSearch.h"
#include "app/settings/ui/AboutTab.h"
#include "app/settings/ui/AccountTab.h"
#include "app/settings/ui/GeneralTab.h"
#include "app/settings/ui/SettingsWindow.h"
#include "app/settings/ui/VetsTab.h"
#include "app/sprites/Exporter.h"
#include "app/sprites/PreviewCache.h"
#include "kit/core/Environment.h"
#include "kit/core/Random.h"
#include "kit/core/WorkerPool.h"
#include "kit/onboarding/OnboardingAPI.h"
#include "kit/sprites/SpriteFactory.h"
#include "platform/Pointer.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

#include <memory>

namespace px {

namespace {

// The roster exists only where pets can be shown (an X display with overlays).
bool hasRoster() {
    return services().overlays != nullptr;
}

// The models behind the tabs. Their callbacks look up most services when called, so they see the
// state of that moment. Views keep references to these models, as GeneralTab does to
// GeneralSettings, so a Models object must outlive each view built on it.
struct Models {
    CatsSettings cats{AppSettings::shared()};
    GeneralSettings general{{
        .settings = AppSettings::shared(),
        .loginEnabled = [] { return LaunchAtLogin::shared().enabled(); },
        .setLaunchAtLogin = [](bool on) { return LaunchAtLogin::shared().set(on); },
        .playSample =
            [] {
                // One meow at a random pet's voice, or at the middle voice without pets.
                std::vector<CatPtr> pets = hasRoster() ? CatManager::shared().cats() : std::vector<CatPtr>{};
                if (pets.empty()) {
                    Sound::shared().sample(nullptr);
                    return;
                }
                // The bounds are the first and last index, 0 and 2 for three pets. An empty list
                // has already returned above; here it would give an upper bound of -1.
                const auto& pet =
                    pets[std::size_t(Random::shared().integer(0, std::int64_t(pets.size()) - 1))];
                Sound::shared().sample(&pet->profile);
            },
        .callAll =
            [] {
                if (!hasRoster())
                    return;
                // Read once, so all pets are called to the same place even if the pointer moves
                // meanwhile. Without a pointer service they are called to x = 0.
                const double x = services().pointer ? services().pointer->location().x : 0.0;
                for (Cat* pet : CatManager::shared().pets())
                    StatusPanelApp::household().comeTo(*pet, x);
            },
        .replayIntro =
            [] {
                // The line is logged only when introduce reports true; without a roster it is not
                // asked at all.
                if (hasRoster() && CatManager::shared().introduce())
                    EventLog::note("intro starts");
            },
        .removeEverything =
            [] {
                // The first pair of parentheses fetches the stored function, the second calls it.
                // Calling an empty std::function throws, hence the test before it.
                if (SettingsApp::removeEverything())
                    SettingsApp::removeEverything()();
            },
        .removalAvailable = [] { return bool(SettingsApp::removeEverything()); },
    }};
    SpritesSettings sprites{{
        .settings = AppSettings::shared(),
        .previews = PreviewCache::shared(),
        .root = SpriteFactory::userSpritesRoot(),
        .openFolder =
            [](const std::filesystem::path& folder) {
                QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
            },
        .exportTemplates =
            [](const CatProfile& p, const std::filesystem::path& folder) {
                return Exporter::exportTemplates(p, folder);
            },
        .reloadPets =
            [] {
                if (hasRoster())
                    CatManager::shared().reloadSprites();
            },
    }};
};

// Made at the first call and kept until the program's statics are destroyed, so these models
// outlive the window, which goes at aboutToQuit.
Models& models() {
    static Models m;
    return m;
}

// Links from outside (the vet directory, the service's address) go to the desktop only as web
// addresses or phone numbers.
void openLink(const std::string& url) {
    // A link that mayOpen refuses is dropped without a message. StrictMode makes QUrl reject a
    // malformed address where its default mode would try to repair it.
    if (VetRows::mayOpen(url))
        QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
}

} // namespace

QWidget* SettingsApp::newAccountTab() {
    Account& account = Account::shared();
    auto& s = services();
    // household and wall are made at the first call and shared by later account tabs. As statics
    // they live on after this function returns, so a tab can go on using them.
    static OnboardingAPI household(account.client(), WorkerPool::shared(), *s.mainQueue);
    static SystemWallClock wall;
    const Environment& environment = programEnvironment();
    return new AccountTab(AccountTab::Parts{
        .session = account.session(),
        .sync = account.sync(),
        .household = household,
        .clock = s.wallClock ? *s.wallClock : static_cast<const WallClock&>(wall),
        .deleteSwitch = DeleteAccountModel::TestSwitch::process(environment),
        .presence = SettingsApp::presence() ? SettingsApp::presence()() : nullptr,
        .openURL = openLink,
        .note = [](const std::string& text) { EventLog::note(text); },
        .networkUsable = [] { return NetworkPath::usable(Account::shared().client().isLocal()); },
        .serviceLine = []() -> std::optional<std::string> {
            // The status function is fetched from the services on each call, so one that is set
            // after the tab was made is still found. Without one there is no line.
            auto& status = services().accountServiceStatus;
            return status ? AccountTexts::serviceLine(status()) : std::nullopt;
        },
        .serviceChanged = &services().accountServiceChanged,
        .storageNotice = [] { return Account::shared().storageNotice(); },
        .storageChanged = &account.changed,
    });
}

namespace {

QWidget* makeVetsTab() {
    Account& account = Account::shared();
    // Kept with the window: the results stay while the program runs.
    static VetSearch search(*services().defaults, account.client(), WorkerPool::shared(),
                            *services().mainQueue);
    // Each call makes a new tab, but all of them work on the one search above.
    return new VetsTab(search, openLink);
}

} // namespace

SettingsWindow& SettingsApp::window() {
    // Made once and kept; it goes before the application object does.
    static SettingsWindow* w = nullptr;
    if (!w) {
        Models& m = models();
        const auto root = SpriteFactory::userSpritesRoot();
        w = new SettingsWindow(SettingsWindow::Models{
            .settings = AppSettings::shared(),
            .cats = m.cats,
            .general = m.general,
            .sprites = m.sprites,
            .spritesRoot = root ? QString::fromStdString(root->string()) : QString(),
            .accountTab = accountTab() ? accountTab() : newAccountTab,
            .vetsTab = vetsTab() ? vetsTab() : makeVetsTab,
        });
        // Deletes the window while the application object still exists, as widgets need it.
        // Clearing the pointer keeps a later call of window from returning the deleted one; it
        // would build a new window instead.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
            delete w;
            w = nullptr;
        });
    }
    return *w;
}

// Gives a new view without a parent, which the caller has to delete, or null for an unknown name.
// The first three names return early because their views need no Models.
QWidget* SettingsApp::snapshotView(std::string_view name) {
    QWidget* view = nullptr;
    if (name == "konto")
        return newAccountTab();
    if (name == "tieraerzte")
        return makeVetsTab();
    if (name == "ueber")
        return new AboutTab;
    // A separate set keeps this view's models apart from the window's, though both work on the
    // same AppSettings::shared().
    auto* own = new Models;
    if (name == "katzen") {
        const auto root = SpriteFactory::userSpritesRoot();
        // This name gives a whole settings window, not a single tab, built with the same tab hooks
        // as the one in window.
        view = new SettingsWindow(SettingsWindow::Models{
            .settings = AppSettings::shared(),
            .cats = own->cats,
            .general = own->general,
            .sprites = own->sprites,
            .spritesRoot = root ? QString::fromStdString(root->string()) : QString(),
            .accountTab = accountTab() ? accountTab() : newAccountTab,
            .vetsTab = vetsTab() ? vetsTab() : makeVetsTab,
        });
    } else if (name == "allgemein") {
        view = new GeneralTab(own->general);
    }
    if (!view) {
        // With an unknown name no view exists whose end could free the models, so they are freed
        // here.
        delete own;
        return nullptr;
    }
    // destroyed is sent from the QObject destructor, after the view's own class and members are
    // gone, so the models go only when the view no longer refers to them.
    QObject::connect(view, &QObject::destroyed, [own] { delete own; });
    return view;
}

void SettingsApp::install(AppParts& parts) {
    // window is called when the settings are opened and not during install, which leaves time to
    // fill the tab hooks first.
    parts.openSettingsWindow = [] { window().open(); };
}

// The static is made at first use, so the hook can be filled early in start-up regardless of
// initialisation order. While it is empty, the window takes newAccountTab.
std::function<QWidget*()>& SettingsApp::accountTab() {
    static std::function<QWidget*()> tab;
    return tab;
}

// While this is empty the window takes makeVetsTab. The "tieraerzte" snapshot calls makeVetsTab
// directly and passes this hook by, as "konto" does with the account hook.
std::function<QWidget*()>& SettingsApp::vetsTab() {
    static std::function<QWidget*()> tab;
    return tab;
}

// Asked anew for each account tab made by newAccountTab.
std::function<PresenceSource*()>& SettingsApp::presence() {
    static std::function<PresenceSource*()> source;
    return source;
}

// Filled by RemoveEverything::install with its question. While it is empty, removalAvailable
// answers false and the removal callback does nothing.
std::function<void()>& SettingsApp::removeEverything() {
    static std::function<void()> action;
    return action;
}

} // namespace px
