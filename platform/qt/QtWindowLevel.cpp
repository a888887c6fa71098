/*
 * Hands a Qt window's native id to the overlay host while the window is shown, and withdraws it on
 * hide or destruction; kept_ holds that id, with 0 meaning none, so repeated shows or hides do
 * nothing.
 */
#include "platform/qt/QtWindowLevel.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

namespace px {

void QtWindowLevel::attach(QWidget* window, OverlayHost& host, int level) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    // The window is the parent and deletes this object with itself.
    new QtWindowLevel(window, host, level);
}

QtWindowLevel::QtWindowLevel(QWidget* window, OverlayHost& host, int level)
    : QObject(window), window_(window), host_(host), level_(level) {
    window->installEventFilter(this);
    if (window->isVisible())
        keep();
}

QtWindowLevel::~QtWindowLevel() {
    forget();
}

void QtWindowLevel::keep() {
    if (kept_)
        return;
    // The native window exists from the show event on; it is mapped right after it.
    kept_ = std::uint32_t(window_->winId());
    host_.keepOwnWindow(kept_, level_);
}

void QtWindowLevel::forget() {
    if (!kept_)
        return;
    // Uses the stored id because the widget may already be under destruction.
    host_.forgetOwnWindow(kept_);
    kept_ = 0;
}

bool QtWindowLevel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Show)
        keep();
    else if (watched == window_ && event->type() == QEvent::Hide)
        forget();
    return false;
}

} // namespace px
