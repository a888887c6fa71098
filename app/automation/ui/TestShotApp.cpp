#include "app/automation/ui/TestShotApp.h"

#include "app/automation/TestScenarios.h"
#include "app/automation/TestShot.h"
#include "app/menu/StatusMenuModel.h"
#include "app/menu/StatusPanelController.h"
#include "app/menu/ui/MenuPreviews.h"
#include "app/menu/ui/PhotoApp.h"
#include "app/menu/ui/StatusPanelApp.h"
#include "app/onboarding/ui/IntroApp.h"
#include "app/settings/ui/SettingsApp.h"
#include "app/sprites/ui/PngFile.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace px {

namespace {

// A fresh panel model refreshed from the household, and the panel drawn on it off the screen, two
// pixels a point, in the light appearance: the same picture as the settings snapshots' panel.
TestShot::MenuShot freshMenu() {
    StatusMenuModel model;
    model.refresh(StatusPanelApp::controller().sources());
    TestShot::MenuShot shot{model.headline().text, {}};
    const QByteArray png = PngFile::encode(MenuPreviews::panelPicture(model, Appearance::light));
    shot.png.assign(png.begin(), png.end());
    return shot;
}

// The account tab alone in a titled window that never shows on the screen: it is laid out and
// kept up to date like a shown one, and drawn by itself for the picture, as many pixels a point as
// the screen has.
std::optional<TestShot::ShotWindow> showAccount() {
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->setWindowTitle(QString::fromUtf8(TestShot::accountTitle));
    const QSize size(int(TestShot::accountWidth), int(TestShot::accountHeight));
    window->setFixedSize(size);
    QWidget* tab = SettingsApp::newAccountTab();
    tab->setParent(window);
    tab->setGeometry(QRect(QPoint(0, 0), size));
    window->show();
    QPointer<QWidget> alive(window);
    auto picture = [alive]() -> std::vector<std::uint8_t> {
        if (!alive)
            return {};
        const QPixmap drawn = alive->grab();
        if (drawn.isNull())
            return {};
        const QByteArray png = PngFile::encode(drawn.toImage());
        return {png.begin(), png.end()};
    };
    return TestShot::ShotWindow{picture, [alive] {
                                    if (alive)
                                        alive->close();
                                }};
}

} // namespace

void TestShotApp::install() {
    TestShot::install(freshMenu, showAccount);
    auto& actions = TestScenarios::programActions();
    actions["menu"] = [] { StatusPanelApp::controller().open(); };
    actions["photo"] = [] { PhotoApp::snap(); };
    actions["intro"] = [] { IntroApp::start(); };
}

} // namespace px
