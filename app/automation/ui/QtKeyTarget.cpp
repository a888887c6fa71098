#include "app/automation/ui/QtKeyTarget.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextBoundaryFinder>
#include <QWidget>
#include <QWindow>

#include <chrono>

namespace px {

namespace {

// Milliseconds since the system started, read anew for every event.
quint64 keyTargetUptimeMs() {
    return quint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                       .count());
}

// Where window system events for the widget arrive: the native window of the top-level window it
// shows in (which may hold it in a scroll area), once there is one.
QObject* keyTargetReceiver(QWidget* w) {
    if (QWindow* handle = w->window()->windowHandle())
        return handle;
    return w;
}

void keyTargetPost(QWidget* w, int key, const QString& text) {
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        auto* e = new QKeyEvent(type, key, Qt::NoModifier, text, false, 1);
        e->setTimestamp(keyTargetUptimeMs());
        QCoreApplication::postEvent(keyTargetReceiver(w), e);
    }
}

int keyTargetQtKey(int code) {
    switch (code) {
    case 124:
        return Qt::Key_Right;
    case 123:
        return Qt::Key_Left;
    case 53:
        return Qt::Key_Escape;
    case 36:
        return Qt::Key_Return;
    default:
        return Qt::Key_unknown;
    }
}

} // namespace

void QtKeyTarget::bringToFront() {
    if (QWidget* w = window_()) {
        w->window()->raise();
        w->window()->activateWindow();
    }
}

void QtKeyTarget::click(double x, double y) {
    QWidget* w = window_();
    if (!w)
        return;
    // A place in the widget, sent where the window system's click would arrive.
    const QPointF global = w->mapToGlobal(QPointF(x, y));
    const QPointF at = keyTargetReceiver(w) == w ? QPointF(x, y) : w->window()->mapFromGlobal(global);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        auto* e = new QMouseEvent(type, at, at, global, Qt::LeftButton, held, Qt::NoModifier);
        e->setTimestamp(keyTargetUptimeMs());
        QCoreApplication::postEvent(keyTargetReceiver(w), e);
    }
}

void QtKeyTarget::type(const std::string& text) {
    QWidget* w = window_();
    if (!w)
        return;
    const QString all = QString::fromStdString(text);
    // One press for each character as a reader sees it (a letter with its accents, an emoji).
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, all);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        const QString character = all.mid(start, end - start);
        start = end;
        // Letters and digits carry their key as the keyboard would name it; anything else is text
        // alone.
        int key = 0;
        if (character.size() == 1 && character[0].isLetterOrNumber() && character[0].unicode() < 0x80)
            key = character[0].toUpper().unicode();
        keyTargetPost(w, key, character);
    }
}

void QtKeyTarget::press(const Key& key) {
    QWidget* w = window_();
    if (!w)
        return;
    // The arrows' function-key characters belong to another platform; here arrow keys carry no text.
    QString text;
    for (char32_t c : key.characters)
        if (c < 0xF700 || c > 0xF8FF)
            text += QString::fromUcs4(&c, 1);
    keyTargetPost(w, keyTargetQtKey(key.code), text);
}

} // namespace px
