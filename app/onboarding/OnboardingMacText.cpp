#include "app/onboarding/OnboardingMacText.h"

namespace px::OnboardingMacText {

std::string list(const std::vector<std::string>& names) {
    if (names.empty())
        return {};
    if (names.size() == 1)
        return names[0];
    std::string out;
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        if (i)
            out += ", ";
        out += names[i];
    }
    return out + " und " + names.back();
}

std::string autostartFailed(const std::string& reason) {
    return "Ging nicht: " + reason + " – ist der Autostart-Ordner beschreibbar?";
}

std::string doneText(const std::vector<std::string>& names) {
    return std::string("Bei dir ") + (names.size() == 1 ? "wohnt" : "wohnen") + " jetzt " + list(names) + ".";
}

} // namespace px::OnboardingMacText
