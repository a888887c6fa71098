/*
 * Shows which species live in the household and lets the user switch them one at a time. load()
 * fetches the set from the service, and until that has worked toggle() does nothing. toggle()
 * shows the new set at once, sends it, and puts the old one back if the service refuses. Errors
 * pass through the session, which supplies the message.
 */
#include "app/settings/HouseholdSettings.h"

#include "kit/api/AccountSession.h"
#include "kit/onboarding/OnboardingService.h"

namespace px {

HouseholdSettings::HouseholdSettings(OnboardingService& api, AccountSession& session)
    : api_(api), session_(session) {}

HouseholdSettings::~HouseholdSettings() = default;

void HouseholdSettings::load() {
    std::weak_ptr<bool> alive = alive_;
    api_.status([this, alive](APIResult<OnboardingStatus> r) {
        if (alive.expired())
            return;
        if (r)
            kinds_ = HouseholdSpecies(r->household);
        else
            message_ = session_.handle(r.error());
        // Emitted on failure too, where kinds_ keeps its earlier value and only the message is
        // new.
        changed.emit();
    });
}

bool HouseholdSettings::canToggle(Species species) const {
    return !busy_ && kinds_ && !kinds_->isLast(species);
}

void HouseholdSettings::toggle(Species species) {
    if (busy_ || !kinds_)
        return;
    // An empty result means the switch is not allowed, so nothing is shown or sent.
    auto next = kinds_->toggledKeepingOne(species);
    if (!next)
        return;
    auto household = next->household();
    if (!household)
        return;
    // Copied by value into the callback, since kinds_ is overwritten before the answer comes.
    auto old = *kinds_;
    kinds_ = *next;
    busy_ = true;
    message_.reset();
    changed.emit();
    // The request goes out even if the section goes away meanwhile; its answer then has no model
    // left to update.
    std::weak_ptr<bool> alive = alive_;
    api_.setHousehold(*household, [this, alive, old](APIResult<OnboardingStatus> r) {
        if (alive.expired())
            return;
        if (!r) {
            kinds_ = old;
            message_ = session_.handle(r.error());
        }
        busy_ = false;
        changed.emit();
    });
}

} // namespace px
