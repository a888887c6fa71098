#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace px {

// Texts of the desktop's onboarding window that other clients do not share.
namespace OnboardingMacText {

// The icons beside the account page's three reasons, in their order.
inline constexpr std::array<std::string_view, 3> accountSymbols{"envelope.fill", "laptopcomputer.and.iphone",
                                                                "hand.raised.fill"};
// Under the e-mail field while the service runs on this computer: it sends no mail.
inline constexpr std::string_view localCode =
    "Dienst auf diesem Computer: Es kommt keine E-Mail, der Code wird gleich eingetragen.";
inline constexpr std::string_view more = "Beenden oder alles von diesem Computer entfernen";

// The red line under a launch-at-login switch that failed: the reason and where to look.
std::string autostartFailed(const std::string& reason);

// "Bei dir wohnt jetzt Nelo." / "Bei dir wohnen jetzt Nelo und Balu."
std::string doneText(const std::vector<std::string>& names);

} // namespace OnboardingMacText

} // namespace px
