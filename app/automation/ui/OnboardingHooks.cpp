/*
 * Fills the two test callbacks of a gate's context. Nothing is looked up at install time: when a
 * callback runs, it asks for the gate or its variable, and the window is fetched through a
 * function because it may have closed since.
 */
#include "app/automation/ui/OnboardingHooks.h"

#include "app/account/Account.h"
#include "app/automation/KeyScript.h"
#include "app/automation/OnboardingAuto.h"
#include "app/automation/ui/QtKeyTarget.h"
#include "app/automation/ui/WindowPicture.h"
#include "app/core/EventLog.h"
#include "app/core/Services.h"
#include "kit/core/Environment.h"

#include <QWidget>

namespace px {

namespace {

void onboardingHooksNote(std::string_view line) {
    EventLog::note(line);
}

} // namespace

void OnboardingHooks::install(OnboardingGate::Context& context, std::function<OnboardingGate*()> gate,
                              std::function<QWidget*()> window) {
    MainQueue& queue = context.queue;
    // The queue is captured by reference, so it must outlive the context's callbacks. With no gate
    // yet, the walk-through is skipped.
    context.autoRun = [&queue, gate, window](OnboardingModel& model) {
        OnboardingGate* g = gate();
        if (!g)
            return;
        OnboardingAuto::run(
            {.queue = queue,
             .gate = *g,
             .session = Account::shared().session(),
             .picture = [window](const std::filesystem::path& folder,
                                 const std::string& name) { WindowPicture::save(window(), folder, name); },
             .note = onboardingHooksNote},
            programEnvironment(), model);
    };
    context.pressKeys = [&queue, window](OnboardingModel& model) {
        auto script = programEnvironment().value(KeyScript::variable);
        if (!script)
            return;
        // The key target gets the function rather than a widget, so each scripted key looks up the
        // window that is open at that moment.
        KeyScript::play(*script, queue, model, std::make_shared<QtKeyTarget>(window), onboardingHooksNote);
    };
}

} // namespace px
