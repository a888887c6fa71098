#pragma once
#include "app/onboarding/OnboardingGate.h"

#include <functional>

class QWidget;

namespace px {

// The test runs' hooks on every onboarding window the gate makes: the automatic walk-through
// ("PX_TEST_ONBOARDING_AUTO") and the key script ("PX_TEST_ONBOARDING_KEYS"). Each does nothing
// unless its variable is set.
namespace OnboardingHooks {

// `gate`: the program's gate (it exists by the time a window opens); `window`: its onboarding
// window while open, else null.
void install(OnboardingGate::Context& context, std::function<OnboardingGate*()> gate,
             std::function<QWidget*()> window);

} // namespace OnboardingHooks

} // namespace px
