#pragma once
#include "app/onboarding/OnboardingGate.h"
#include "app/onboarding/OnboardingModel.h"
#include "app/onboarding/ui/OnboardingWindow.h"

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace px {

struct AppParts;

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

// Set where the program is put together, before the gate is created: removing everything the
// program stored here (asked from the onboarding window's menu), and the test runs' hooks on every
// onboarding window the gate makes (given the gate's context, the gate, and its window while open).
std::function<void()>& removeEverything();
using TestHooks = std::function<void(OnboardingGate::Context&, std::function<OnboardingGate*()>,
                                     std::function<QWidget*()>)>;
TestHooks& testHooks();

} // namespace OnboardingApp

} // namespace px
