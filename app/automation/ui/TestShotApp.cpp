#include "app/automation/ui/TestShotApp.h"

#include "app/automation/TestScenarios.h"
#include "app/automation/TestShot.h"
#include "app/menu/PanelWindow.h"
#include "app/menu/StatusMenuModel.h"
#include "app/menu/StatusPanelController.h"
#include "app/menu/ui/PhotoApp.h"
#include "app/menu/ui/StatusPanelApp.h"
#include "app/onboarding/ui/IntroApp.h"
#include "app/settings/ui/SettingsApp.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace px {

namespace {

std::string freshHeadline() {
    StatusMenuModel model;
    model.refresh(StatusPanelApp::controller().sources());
    return model.headline().text;
}

// The panel as the user opens it; closed again after the picture unless it was open before.
std::optional<TestShot::ShotWindow> showPanel() {
    auto& panel = StatusPanelApp::controller();
    const bool wasOpen = panel.isOpen();
    panel.open();
    auto* widget = dynamic_cast<QWidget*>(panel.window());
    if (!widget)
        return std::nullopt;
    return TestShot::ShotWindow{std::uint64_t(widget->winId()), [wasOpen] {
                                    if (!wasOpen)
                                        StatusPanelApp::controller().close();
                                }};
}

// The account tab alone in a titled window, centred on the screen, in front but without the keys.
std::optional<TestShot::ShotWindow> showAccount() {
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setWindowTitle(QString::fromUtf8(TestShot::accountTitle));
    const QSize size(int(TestShot::accountWidth), int(TestShot::accountHeight));
    window->setFixedSize(size);
    QWidget* tab = SettingsApp::newAccountTab();
    tab->setParent(window);
    tab->setGeometry(QRect(QPoint(0, 0), size));
    if (QScreen* screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - QPoint(size.width() / 2, size.height() / 2));
    window->show();
    window->raise();
    QPointer<QWidget> alive(window);
    return TestShot::ShotWindow{std::uint64_t(window->winId()), [alive] {
                                    if (alive)
                                        alive->close();
                                }};
}

} // namespace

void TestShotApp::install() {
    TestShot::install(freshHeadline, showPanel, showAccount);
    auto& actions = TestScenarios::programActions();
    actions["menu"] = [] { StatusPanelApp::controller().open(); };
    actions["photo"] = [] { PhotoApp::snap(); };
    actions["intro"] = [] { IntroApp::start(); };
}

} // namespace px
