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
inline constexpr std::string_view more = "Beenden oder alles von diesem Mac entfernen";

// Names in running German: "Nelo, Trixa und Wumbi". Used as given (no trimming or sorting).
std::string list(const std::vector<std::string>& names);
// "Bei dir wohnt jetzt Nelo." / "Bei dir wohnen jetzt Nelo und Balu."
std::string doneText(const std::vector<std::string>& names);

} // namespace OnboardingMacText

} // namespace px
