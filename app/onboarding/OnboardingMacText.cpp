/*
 * Builds the two German lines that depend on run-time values; the closing one takes the plural
 * verb for any count but one, zero included.
 */
#include "app/onboarding/OnboardingMacText.h"

#include "app/core/NameList.h"

namespace px::OnboardingMacText {

std::string autostartFailed(const std::string& reason) {
    return "Ging nicht: " + reason + " – ist der Autostart-Ordner beschreibbar?";
}

std::string doneText(const std::vector<std::string>& names) {
    return std::string("Bei dir ") + (names.size() == 1 ? "wohnt" : "wohnen") + " jetzt " + nameList(names) +
           ".";
}

} // namespace px::OnboardingMacText
