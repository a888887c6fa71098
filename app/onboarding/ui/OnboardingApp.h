#pragma once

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

} // namespace OnboardingApp

} // namespace px
