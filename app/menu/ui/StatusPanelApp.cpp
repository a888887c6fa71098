/*
 * Wires the status panel to the running program: it collects the data the panel shows, the actions
 * it can trigger and the factory for its window. install only stores callbacks, so the controller
 * is built on the first toggle or open, and it then receives its sources, household and actions
 * once. Two function-local statics are shared between the steps: a flag saying whether the
 * controller was ever asked for, and the tray item the window is placed by. The services must be
 * set up before that first toggle or open, because building the controller dereferences the main
 * queue.
 */
#include "app/menu/ui/StatusPanelApp.h"

#include "app/account/Places.h"
#include "app/core/AffectionStore.h"
#include "app/core/AppParts.h"
#include "app/core/AppSettings.h"
#include "app/core/DogStore.h"
#include "app/core/GiftCollection.h"
#include "app/core/PetVisibility.h"
#include "app/core/Services.h"
#include "app/core/Updater.h"
#include "app/items/FeedingController.h"
#include "app/items/LaserController.h"
#include "app/items/PropManager.h"
#include "app/items/ToyManager.h"
#include "app/menu/DesktopHousehold.h"
#include "app/menu/StatusPanelController.h"
#include "app/menu/ui/PhotoApp.h"
#include "app/menu/ui/StatusPanelWindow.h"
#include "app/roster/CatManager.h"
#include "app/senses/QuietMonitor.h"
#include "app/senses/Sound.h"
#include "app/world/AwayController.h"
#include "app/world/OverlayLevel.h"
#include "app/world/World.h"
#include "platform/Defaults.h"
#include "platform/StatusItem.h"
#include "platform/qt/QtWindowLevel.h"

#include <QMessageBox>

