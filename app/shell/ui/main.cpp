#include "app/account/Account.h"
#include "app/account/Places.h"
#include "app/automation/ui/OnboardingHooks.h"
#include "app/automation/ui/OnboardingSnapshots.h"
#include "app/automation/ui/SettingsSnapshots.h"
#include "app/automation/ui/TestShotApp.h"
#include "app/core/AppSettings.h"
#include "app/core/DefaultsMigration.h"
#include "app/core/LaunchAtLogin.h"
#include "app/core/Services.h"
#include "app/core/Updater.h"
#include "app/items/ToyManager.h"
#include "app/menu/ui/PhotoApp.h"
#include "app/menu/ui/StatusPanelApp.h"
#include "app/onboarding/ui/IntroApp.h"
#include "app/onboarding/ui/OnboardingApp.h"
#include "app/roster/CatManager.h"
#include "app/senses/Greeter.h"
#include "app/senses/NotificationWatcher.h"
#include "app/senses/Power.h"
#include "app/senses/QuietMonitor.h"
#include "app/senses/Sound.h"
#include "app/settings/AboutText.h"
#include "app/settings/ui/RemoveEverythingApp.h"
#include "app/settings/ui/SettingsApp.h"
#include "app/shell/App.h"
#include "app/shell/AppDelegate.h"
#include "app/world/AwayController.h"
#include "app/world/OverlayLevel.h"
#include "app/world/ui/QtTextRenderer.h"
#include "kit/core/Environment.h"
#include "kit/core/Log.h"
#include "platform/linux/FileDefaults.h"
#include "platform/linux/LinuxAppIdentity.h"
#include "platform/linux/LinuxMissionControl.h"
#include "platform/linux/LinuxSession.h"
#include "platform/linux/LocalService.h"
#include "platform/linux/Logind.h"
#include "platform/linux/ProcCaptureDevices.h"
#include "platform/linux/SdlAudioOut.h"
#include "platform/linux/SecretKeychain.h"
#include "platform/linux/SingleInstance.h"
#include "platform/linux/SysfsPower.h"
#include "platform/linux/XBannerWatch.h"
#include "platform/linux/XCaptureScreens.h"
#include "platform/linux/XConnection.h"
#include "platform/linux/XDockInfo.h"
#include "platform/linux/XHotKey.h"
#include "platform/linux/XOverlayHost.h"
#include "platform/linux/XPointer.h"
#include "platform/linux/XScreenGrab.h"
#include "platform/linux/XScreens.h"
#include "platform/linux/XWindowList.h"
#include "platform/linux/XdgLoginItem.h"
#include "platform/qt/QtContextMenus.h"
#include "platform/qt/QtDesktop.h"
#include "platform/qt/QtGerman.h"
#include "platform/qt/QtMainQueue.h"
#include "platform/qt/QtPollWatch.h"
#include "platform/qt/QtStatusItem.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int sig) {
    // The interrupted code may be about to read errno: the write must leave it as it was.
    const int saved = errno;
    char c = char(sig);
    [[maybe_unused]] auto n = ::write(signalPipe[1], &c, 1);
    errno = saved;
}

// SIGTERM and SIGINT (and the session's hang-up) quit the normal way, so that presence is told
// and what is still pending is written.
void quitOnSignals(QApplication& app, std::function<void()> quit) {
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [quit = std::move(quit)] {
        char buf[16];
        while (::read(signalPipe[0], buf, sizeof buf) > 0) {
        }
        quit();
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &sa, nullptr);
}

QtMessageHandler qtMessages = nullptr;

// When the display goes away with the session, Qt says so in this warning and ends the process
// right after it (on the main thread, without returning to us): what is pending is written first,
// while everything the writers use still exists.
void writeBeforeTheDisplayEnds() {
    qtMessages =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            auto* app = QCoreApplication::instance();
            if (type == QtWarningMsg && text.startsWith(QLatin1String("The X11 connection broke")) && app &&
                QThread::currentThread() == app->thread()) {
                if (auto* delegate = px::AppDelegate::current())
                    delegate->writePending();
            }
            if (qtMessages)
                qtMessages(type, context, text);
        });
}

} // namespace

