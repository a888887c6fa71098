#pragma once
#include "app/onboarding/OnboardingModel.h"
#include "app/onboarding/ui/OnboardingWindow.h"

#include <memory>
#include <optional>

namespace px {

struct AppParts;
class OnboardingGate;

// The onboarding in the running program: the gate over the account, the web service and the Qt
// window, put into the start-up's steps and the status item's click.
namespace OnboardingApp {

// Fills the gate's entries of the start-up (created first, asked last, shown by the status item
// while locked) and ties the gate to the account's sign-in, sign-out and start.
void install(AppParts& parts);
OnboardingGate* gate();

// A model of the onboarding window on the program's account and services, as the gate makes them
// (absent answers: the model decides them itself). The gate must have been created.
std::unique_ptr<OnboardingModel> makeModel(OnboardingModel::Step step, std::optional<bool> asksAutostart,
                                           std::optional<bool> hadPets);
// What the program's onboarding windows are given (the clock, links, quitting, motion).
const OnboardingWindow::Hooks& windowHooks();

} // namespace OnboardingApp

} // namespace px
