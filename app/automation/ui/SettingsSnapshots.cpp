/*
 * Opens a window for each settings view that can be made, then draws the status panel and those
 * windows into files. The opening and the saving are two tasks on the main queue, joined by a
 * static list of names and watched window pointers, so the opening has to come first. The panel
 * needs no window and is drawn from a model of its own.
 */
#include "app/automation/ui/SettingsSnapshots.h"

#include "app/automation/ui/WindowPicture.h"
#include "app/core/EventLog.h"
#include "app/core/Services.h"
#include "app/menu/StatusMenuModel.h"
#include "app/menu/ui/MenuPreviews.h"
#include "app/menu/ui/StatusPanelApp.h"
#include "app/settings/ui/SettingsApp.h"
#include "app/sprites/ui/PngFile.h"
#include "kit/core/Environment.h"
#include "kit/core/MainQueue.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <string>
#include <utility>
#include <vector>

namespace px {

namespace {

struct SettingsShot {
    const char* name;
    // The size the view is given, centred in its window; none: the view's own.
    int width = 0, height = 0;
};

// A name serves three times: to ask for the view, in the window's title and in the file name. The
// first entry has no size of its own.
constexpr SettingsShot settingsShots[] = {
    {"katzen"},
    {"allgemein", 728, 1560},
    {"konto", 728, 700},
    {"tieraerzte", 728, 520},
    {"ueber", 728, 520},
};

// Watches the windows without owning them; an entry turns null when its window is destroyed.
std::vector<std::pair<std::string, QPointer<QWidget>>>& settingsShotWindows() {
    static std::vector<std::pair<std::string, QPointer<QWidget>>> windows;
    return windows;
}

void openSettingsShots() {
    int i = 0;
    for (const SettingsShot& shot : settingsShots) {
        QWidget* view = SettingsApp::snapshotView(shot.name);
        if (!view)
            continue;
        // Without a given size the view is itself the window. Otherwise it becomes the child of a
        // plain window of the same size, and is deleted along with it.
        QWidget* window = view;
        if (shot.width > 0) {
            window = new QWidget;
            auto* column = new QVBoxLayout(window);
            column->setContentsMargins(0, 0, 0, 0);
            view->setFixedSize(shot.width, shot.height);
            column->addWidget(view, 0, Qt::AlignCenter);
            window->setFixedSize(shot.width, shot.height);
        } else {
            window->resize(760, 580);
        }
        // A titled window alone: no close, minimise or maximise button.
        window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        window->setWindowTitle(QString::fromStdString(std::string("Purrmanorix – ") + shot.name));
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            // Each window sits 24 further right and down than the one before. The counter moves on
            // just for windows that opened, so a view that could not be made leaves no gap.
            window->move(area.center() - QPoint(window->width() / 2, window->height() / 2) +
                         QPoint(24 * i, 24 * i));
        }
        window->setAttribute(Qt::WA_ShowWithoutActivating);
        window->show();
        window->raise();
        settingsShotWindows().emplace_back(shot.name, window);
        ++i;
    }
}

void saveSettingsShots(const std::filesystem::path& folder) {
    WindowPicture::makeFolder(folder);
    // The panel first, on a model of its own read from the live household once.
    StatusMenuModel panel;
    panel.refresh(StatusPanelApp::sources());
    // An empty encoding means there is no picture, and then no menu file is written.
    const QByteArray menu = PngFile::encode(MenuPreviews::panelPicture(panel, Appearance::light));
    if (!menu.isEmpty())
        [[maybe_unused]] auto written = PngFile::write(menu, folder / "menu.png");
    for (auto& [name, window] : settingsShotWindows()) {
        if (!window)
            continue;
        WindowPicture::save(window, folder, "settings-" + name + ".png");
        // Hiding takes the window off the screen at once, while the deletion waits until control
        // is back in the event loop.
        window->hide();
        window->deleteLater();
    }
    // Drops just the watching pointers; the windows are already on their way out.
    settingsShotWindows().clear();
    EventLog::note("settings snapshots saved to " + folder.string());
}

} // namespace

void SettingsSnapshots::runIfAsked() {
    const Environment& environment = programEnvironment();
    auto value = environment.value(variable);
    if (!value)
        return;
    const std::filesystem::path folder(*value);
    MainQueue& queue = *services().mainQueue;
    queue.after(openDelay, [] { openSettingsShots(); });
    queue.after(saveDelay, [folder] { saveSettingsShots(folder); });
}

} // namespace px