namespace px {

namespace {

// How long the start of the account service is waited for before the session is restored; a
// service that answers later is used from then on.
constexpr std::chrono::milliseconds accountServiceWait{5000};

// px-service beside this program, else from PATH; absent when there is none to start.
std::optional<std::filesystem::path> accountServiceProgram() {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    const char* path = std::getenv("PATH");
    return LocalService::findProgram(ec ? std::filesystem::path() : self.parent_path(), path ? path : "");
}

// With the default base, the account lives in this user's own px-service: the one that answers on
// the user's socket, or one started now (beside this program, else from PATH). A configured base
// ("PurrmanorixAPIBase") names a service elsewhere, which this program neither starts nor stops.
// Kept for the whole run, and never destroyed: a keychain worker may still wait on it at exit.
// `changed` runs on the service's keeping thread after each change of its status.
LocalService* startAccountService(const Defaults& defaults, std::function<void()> changed) {
    auto configured = defaults.string(APIClient::baseKey);
    if (configured && APIClient::acceptableBase(*configured) && *configured != Account::localServiceBase)
        return nullptr;
    auto socket = LocalService::socketPath();
    auto database = LocalService::databasePath();
    if (!socket || !database) {
        log::warn(std::string("account service: not started: no ") +
                  (socket ? "home folder for its database" : "private runtime folder for its socket"));
        return nullptr;
    }
    auto* service = new LocalService(*socket, *database);
    service->onChange(std::move(changed));
    service->ensure(accountServiceProgram());
    return service;
}

} // namespace

struct PurrmanorixMain {
    static int main(int argc, char** argv) {
        std::vector<std::string> args(argv, argv + argc);
        if (auto job = App::chooseJob(args)) {
            // A job ends the process itself, with its own status.
            int status = App::runJob(*job);
            std::fflush(stdout);
            std::exit(status);
        }
        // Help and version answer here, before anything looks for a running program.
        switch (auto line = App::readCommandLine(args); line.choice) {
        case StartChoice::help:
            std::fputs(App::usage().c_str(), stdout);
            return 0;
        case StartChoice::version:
            std::printf("%s\n",
                        App::versionLine(AboutText::builtVersion(), AboutText::builtNumber()).c_str());
            return 0;
        case StartChoice::unknownOption:
            std::fprintf(stderr, "purrmanorix: unbekannte Option „%s“\n\n%s", line.option.c_str(),
                         App::usage().c_str());
            return 2;
        case StartChoice::strayArgument:
            std::fprintf(stderr, "purrmanorix: unerwartetes Argument „%s“\n\n%s", line.option.c_str(),
                         App::usage().c_str());
            return 2;
        case StartChoice::run:
            break;
        }

        // The pets live on an X11 desktop: without one there is nothing to show them on.
        const char* display = std::getenv("DISPLAY");
        if (!XConnection::shared()) {
            if (display && *display)
                std::fprintf(
                    stderr, "Purrmanorix braucht einen X11-Desktop, aber die Anzeige „%s“ antwortet nicht.\n",
                    display);
            else
                std::fprintf(stderr,
                             "Purrmanorix braucht einen X11-Desktop, aber DISPLAY ist nicht gesetzt.\n");
            return 1;
        }

        // One program per user and display: a second start asks the first to come forward and ends.
        SingleInstance instance(SingleInstance::runtimeDirectory().value_or(std::filesystem::path()),
                                display ? display : "");
        switch (instance.claim()) {
        case SingleInstance::Claim::handedOver:
            log::info("Purrmanorix runs already: asked it to open");
            return 0;
        case SingleInstance::Claim::unanswered:
            log::warn("Purrmanorix runs already but did not answer");
            return 0;
        default:
            break;
        }

        // Settings of earlier versions are taken over before anything reads the settings.
        FileDefaultsDomains domains;
        LinuxAppIdentity identity;
        DefaultsMigration::run(domains, identity.bundleIdentifier(), DefaultsMigration::dataFolder());

        QApplication app(argc, argv);
        QApplication::setApplicationName("Purrmanorix");
        QtGerman::install();
        // A menu-bar style companion: closing a window never ends it.
        QApplication::setQuitOnLastWindowClosed(false);
        // A signal is taken in on the event loop's first turns, when the delegate exists.
        quitOnSignals(app, [] {
            if (auto* delegate = AppDelegate::current())
                delegate->requestQuit();
            else
                QCoreApplication::exit(0);
        });

        XdgLoginItem loginItem(XdgLoginItem::defaultEntry(), XdgLoginItem::runningProgram());
        // The main queue and the keychain outlive main(): the keychain's worker thread is never
        // joined (an unlock prompt must not hold up the exit), so a call still running when the
        // program ends must find both intact. Work posted after the event loop ended is dropped.
        auto& queue = *new QtMainQueue;
        SystemMediaClock media;
        SystemWallClock wall;
        auto& s = services();
        s.domains = &domains;
        s.defaults = &domains.standard();
        s.mainQueue = &queue;
        s.mediaClock = &media;
        s.wallClock = &wall;
        s.random = &Random::shared();
        s.environment = &Environment::process();
        s.appIdentity = &identity;
        s.loginItem = &loginItem;
        // Launch at login starts this very program: an entry that another copy left (a build
        // tree's, one moved or removed since) is written anew, so the next login starts this one.
        if (!LaunchAtLogin::dryRunFrom(*s.environment)) {
            if (auto renewed = loginItem.renew(); !renewed)
                log::warn("autostart: the entry cannot be renewed: " + renewed.error().message);
            else if (*renewed)
                log::info("autostart: the entry started \"" + **renewed + "\"; it starts " +
                          XdgLoginItem::runningProgram().string() + " now");
        }
        LocalService* accountService = startAccountService(
            domains.standard(), [&queue] { queue.post([] { services().accountServiceChanged.emit(); }); });
        if (accountService) {
            s.accountSocket = accountService->socket().string();
            s.awaitAccountService = [accountService] { accountService->await(accountServiceWait); };
            s.accountServiceStatus = [accountService] { return accountService->status(); };
            s.accountServiceMissing = [] { return !accountServiceProgram(); };
        }

        // The desktop the pets live on, read through the process's one X connection.
        std::unique_ptr<XScreens> screens;
        // One listing of the desktop's windows for the window list, the dock and the banner watch:
        // kept current by the server's events, it is read in full once a second, not once per reader.
        std::unique_ptr<XWindowScan> windowScan;
        std::unique_ptr<XWindowList> windowList;
        QSocketNotifier* xEvents = nullptr;
        std::unique_ptr<XDockInfo> dockInfo;
        std::unique_ptr<XOverlayHost> overlays;
        std::unique_ptr<XPointer> pointer;
        std::unique_ptr<XHotKey> hotKey;
        LinuxMissionControl missionControl;
        QtTextRenderer textRenderer;
        QtContextMenus contextMenus;
        if (auto x = XConnection::shared()) {
            screens = std::make_unique<XScreens>(*x);
            windowScan = std::make_unique<XWindowScan>(*x);
            windowList = std::make_unique<XWindowList>(*x, *windowScan);
            dockInfo = std::make_unique<XDockInfo>(*x, *windowScan);
            overlays = std::make_unique<XOverlayHost>(x);
            pointer = std::make_unique<XPointer>(*x);
            s.screens = screens.get();
            s.windowList = windowList.get();
            s.dockInfo = dockInfo.get();
            s.overlays = overlays.get();
            contextMenus.stackWith(*overlays, OverlayLevel::contextMenus);
            s.pointer = pointer.get();
            hotKey = std::make_unique<XHotKey>(x);
            s.hotKey = hotKey.get();
            // The treat mode's full-screen click capture.
            s.captureScreens = new XCaptureScreens(x);
            // The test runs' pictures of the screen.
            s.screenGrab = new XScreenGrab(x);
            // The X events (clicks on overlays, windows mapped or raised) are read on the main
            // loop: when the socket has data, and before the loop sleeps, since a reply wait may
            // have queued events that leave the socket quiet.
            auto* notifier = new QSocketNotifier(x->fd(), QSocketNotifier::Read, &app);
            QObject::connect(notifier, &QSocketNotifier::activated, &app, [x] { x->dispatch(); });
            xEvents = notifier;
            QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                             &app, [x] { x->dispatchQueued(); });
        }
        s.textRenderer = &textRenderer;
        s.contextMenus = &contextMenus;
        QtDesktop desktop;
        s.desktop = &desktop;
        s.missionControl = &missionControl;
        auto& keychain = *new SecretKeychain;
        s.keychain = &keychain;

