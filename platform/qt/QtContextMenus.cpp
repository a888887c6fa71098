#include "platform/qt/QtContextMenus.h"

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

#include <cmath>

namespace px {

namespace {

void fill(QMenu* menu, const Menu& items) {
    for (const auto& item : items) {
        if (item.separator) {
            menu->addSeparator();
            continue;
        }
        QString title = QString::fromStdString(item.title);
        // An ampersand in a pet's name is text, not a keyboard accelerator.
        title.replace('&', "&&");
        if (!item.submenu.empty()) {
            QMenu* sub = menu->addMenu(title);
            sub->setEnabled(item.enabled);
            fill(sub, item.submenu);
            continue;
        }
        QAction* action = menu->addAction(title);
        action->setEnabled(item.enabled);
        if (item.checked) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        if (item.action)
            QObject::connect(action, &QAction::triggered, action, [run = item.action] { run(); });
    }
}

} // namespace

void QtContextMenus::popUp(Menu items, Point at) {
    auto* menu = new QMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    fill(menu, items);
    QRect primary = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect();
    QPoint global(int(std::floor(primary.x() + at.x)),
                  int(std::floor(primary.y() + primary.height() - at.y)));
    menu->popup(global);
}

} // namespace px
