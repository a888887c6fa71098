#pragma once
#include "app/onboarding/OnboardingModel.h"
#include "app/onboarding/StagePet.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace px {

// What the onboarding window shows around its page, derived from the model, its sign-in model and
// the session on every change. The window only paints these.
namespace OnboardingFrame {

enum class Page { tour, account, code, signedIn, household, pets, autostart, done };

enum class Action { next, signedIn, sendCode, verify, autostartYes, completeNow };

struct Primary {
    std::string title;
    bool enabled = true;
    bool busy = false;
    Action action = Action::next;
    bool operator==(const Primary&) const = default;
};

struct Progress {
    std::array<double, 3> parts{};
    std::string label;
    bool operator==(const Progress&) const = default;
};

enum class Secondary { none, haveAccount, autostartNo };

Page page(const OnboardingModel& model);
// The step's primary button; none where the page keeps a 48-point placeholder.
std::optional<Primary> primary(const OnboardingModel& model);
Secondary secondary(const OnboardingModel& model);
Progress progress(const OnboardingModel& model);
// Changes whenever the page is swapped with its transition.
std::string pageID(const OnboardingModel& model);
// The horizontal distance a new page enters from: +24 going forward (and for the code page), -24 back.
double slide(const OnboardingModel& model);
// The pets step's button title for the pets that move in.
std::string movingInTitle(const OnboardingModel& model);
std::vector<StagePet> stagePets(const OnboardingModel& model);
StageScene scene(const OnboardingModel& model);
std::string stageLabel(const OnboardingModel& model);
// The "…" menu shows on every step but the closing one.
bool showsMenu(const OnboardingModel& model);

// Runs the primary action on the model.
void perform(OnboardingModel& model, Action action);

} // namespace OnboardingFrame

} // namespace px
