/*
 * Keeps one plain pointer to the running application, null until setCurrent is called, and
 * forwards the two IfRunning calls only while it is set.
 */
#include "app/core/AppParts.h"

namespace px {

namespace {
RunningApp* runningApp = nullptr;
} // namespace

RunningApp* RunningApp::current() {
    return runningApp;
}

void RunningApp::setCurrent(RunningApp* app) {
    runningApp = app;
}

void RunningApp::refreshStatusIconIfRunning() {
    if (runningApp)
        runningApp->refreshStatusIcon();
}

void RunningApp::accountRestoredIfRunning() {
    if (runningApp)
        runningApp->accountRestored();
}

} // namespace px
