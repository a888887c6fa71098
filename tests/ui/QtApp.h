#pragma once
#include "tests/common/TestShots.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <QThread>

#include <functional>
#include <string>

namespace px::test {

// The one application object of the UI tests, made on first use.
inline QApplication& qtApp() {
    static int argc = 1;
    static char name[] = "px_ui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance())
                                   ? qobject_cast<QApplication*>(QCoreApplication::instance())
                                   : new QApplication(argc, argv);
    return *app;
}

// Lets the event loop run for `ms` milliseconds (at least one round): timers, animations, repaints.
inline void pump(int ms) {
    QElapsedTimer t;
    t.start();
    do {
        QApplication::processEvents();
        QThread::msleep(5);
    } while (t.elapsed() < ms);
}

// Lets the event loop run until `done` holds (true) or `ms` milliseconds pass (false): a generous
// limit, since a loaded machine may take its time; a test waits for the condition, not the time.
inline bool pumpUntil(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QApplication::processEvents();
        QThread::msleep(5);
    }
    return true;
}

// With PX_TEST_SHOTS, keeps `picture` as `name`.png in the folder `sub` below it, to look at; without
// it nothing is written.
inline void keepPicture(const QImage& picture, const std::string& sub, const QString& name) {
    if (auto dir = testShotsFolder(sub))
        picture.save(QString::fromStdString((*dir / (name.toStdString() + ".png")).string()));
}

} // namespace px::test
