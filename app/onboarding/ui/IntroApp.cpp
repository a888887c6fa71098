#include "app/onboarding/ui/IntroApp.h"

#include "app/core/AppParts.h"
#include "app/core/AppSettings.h"
#include "app/core/EventLog.h"
#include "app/core/Services.h"
#include "app/onboarding/Intro.h"
#include "app/onboarding/ui/QtBubbleArt.h"
#include "app/roster/CatManager.h"
#include "app/senses/QuietMonitor.h"
#include "app/world/World.h"
#include "platform/OverlayHost.h"
#include "platform/Pointer.h"
#include "platform/StatusItem.h"

#include <QGuiApplication>
#include <QScreen>

namespace px::IntroApp {

namespace {

std::optional<Rect> primaryFrame() {
    const auto& screens = World::shared().allScreens();
    if (screens.empty())
        return std::nullopt;
    return screens.front().frame;
}

// The tray icon in world coordinates: the tray tells where it is on the X screen, whose origin is
// the top left, while the world's is the primary monitor's bottom left.
std::optional<Rect> trayIcon() {
    auto* delegate = RunningApp::current();
    StatusItem* item = delegate ? delegate->statusItem() : nullptr;
    auto g = item ? item->geometry() : std::nullopt;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (!g || !primary || (*g)[2] <= 0 || (*g)[3] <= 0)
        return std::nullopt;
    const QRect p = primary->geometry();
    return Rect{double((*g)[0] - p.x()), double(p.y() + p.height() - (*g)[1] - (*g)[3]), double((*g)[2]),
                double((*g)[3])};
}

} // namespace

Intro& shared() {
    // Never destroyed: its bubbles' windows must not outlive the overlay host into the exit.
    static Intro* intro = [] {
        auto& s = services();
        static QtBubbleArt art;
        auto& roster = CatManager::shared();
        Intro::Collaborators c{*s.overlays, art, roster, AppSettings::shared()};
        c.introduce = [] { return CatManager::shared().introduce(); };
        c.petCount = [] { return CatManager::shared().cats().size(); };
        c.screenAt = [](Point p) -> std::optional<Rect> {
            auto& world = World::shared();
            if (auto screen = world.screen(p))
                return screen->frame;
            if (auto main = world.mainScreen())
                return main->frame;
            return std::nullopt;
        };
        if (s.captureDevices && s.windowList && s.screens)
            c.hides = [](Point p) { return QuietMonitor::shared().hides(p); };
        c.mouse = [] {
            auto& sv = services();
            return sv.pointer ? sv.pointer->location() : sv.overlays->mouseLocation();
        };
        c.statusItem = trayIcon;
        c.primaryScreen = primaryFrame;
        c.statusTipShown = [](bool shown) {
            if (auto* delegate = RunningApp::current())
                delegate->setToolTipHidden(shown);
        };
        c.items = &roster;
        c.note = [](std::string_view line) { EventLog::note(line); };
        auto* made = new Intro(std::move(c));
        roster.setIntro(made);
        return made;
    }();
    return *intro;
}

void start() {
    if (services().overlays)
        shared().start();
}

void install(AppParts& parts) {
    // At a start presence may not have placed the pets here yet: the welcome waits for them.
    if (services().overlays)
        parts.startIntro = [] { shared().startWhenPetsAreHere(); };
}

} // namespace px::IntroApp