        // The power supply: polled, and read again at once when the system's power profile changes.
        SysfsPower power;
        s.power = &power;
        if (power.fd() >= 0) {
            auto* notifier = new QSocketNotifier(power.fd(), QSocketNotifier::Read, &app);
            QObject::connect(notifier, &QSocketNotifier::activated, &app, [&power] { power.dispatch(); });
        }
        // The sound output is tried once now, so a machine without sound says so at the start, and
        // closed again until the first sound: even a paused device wakes for every buffer.
        SdlAudioOut audio;
        audio.open();
        audio.stop();
        s.audio = &audio;

        // What the pets notice of the rest of the machine: calls and full-screen applications,
        // notification banners, the user's absence and return.
        ProcCaptureDevices captureDevices;
        s.captureDevices = &captureDevices;
        std::unique_ptr<XBannerWatch> bannerWatch;
        std::unique_ptr<Logind> logind;
        if (auto bus = Logind::connect()) {
            logind = std::move(*bus);
            new QtPollWatch(*logind, &app);
        }
        LinuxSession session(XConnection::shared(), logind.get());
        s.session = &session;
        if (windowScan) {
            bannerWatch = std::make_unique<XBannerWatch>(*XConnection::shared(), *windowScan);
            s.bannerWatch = bannerWatch.get();
        }