namespace px {

namespace {

// Lets shutDown and the refresh hook ask whether a controller exists without calling controller(),
// which would build one. It goes from false to true once and is not reset.
bool& controllerBuilt() {
    static bool built = false;
    return built;
}

// Null until givePanelButton has run. The pointer is borrowed, so the tray item has to outlive
// every use of the panel's window.
StatusItem*& trayItem() {
    static StatusItem* item = nullptr;
    return item;
}

// The roster exists only where pets can be shown (an X display with overlays).
bool hasRoster() {
    return services().overlays != nullptr;
}

// Builds a fresh list of PanelPet values on each call, whereas rosterPets hands out pointers to
// the pets themselves for the actions to work on.
std::vector<PanelPet> livePets() {
    std::vector<PanelPet> out;
    if (!hasRoster())
        return out;
    // Reached only after the roster check, so a run without overlays never touches the shared
    // CatManager here.
    CatManager& roster = CatManager::shared();
    for (const CatPtr& pet : roster.cats())
        out.push_back(PanelPet::of(*pet, &World::shared(), roster.sunSpot()));
    return out;
}

std::vector<Cat*> rosterPets() {
    return hasRoster() ? CatManager::shared().pets() : std::vector<Cat*>{};
}

// Shows a box only when the updater returns an alert; otherwise the click ends silently. exec
// keeps the caller here until the box is closed.
void showUpdateAnswer() {
    if (auto alert = Updater::shared().checkForUpdates()) {
        QMessageBox box;
        // Without this Qt guesses the format, and text that looks like markup would be rendered
        // instead of shown as written.
        box.setTextFormat(Qt::PlainText);
        box.setText(QString::fromStdString(alert->message));
        box.setInformativeText(QString::fromStdString(alert->informativeText));
        box.exec();
    }
}

} // namespace

// The household's own features answer here as they come; without a desktop for the pets the
// panel shows only their needs and the program's own entries.
PanelHousehold& StatusPanelApp::household() {
    static PanelHousehold none;
    // Tested on every call and ahead of the second static, so the shared managers below are first
    // asked for only when overlays exist.
    if (!services().overlays)
        return none;
    static DesktopHousehold live(
        {.props = &PropManager::shared(),
         .feeding = &FeedingController::shared(),
         .away = &AwayController::shared(),
         .roster = &CatManager::shared(),
         .toys = &ToyManager::shared(),
         .places = []() -> Places* { return Places::exists() ? &Places::shared() : nullptr; },
         .laser = &LaserController::shared(),
         .photo = PhotoApp::snap});
    return live;
}

// Nearly every entry is a function that reads its store when called, so the panel sees current
// values. The household is the exception: its address is picked once, when this runs. Places is
// handed over only if it already exists, so asking for it here does not bring it into being.
StatusMenuModel::Sources StatusPanelApp::sources() {
    return {
        .settings = []() -> const SettingsValues& { return AppSettings::shared().values(); },
        .dogs = [] { return DogStore::shared().dogs(); },
        .pets = livePets,
        .household = &StatusPanelApp::household(),
        .gifts = [] { return GiftCollection::shared().counts(); },
        .inCall = [] { return QuietMonitor::shared().inCall(); },
        .awayMinutes = [] { return services().defaults->number(StatusMenuModel::awayMinutesKey); },
        .places = []() -> const Places* { return Places::exists() ? &Places::shared() : nullptr; },
    };
}

// The static is initialised on the first call only; later calls set the flag again and return the
// same controller.
StatusPanelController& StatusPanelApp::controller() {
    controllerBuilt() = true;
    static StatusPanelController panel{{
        .queue = *services().mainQueue,
        .now = [] { return services().mediaClock->now(); },
        .sources = sources(),
        .actions =
            {
                .settings = AppSettings::shared(),
                .household = StatusPanelApp::household(),
                .pets = rosterPets,
                .toggleVisibility = [](const std::string& id) { PetVisibility::shared().toggle(id); },
                .saveAffection =
                    [](const Cat& pet) { AffectionStore::shared().save(pet.profile.id, pet.affection); },
                .playSound = [](std::string_view name,
                                double volume) { Sound::shared().system(name, float(volume)); },
                .pointerX = [] { return services().pointer ? services().pointer->location().x : 0.0; },
                .openSettings =
                    [] {
                        // With no running app the click does nothing; quit below follows the same
                        // rule.
                        if (auto* app = RunningApp::current())
                            app->openSettings();
                    },
                .checkForUpdates = showUpdateAnswer,
                .quit =
                    [] {
                        if (auto* app = RunningApp::current())
                            app->requestQuit();
                    },
            },
        .makeWindow =
            [](StatusPanelController& c) {
                // The window gets a function rather than a fixed rectangle, so each call asks the
                // tray item anew. The four numbers are taken as x, y, width and height: 10, 0, 24,
                // 24 covers the columns 10 to 33.
                auto window = std::make_unique<StatusPanelWindow>(c, []() -> std::optional<QRect> {
                    if (StatusItem* item = trayItem())
                        if (auto g = item->geometry())
                            return QRect((*g)[0], (*g)[1], (*g)[2], (*g)[3]);
                    // Reached when no tray item was given or when it cannot tell its geometry, so
                    // the window must cope with having no anchor.
                    return std::nullopt;
                });
                // The pets and their things stay below the open panel whatever the window
                // manager does with a window that asks to stay on top.
                if (OverlayHost* overlays = services().overlays)
                    QtWindowLevel::attach(window.get(), *overlays, OverlayLevel::statusPanel);
                return window;
            },
    }};
    return panel;
}

// Without the flag, quitting a run in which the panel was never opened would build the whole
// controller just to drop its window. The controller itself is a static and outlives this call.
void StatusPanelApp::shutDown() {
    if (controllerBuilt())
        controller().dropWindow();
}

void StatusPanelApp::install(AppParts& parts) {
    parts.givePanelButton = [](StatusItem& item) { trayItem() = &item; };
    // A change of where the pets are shows at once in the open panel.
    Places::panelRefresh() = [] {
        // Places may change before the panel is first used; the check keeps such a change from
        // building the controller.
        if (controllerBuilt())
            controller().refreshIfOpen();
    };
    parts.togglePanel = [] { controller().toggle(); };
    parts.openPanel = [] { controller().open(); };
}

} // namespace px
