/*
 * Carries out the action behind a button or shortcut. perform picks the branch: plain commands go
 * straight to the household, those with rules of their own run in the private methods, and those
 * that need the panel gone go through leave. The pets are fetched anew for each action, so no pet
 * pointer is kept between calls. Most callbacks may be unset and are tested before use, but pets
 * is called untested and must be set.
 */
#include "app/menu/PanelActions.h"

#include "app/core/AppSettings.h"
#include "app/menu/PanelHousehold.h"
#include "app/pet/Cat.h"
#include "kit/core/Clamp.h"

#include <algorithm>
#include <cmath>

namespace px {

using Kind = MenuAction::Kind;

PanelActions::PanelActions(Collaborators c, Panel panel) : c_(std::move(c)), panel_(std::move(panel)) {}

void PanelActions::perform(const MenuAction& a) {
    // The lambdas below capture this reference. It names the household itself and not a local
    // object, so an action that runs after perform has returned stays valid as long as the
    // household lives.
    PanelHousehold& home = c_.household;
    switch (a.kind) {
    case Kind::toggleCat:
        if (c_.toggleVisibility)
            c_.toggleVisibility(a.id);
        break;
    case Kind::laser:
        if (a.laser == LaserMode::manual)
            leave([&home] { home.setLaser(LaserMode::manual); });
        else
            home.setLaser(a.laser);
        break;
    case Kind::away:
        home.sendAway(a.minutes);
        // The panel shows the away state for a moment before it goes.
        if (panel_.closeAfter)
            panel_.closeAfter(awayCloseDelay);
        break;
    case Kind::callPet:
        home.callPet(a.id);
        break;
    case Kind::togglePause:
        c_.settings.set(&SettingsValues::paused, !c_.settings->paused);
        break;
    case Kind::feed:
        leave([&home] { home.beginFeeding(); });
        break;
    case Kind::refillBowl:
        home.refill(PropKind::bowl);
        break;
    case Kind::refillDogBowl:
        home.refill(PropKind::dogBowl);
        break;
    case Kind::toggleFountain:
        toggleFountain();
        break;
    case Kind::cleanLitter:
        cleanLitter();
        break;
    case Kind::resetProps:
        home.resetProps();
        break;
    case Kind::comeBack:
        home.comeBack();
        break;
    case Kind::callHere:
        home.callHere();
        break;
    case Kind::callAll:
        callAll();
        break;
    case Kind::sleepAll:
        home.sleepAll();
        break;
    case Kind::wakeAll:
        wakeAll();
        break;
    case Kind::box:
        home.toggleBox();
        break;
    case Kind::yarn:
        home.throwYarn();
        break;
    case Kind::cup:
        // One action serves both ways; what stands on the desktop now decides, not a remembered
        // state.
        if (home.hasToy(ToyKind::cup))
            home.removeCup();
        else
            home.placeCup();
        break;
    case Kind::come:
        come();
        break;
    case Kind::throwBall:
        home.throwBall();
        break;
    case Kind::photo:
        leave([&home] { home.takePhoto(); });
        break;
    case Kind::settings:
        leave(c_.openSettings);
        break;
    case Kind::updates:
        leave(c_.checkForUpdates);
        break;
    case Kind::quit:
        if (c_.quit)
            c_.quit();
        // Returns instead of breaking, so the panel is not refreshed once quitting has been
        // requested.
        return;
    }
    if (panel_.refreshIfOpen)
        panel_.refreshIfOpen();
}

void PanelActions::leave(std::function<void()> action) {
    // An unset callback becomes an empty action, so the panel still closes and no empty function
    // is called.
    if (!action)
        action = [] {};
    if (panel_.closeThen)
        panel_.closeThen(std::move(action));
    else
        action();
}

// Affection stays within 0.05...1: 0.99 plus 0.03 ends at 1. It is saved after each gain, even if
// the limit left it unchanged.
void PanelActions::gainAffection(Cat& pet, double amount) {
    pet.affection = clampInto(pet.affection + amount, 0.05, 1);
    if (c_.saveAffection)
        c_.saveAffection(pet);
}

// A running fountain at 0.4 is cleaned and not toggled; at 0.2 its dirt is cleared and it is
// switched off. An absent fountain counts as off and takes the last path.
void PanelActions::toggleFountain() {
    PanelHousehold& home = c_.household;
    if (home.fountainOn().value_or(false)) {
        if (home.fountainDirt() >= 0.3) {
            home.cleanFountain();
            return;
        }
        home.setFountainDirt(0);
        home.toggleFountain();
        return;
    }
    // Those who waited at the dry fountain are glad it runs again.
    for (Cat* pet : c_.pets())
        if (pet->current && std::holds_alternative<step::WaitFountain>(*pet->current))
            gainAffection(*pet, 0.03);
    // Comes after the loop, which needs the pets' current step to see who was still waiting.
    home.setFountainDirt(0);
    home.toggleFountain();
}

void PanelActions::cleanLitter() {
    PanelHousehold& home = c_.household;
    // Read before the reset below, because both the reward and the sound depend on the old dirt.
    // At 0.3 cats with a full bladder gain affection and "Purr" plays; at 0.1 there is only the
    // sound; at 0 it is "Frog".
    const double dirt = home.litterDirt().value_or(0);
    if (dirt >= 0.25 && c_.settings->litterBox)
        for (Cat* pet : c_.pets())
            if (!pet->isDog && pet->bladder >= 0.8)
                gainAffection(*pet, 0.01);
    home.setLitterDirt(0);
    if (c_.playSound)
        c_.playSound(dirt > 0.01 ? "Purr" : "Frog", 1.0);
    // A clean box is welcome at once, also to a pet that snubbed it just now.
    for (Cat* pet : c_.pets())
        pet->litterSnubUntil = 0;
}

void PanelActions::callAll() {
    // The pointer is read once, so all pets get the same target; without a pointer source it is 0.
    const double x = c_.pointerX ? c_.pointerX() : 0;
    // Pets outside or on their way out stay where they are, as with the dogs' "come".
    for (Cat* pet : c_.pets())
        if (!pet->isOutside && !pet->leavingSince)
            c_.household.comeTo(*pet, x);
}

void PanelActions::wakeAll() {
    // Only loafing or sleeping pets are interrupted; the others carry on with what they are doing.
    for (Cat* pet : c_.pets())
        if (pet->anim == AnimKind::loaf || pet->anim == AnimKind::sleep)
            pet->interrupt(
                {step::Once{AnimKind::stretch}, step::Once{AnimKind::arch}, step::Once{AnimKind::yawn}});
}

void PanelActions::come() {
    const double x = c_.pointerX ? c_.pointerX() : 0;
    std::vector<Cat*> dogs;
    for (Cat* pet : c_.pets())
        if (pet->isDog && !pet->isOutside && !pet->leavingSince)
            dogs.push_back(pet);
    // Nearest first, with roster order kept between equals. With the pointer at 500 and dogs at
    // 900, 450 and 550, the slots 0, 1 and 2 go to 450, 550 and 900.
    std::ranges::stable_sort(dogs, {}, [x](const Cat* d) { return std::fabs(d->pos.x - x); });
    // A lone dog gets -1 instead of slot 0, which tells comeHere that there is no row to share.
    for (std::size_t i = 0; i < dogs.size(); ++i)
        c_.household.comeHere(*dogs[i], dogs.size() == 1 ? -1 : int(i));
}

} // namespace px