        auto& settings = AppSettings::shared();
        // The pets, their things and the bubbles grow with the screen like our windows do: Qt
        // takes the scale from Xft.dpi or QT_SCALE_FACTOR.
        if (QScreen* screen = QGuiApplication::primaryScreen())
            settings.setScreenScale(screen->devicePixelRatio());
        Sound::shared();

        // The parts this build has. A part that comes later fills in its entries here.
        AppParts parts;
        parts.startPower = [] { PowerMonitor::shared().start(); };
        if (s.bannerWatch) {
            parts.startNotifications = [] { NotificationWatcher::shared().start(); };
            parts.pollQuiet = [] { QuietMonitor::shared().poll(); };
            // Voices and item sounds keep quiet during a call.
            Sound::shared().setInCall([] { return QuietMonitor::shared().inCall(); });
            parts.startGreeter = [] { Greeter::shared().start(); };
        }
        // The account side: the session comes back from the keychain off the main thread; presence
        // starts once it is known who is signed in, so the last known places come back with it.
        s.places = &Places::forHousehold();
        parts.startAccount = [] {
            static Connection presence =
                Account::shared().didRestore.connect([] { Places::shared().start(); });
            Account::shared().start();
        };
        parts.presence = []() -> std::optional<PresenceCount> {
            if (!Places::exists())
                return std::nullopt;
            auto status = Places::shared().status();
            if (!status)
                return std::nullopt;
            return PresenceCount{status->places.size(), status->here().size()};
        };
        SettingsApp::presence() = [] { return Places::forSettings(); };
        parts.quitting = [](std::function<void()> reply) {
            return Places::exists() && Places::shared().quitting(std::move(reply));
        };
        // Locked until the signed-in account has completed onboarding: the gate comes first and is
        // asked last; while locked the status item opens the onboarding window.
        OnboardingApp::removeEverything() = [] {
            if (auto& remove = SettingsApp::removeEverything())
                remove();
        };
        OnboardingApp::testHooks() = OnboardingHooks::install;
        OnboardingApp::install(parts);
        // The status item's click opens the panel with the household's state and actions.
        StatusPanelApp::install(parts);
        // The settings window, opened by the panel and by a second start of the program.
        SettingsApp::install(parts);
        // Removing everything the program stored here: asked from the settings window and the
        // onboarding window's menu; its test hook runs with the start-up's others.
        RemoveEverything::install(parts, domains.persistent() ? FileDefaultsDomains::defaultDirectory()
                                                              : std::nullopt);
        // After onboarding and on the first run the pets introduce themselves with speech bubbles.
        IntroApp::install(parts);
        // The household on the desktop: the roster follows the settings' pets from its start on,
        // and writes their needs when the program ends.
        if (s.overlays) {
            parts.resync = [] { CatManager::shared().sync(); };
            // The monitors reach the household once it is there: banners startle it, the user's
            // return is greeted, a call calms it down.
            parts.startRoster = [senses = s.bannerWatch != nullptr, xEvents, host = overlays.get(),
                                 pointer = pointer.get()] {
                auto& roster = CatManager::shared();
                // While the frames come quickly, each frame reads the X events itself: the socket
                // then wakes nothing between two frames (the moves of a dragged window), which was
                // one of the two wake-ups of a frame. A slow frame rate has the socket wake the
                // loop, so a click is not kept waiting for the next frame. So does a pet in the
                // hand: its throw is measured from the times its motion events are handled.
                if (xEvents && host) {
                    static Connection rate, held;
                    // While the frames read the events, the pointer's answer can come on the
                    // process's connection too: it waits there for the next frame like the rest.
                    auto update = [xEvents, host, pointer, &roster] {
                        const bool wakes = roster.rate() < 25 || host->holdsPointer();
                        xEvents->setEnabled(wakes);
                        host->setSocketWatched(wakes);
                        if (pointer)
                            pointer->askOnSharedConnection(!wakes);
                    };
                    rate = roster.rateChanged.connect([update](double) { update(); });
                    held = host->pointerHeld().connect([update](bool) { update(); });
                    update();
                }
                roster.start();
                ToyManager::shared().start();
                if (senses) {
                    Greeter::shared().setPets(&roster);
                    NotificationWatcher::shared().setPets(&roster);
                    QuietMonitor::shared().setPets(&roster);
                }
            };
            // The away mode: a period kept from the last run sends the pets out at once; the hot
            // key sends them out or calls them back; the status item's tooltip says how long.
            parts.startAway = [] {
                // Until presence knows better every pet is at home here.
                CatManager::shared().setHere(
                    Places::exists() ? Places::shared().model().here() : std::nullopt, false);
                AwayController::shared().start(services().hotKey);
                CatManager::shared().updateAway(false);
            };
            parts.isAway = [] { return AwayController::shared().isAway(); };
            parts.awayRemaining = [] { return AwayController::shared().remainingText().value_or(""); };
        }

