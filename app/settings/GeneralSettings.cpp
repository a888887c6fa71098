/*
 * Decides what the general tab shows and forwards its buttons to the functions in Context. An
 * absent function makes its button do nothing. The login switch is read back from the system side
 * after each attempt instead of trusting the requested value, while restoring the default cats
 * writes straight into the settings record.
 */
#include "app/settings/GeneralSettings.h"

#include "app/core/AppSettings.h"
#include "app/onboarding/OnboardingMacText.h"
#include "kit/core/Numbers.h"

namespace px {

GeneralSettings::GeneralSettings(Context context) : c_(std::move(context)) {
    launchAtLogin.set(c_.loginEnabled && c_.loginEnabled());
}

std::string GeneralSettings::hourLabel(int hour) {
    return std::to_string(hour) + " Uhr";
}

std::string GeneralSettings::speedText(double speed) {
    return num::fixed(speed, 1) + "×";
}

GeneralSettings::Greying GeneralSettings::greying(const SettingsValues& v) {
    Greying g;
    g.catBowl = !v.hunger;
    g.dogBowl = !v.hunger;
    // Needs hunger and at least one bowl: with hunger on and both bowls off, this row alone is
    // greyed.
    g.autoBowl = !(v.hunger && (v.catBowl || v.dogBowl));
    // The pace is also thirst's, which the fountain brings.
    g.pace = !v.hunger && !v.fountain;
    return g;
}

void GeneralSettings::setLaunchAtLogin(bool on) {
    if (c_.setLaunchAtLogin) {
        if (auto r = c_.setLaunchAtLogin(on); !r)
            loginError.set(OnboardingMacText::autostartFailed(r.error().describe()));
        else
            loginError.set(std::nullopt);
    }
    // Runs after success and failure alike; without loginEnabled the switch shows off.
    launchAtLogin.set(c_.loginEnabled && c_.loginEnabled());
}

void GeneralSettings::playSample() {
    if (c_.playSample)
        c_.playSample();
}

void GeneralSettings::callAll() {
    if (c_.callAll)
        c_.callAll();
}

void GeneralSettings::replayIntro() {
    if (c_.replayIntro)
        c_.replayIntro();
}

void GeneralSettings::restoreDefaultCats() {
    c_.settings.set(&SettingsValues::cats, CatProfile::defaults());
}

void GeneralSettings::removeEverything() {
    if (c_.removeEverything)
        c_.removeEverything();
}

bool GeneralSettings::removalAvailable() const {
    // Without a removalAvailable function, having removeEverything is enough.
    return c_.removeEverything && (!c_.removalAvailable || c_.removalAvailable());
}

} // namespace px
