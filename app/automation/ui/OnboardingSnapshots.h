#pragma once

namespace px {

// "PX_TEST_ONBOARDING_SHOTS" names a folder: 2 s after the start sixteen onboarding windows open,
// each on a model prepared to show one page in one state, and 3 s later each is pictured into the
// folder ("onboarding-<name>.png") and closed. "PX_TEST_APPEARANCE" ("dark" or "light") then sets
// the onboarding's appearance for the rest of the run. Without the first variable nothing happens.
namespace OnboardingSnapshots {

inline constexpr const char* variable = "PX_TEST_ONBOARDING_SHOTS";
inline constexpr double openDelay = 2.0;
inline constexpr double saveDelay = 5.0;

// Called once at the start, after the onboarding gate is made and before it starts; only
// schedules the work.
void runIfAsked();

} // namespace OnboardingSnapshots

} // namespace px