        // The pets' menus reach the household, the photo and the visibility switch.
        PhotoApp::install(parts);
        // The timed test script reaches the windows: shots, the panel, the photo, the introduction.
        TestShotApp::install();

        // The test runs' pictures of the settings views come before the removal's hook, those of the
        // prepared onboarding pages after it.
        parts.testHooks.insert(parts.testHooks.begin(), SettingsSnapshots::runIfAsked);
        parts.testHooks.push_back(OnboardingSnapshots::runIfAsked);

        AppDelegate delegate({queue, domains.standard(), settings, Updater::shared(),
                              [] { return std::make_unique<QtStatusItem>(); },
                              [](int status) { QCoreApplication::exit(status); }},
                             std::move(parts), LaunchEnvironment::from(*s.environment));
        log::info("started with " + std::to_string(settings->cats.size()) + " cats");
        // The session ending or a signal: write what is pending before the process goes (the pets'
        // needs first, since saving them may itself write).
        delegate.addPendingWriter([&s] { s.quitting.emit(); });
        QObject::connect(&app, &QGuiApplication::commitDataRequest,
                         [&delegate](QSessionManager&) { delegate.writePending(); });
        writeBeforeTheDisplayEnds();
        instance.serve(
            [&queue, &delegate] { queue.post([&delegate] { delegate.applicationShouldHandleReopen(); }); });

        queue.post([&delegate] {
            log::info("event loop running");
            delegate.applicationDidFinishLaunching();
        });
        int status = app.exec();
        instance.stopServing();
        // Widgets must not outlive the application object; the panel's controller is a static.
        StatusPanelApp::shutDown();
        // A quit through the delegate has written everything already.
        if (!delegate.quitting())
            delegate.writePending();
        if (s.bannerWatch) {
            Greeter::shared().stop();
            QuietMonitor::shared().stop();
            NotificationWatcher::shared().stop();
        }
        // Everything that talks to the service is done: one this program started ends with it.
        if (accountService)
            accountService->stop();
        return status;
    }
};
} // namespace px

int main(int argc, char** argv) {
    // The event loop's result (or why it never ran) is the program's exit status.
    return px::PurrmanorixMain::main(argc, argv);
}
