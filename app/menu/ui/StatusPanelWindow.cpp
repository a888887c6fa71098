#include "app/menu/ui/StatusPanelWindow.h"

#include "app/menu/StatusPanelController.h"
#include "app/menu/ui/StatusMenuView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPalette>
#include <QScreen>

#include <algorithm>

namespace px {

StatusPanelWindow::StatusPanelWindow(StatusPanelController& controller,
                                     std::function<std::optional<QRect>()> trayGeometry)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      controller_(controller), tray_(std::move(trayGeometry)) {
    setObjectName("status-panel");
    setWindowTitle("Purrmanorix");
    setFocusPolicy(Qt::StrongFocus);
    view_ = new StatusMenuView(
        controller.model(), [this](const MenuAction& a) { controller_.perform(a); }, this);
    applyAppearance();
}

QRect StatusPanelWindow::placement(QSize size, QRect work, std::optional<QRect> tray) {
    int top = work.top() + 6;
    int right = work.right() + 1 - 8;
    if (tray) {
        top = std::max(tray->bottom() + 1 + 6, top);
        right = tray->right() + 1 + 8;
    }
    int x = right - size.width();
    x = std::max(x, work.left() + 8);
    x = std::min(x, work.right() + 1 - 8 - size.width());
    // A panel at the bottom of the screen: the panel opens upwards, above the icon.
    if (tray && tray->center().y() > work.center().y())
        top = std::max(tray->top() - 6 - size.height(), work.top() + 8);
    return {x, top, size.width(), size.height()};
}

void StatusPanelWindow::applyAppearance() {
    // The desktop's colour scheme as Qt's palette has it: a dark window colour means dark.
    const bool dark = QApplication::palette().color(QPalette::Window).lightness() < 128;
    view_->setAppearance(dark ? Appearance::dark : Appearance::light);
}

void StatusPanelWindow::present() {
    view_->rebuild();
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    setGeometry(placement(view_->size(), work, tray_ ? tray_() : std::nullopt));
    show();
    raise();
    activateWindow();
    setFocus();
}

void StatusPanelWindow::dismiss() {
    hide();
}

void StatusPanelWindow::refit() {
    const QSize before = view_->size();
    view_->rebuild();
    if (view_->size() != before && QWidget::isVisible())
        setGeometry(QRect(geometry().topLeft(), view_->size()));
    else if (!QWidget::isVisible())
        resize(view_->size());
}

void StatusPanelWindow::keyPressEvent(QKeyEvent* e) {
    const auto mods = e->modifiers() & ~Qt::KeypadModifier;
    if (e->key() == Qt::Key_Escape) {
        controller_.close();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        controller_.returnPressed();
        return;
    }
    // Control alone: Shift or Alt with it are somebody else's shortcuts.
    if (mods == Qt::ControlModifier) {
        QString key;
        if (e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z)
            key = QChar(char('a' + (e->key() - Qt::Key_A)));
        else if (e->key() >= Qt::Key_0 && e->key() <= Qt::Key_9)
            key = QChar(char('0' + (e->key() - Qt::Key_0)));
        else if (e->key() == Qt::Key_Comma)
            key = ",";
        if (!key.isEmpty() && controller_.shortcut(key.toStdString()))
            return;
    }
    QWidget::keyPressEvent(e);
}

void StatusPanelWindow::changeEvent(QEvent* e) {
    if (e->type() == QEvent::ActivationChange && !isActiveWindow() && QWidget::isVisible())
        controller_.close();
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::ApplicationPaletteChange)
        applyAppearance();
    QWidget::changeEvent(e);
}

bool StatusPanelWindow::event(QEvent* e) {
    // A click outside the panel while it holds the pointer grab ends it.
    if (e->type() == QEvent::MouseButtonPress) {
        auto* m = static_cast<QMouseEvent*>(e);
        if (!rect().contains(m->position().toPoint())) {
            controller_.close();
            return true;
        }
    }
    return QWidget::event(e);
}

} // namespace px
