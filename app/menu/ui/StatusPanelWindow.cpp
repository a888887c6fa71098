/*
 * Shows the status menu in a frameless window and works out where on the screen it goes. present()
 * sizes the view, places it by the tray icon and starts the slide and the fade; refit() follows a
 * change of content while the panel is open, and dismiss() stops both animations and hides.
 * Escape, loss of activation and clicks outside reach controller_.close() rather than hiding the
 * window directly. placement() and heightLimit() share their margins and their test for opening
 * upwards, so a change to one needs the same change in the other.
 */
#include "app/menu/ui/StatusPanelWindow.h"

#include "app/menu/StatusPanelController.h"
#include "app/menu/ui/StatusMenuView.h"
#include "kit/core/Environment.h"
#include "platform/qt/dbus/PortalSettings.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPalette>
#include <QScreen>

#include <algorithm>

namespace px {

StatusPanelWindow::StatusPanelWindow(StatusPanelController& controller,
                                     std::function<std::optional<QRect>()> trayGeometry)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      controller_(controller), tray_(std::move(trayGeometry)), slideIn_(this, "pos"),
      fadeIn_(this, "windowOpacity") {
    setObjectName("status-panel");
    setWindowTitle("Purrmanorix");
    setFocusPolicy(Qt::StrongFocus);
    view_ = new StatusMenuView(
        controller.model(), [this](const MenuAction& a) { controller_.perform(a); }, this);
    for (auto* a : {&slideIn_, &fadeIn_}) {
        a->setDuration(openMs);
        a->setEasingCurve(QEasingCurve::OutCubic);
    }
    // The fade's ends never vary, so they are set once; the slide's depend on the target and are
    // set in present().
    fadeIn_.setStartValue(0.0);
    fadeIn_.setEndValue(1.0);
    // view_ has to exist by now, because applyAppearance() writes to it.
    desktopLook_ = PortalSettings::shared().changed.connect([this] { applyAppearance(); });
    applyAppearance();
}

bool StatusPanelWindow::reduceMotion() {
    if (Environment::process().isSet("PX_REDUCE_MOTION"))
        return true;
    // The desktop may state nothing: only an explicit "no animations" reduces motion, a missing
    // answer does not.
    const auto animations = PortalSettings::shared().animations();
    return animations && !*animations;
}

QRect StatusPanelWindow::placement(QSize size, QRect work, std::optional<QRect> tray) {
    int top = work.top() + 6;
    // QRect::right() is left + width - 1, so + 1 gives the real edge: a work area 1920 wide from 0
    // yields 1919 + 1 - 8 = 1912, and a panel 300 wide starts at 1612.
    int right = work.right() + 1 - 8;
    if (tray) {
        top = std::max(tray->bottom() + 1 + 6, top);
        right = tray->right() + 1 + 8;
    }
    int x = right - size.width();
    // The right-hand limit comes last and wins: a panel too wide for both margins keeps the right
    // one and overruns the left.
    x = std::max(x, work.left() + 8);
    x = std::min(x, work.right() + 1 - 8 - size.width());
    // A panel at the bottom of the screen: the panel opens upwards, above the icon.
    if (tray && tray->center().y() > work.center().y())
        top = std::max(tray->top() - 6 - size.height(), work.top() + 8);
    return {x, top, size.width(), size.height()};
}

int StatusPanelWindow::heightLimit(QRect work, std::optional<QRect> tray) {
    // Mirrors the upward case of placement(): with the work area's top at 0 and the icon's at 1050
    // the limit is 1036, and a panel that high starts at 1050 - 6 - 1036 = 8, just at the margin.
    if (tray && tray->center().y() > work.center().y())
        return std::max(1, tray->top() - 6 - (work.top() + 8));
    // Opening downwards, the top edge does not depend on the panel's size, so an empty size will
    // do.
    const int top = placement(QSize(0, 0), work, tray).top();
    return std::max(1, work.bottom() + 1 - 8 - top);
}

QRect StatusPanelWindow::workArea(const std::optional<QRect>& tray) const {
    // screenAt() gives null when the icon's centre lies on no screen; the primary screen then
    // stands in, and a fixed rectangle if there is none at all.
    QScreen* screen = tray ? QGuiApplication::screenAt(tray->center()) : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
}

void StatusPanelWindow::applyAppearance() {
    // The desktop's stated colour scheme; without one, Qt's palette: a dark window colour is dark.
    bool dark = false;
    switch (PortalSettings::shared().scheme()) {
    case PortalSettings::Scheme::dark:
        dark = true;
        break;
    case PortalSettings::Scheme::light:
        break;
    case PortalSettings::Scheme::none:
        // Lightness runs from 0 to 255, so 128 splits it in the middle.
        dark = QApplication::palette().color(QPalette::Window).lightness() < 128;
        break;
    }
    view_->setAppearance(dark ? Appearance::dark : Appearance::light);
    view_->setReduceMotion(reduceMotion());
}

void StatusPanelWindow::present() {
    const std::optional<QRect> tray = tray_ ? tray_() : std::nullopt;
    const QRect work = workArea(tray);
    // Opened anew, it shows its top; its height stays within the screen's work area.
    view_->resetScroll();
    // The limit has to be set before the rebuild, and the size is read only after it, since
    // placement() needs the final height to open upwards.
    view_->setHeightLimit(heightLimit(work, tray));
    view_->rebuild();
    const QRect target = placement(view_->size(), work, tray);
    const bool still = reduceMotion();
    view_->setReduceMotion(still);
    // Presented again while still opening, a running slide would go on writing the old position
    // over the new geometry.
    slideIn_.stop();
    fadeIn_.stop();
    setGeometry(still ? target : target.translated(0, -slide));
    // Transparent before show(), so the panel does not flash at full opacity before the fade
    // begins.
    setWindowOpacity(0);
    show();
    raise();
    activateWindow();
    setFocus();
    if (!still) {
        // "pos" includes a window frame and geometry does not; this window has none, so the
        // target's corner serves for both.
        slideIn_.setStartValue(target.topLeft() - QPoint(0, slide));
        slideIn_.setEndValue(target.topLeft());
        slideIn_.start();
    }
    // Runs with reduced motion too: the opacity is 0 at this point and only the fade raises it.
    fadeIn_.start();
}

void StatusPanelWindow::dismiss() {
    slideIn_.stop();
    fadeIn_.stop();
    hide();
}

void StatusPanelWindow::refit() {
    const QSize before = view_->size();
    view_->rebuild();
    if (view_->size() != before && QWidget::isVisible()) {
        // The top edge stays; one still sliding in keeps sliding to its place. Opened upwards
        // over an icon at the bottom, the bottom edge stays instead, above the icon.
        QPoint top = geometry().topLeft();
        // Halfway through the slide the current position is still up to 4 too high, so the slide's
        // end counts as the top edge.
        if (slideIn_.state() == QAbstractAnimation::Running)
            top = slideIn_.endValue().toPoint();
        const std::optional<QRect> tray = tray_ ? tray_() : std::nullopt;
        // Shrinking from 400 to 300 moves the top down by 100, which leaves the bottom edge where
        // it was.
        if (tray && tray->center().y() > workArea(tray).center().y())
            top.ry() += before.height() - view_->height();
        setGeometry(QRect(top, view_->size()));
    } else if (!QWidget::isVisible())
        resize(view_->size());
}

void StatusPanelWindow::keyPressEvent(QKeyEvent* e) {
    // Digits on the keypad carry this extra modifier; without masking it, Control with one of them
    // would not count as Control alone.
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
        // Qt's codes for A to Z and 0 to 9 are consecutive, so the offset gives the character:
        // Control+C becomes "c". A key the controller does not take goes on to QWidget.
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
    // The visibility check keeps a window that is already hidden from asking the controller to
    // close again.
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
        // The position is relative to this widget, so a press outside falls beyond rect();
        // returning true consumes it.
        if (!rect().contains(m->position().toPoint())) {
            controller_.close();
            return true;
        }
    }
    return QWidget::event(e);
}

} // namespace px
