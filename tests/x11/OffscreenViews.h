#pragma once
// The program's own Qt views laid out in the test's process, offscreen, to ask them where their
// controls are: a test clicks where the view puts a control, so that a change of the layout
// cannot break it without a fault.
#include <QApplication>

namespace px::test {

// The test process's Qt application, offscreen, made on first use and kept for the process's life
// (views need one).
inline void offscreenQt() {
    static int argc = 3;
    static char name[] = "px_x11_tests", platform[] = "-platform", offscreen[] = "offscreen";
    static char* argv[] = {name, platform, offscreen, nullptr};
    if (!QCoreApplication::instance())
        new QApplication(argc, argv);
}

} // namespace px::test
