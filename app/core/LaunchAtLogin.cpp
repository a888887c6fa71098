/*
 * Passes the launch-at-login choice to the platform's login item and decides whether to ask for
 * it. In a dry run set() only writes a note and shouldAsk() is true before any stored state is
 * read, while enabled() still asks the login item.
 */
#include "app/core/LaunchAtLogin.h"

#include "app/core/EventLog.h"
#include "app/core/Services.h"
#include "kit/core/Environment.h"
#include "platform/Defaults.h"
#include "platform/LoginItem.h"

#include <string>

namespace px {

LaunchAtLogin::LaunchAtLogin(LoginItem& item, const Defaults& defaults, bool dryRun)
    : item_(item), defaults_(defaults), dryRun_(dryRun) {}

LaunchAtLogin& LaunchAtLogin::shared() {
    // The dry-run switches are read once, at the first call.
    static LaunchAtLogin instance(
        *services().loginItem, *services().defaults,
        dryRunFrom(programEnvironment()));
    return instance;
}

bool LaunchAtLogin::dryRunFrom(const Environment& env) {
    return env.isSet("PX_TEST_ONBOARDING_AUTO") || env.isSet("PX_TEST_ONBOARDING_SHOTS");
}

Result<void> LaunchAtLogin::set(bool on) {
    if (dryRun_) {
        EventLog::note(std::string("onboarding: launch at login ") + (on ? "true" : "false") +
                         " (test run, nothing registered)");
        return {};
    }
    if (on)
        return item_.registerApp();
    // Without a registration there is nothing to undo, and the call succeeds.
    if (item_.enabled())
        return item_.unregisterApp();
    return {};
}

bool LaunchAtLogin::enabled() const {
    return item_.enabled();
}

bool LaunchAtLogin::shouldAsk() const {
    if (dryRun_)
        return true;
    if (defaults_.boolean(askedKey))
        return false;
    return !item_.enabled();
}

} // namespace px
