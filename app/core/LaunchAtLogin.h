#pragma once
#include "kit/core/Error.h"

namespace px {

class Defaults;
class Environment;
class LoginItem;

// Whether the program starts when the user logs in, and whether the onboarding should still ask.
class LaunchAtLogin {
  public:
    static constexpr const char* askedKey = "Purrmanorix.autostartAsked";

    // `dryRun`: the automated onboarding runs, which must not touch the user's login items.
    LaunchAtLogin(LoginItem& item, const Defaults& defaults, bool dryRun);

    static LaunchAtLogin& shared();
    // True while "PX_TEST_ONBOARDING_AUTO" or "PX_TEST_ONBOARDING_SHOTS" is set.
    static bool dryRunFrom(const Environment& env);

    // Switches launch at login on or off. Switching off what is not on does nothing.
    Result<void> set(bool on);
    // Whether the program is registered to start at login now.
    bool enabled() const;
    // The onboarding asks until the user answered, and only while launch at login is off.
    bool shouldAsk() const;

  private:
    LoginItem& item_;
    const Defaults& defaults_;
    bool dryRun_;
};

} // namespace px
