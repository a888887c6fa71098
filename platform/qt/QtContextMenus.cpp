/*
 * Turns a Menu description into a tree of QMenus and opens it at a world point. popUp builds the
 * tree through fill, which recurses into submenus and calls its hook on each menu before adding
 * items, so the stacking is attached before anything shows. Closed menus delete themselves and
 * leave null pointers in open_, which the next popUp drops.
 */
#include "platform/qt/QtContextMenus.h"
#include "platform/qt/QtWindowLevel.h"

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

#include <cmath>
#include <functional>

namespace px {

namespace {

void fill(QMenu* menu, const Menu& items, const std::function<void(QMenu*)>& made) {
    made(menu);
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
            fill(sub, item.submenu, made);
            continue;
        }
        QAction* action = menu->addAction(title);
        action->setEnabled(item.enabled);
        if (item.checked) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        // The callback is copied into the connection, since items is gone once popUp returns.
        if (item.action)
            QObject::connect(action, &QAction::triggered, action, [run = item.action] { run(); });
    }
}

} // namespace

QtContextMenus::~QtContextMenus() {
    for (auto& menu : open_)
        delete menu.data();
}

void QtContextMenus::popUp(Menu items, Point at) {
    auto* menu = new QMenu();
    std::erase_if(open_, [](const QPointer<QMenu>& m) { return m.isNull(); });
    open_.emplace_back(menu);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    fill(menu, items, [this](QMenu* m) {
        if (host_)
            QtWindowLevel::attach(m, *host_, level_);
    });
    QRect primary = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect();
    // World y grows upwards from the primary screen's bottom edge, Qt's grows downwards: on a 1080
    // high screen at the origin, y 1000 becomes 80.
    QPoint global(int(std::floor(primary.x() + at.x)),
                  int(std::floor(primary.y() + primary.height() - at.y)));
    menu->popup(global);
}

} // namespace px
