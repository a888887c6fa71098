/*
 * Passes the panel's questions and commands on to the objects that run the desktop, checking for a
 * missing part on each call. Questions about a single prop go through stands, so a missing prop
 * manager and a missing prop give the same empty answer, while commands to an absent part are
 * dropped silently. Nothing is cached here, so each answer reflects the part's state at that
 * moment. The parts are held as plain pointers and not owned, so they must outlive this object.
 */
#include "app/menu/DesktopHousehold.h"

#include "app/account/Places.h"
#include "app/items/FeedingController.h"
#include "app/items/LaserController.h"
#include "app/items/PropManager.h"
#include "app/items/ToyManager.h"
#include "app/roster/CatManager.h"
#include "app/world/AwayController.h"

namespace px {

bool DesktopHousehold::stands(PropKind kind) const {
    return p_.props && p_.props->prop(kind);
}

std::optional<double> DesktopHousehold::bowlLevel(PropKind bowl) const {
    if (!stands(bowl))
        return std::nullopt;
    return p_.props->level(bowl);
}

std::optional<bool> DesktopHousehold::fountainOn() const {
    if (!stands(PropKind::fountain))
        return std::nullopt;
    return p_.props->fountainOn();
}

// Unlike the other readings this one cannot say "absent": without props it gives 0, the same as a
// clean fountain. Use fountainOn to learn whether there is one.
double DesktopHousehold::fountainDirt() const {
    return p_.props ? p_.props->fountainDirt() : 0;
}

std::optional<double> DesktopHousehold::litterDirt() const {
    if (!stands(PropKind::litter))
        return std::nullopt;
    return p_.props->litterDirt();
}

// Goes through the list of all kinds and stops at the first that stands, so a kind added to that
// list is covered without a change here.
bool DesktopHousehold::hasProps() const {
    for (PropKind kind : propKind::allCases)
        if (stands(kind))
            return true;
    return false;
}

bool DesktopHousehold::away() const {
    return p_.away && p_.away->isAway();
}

// Empty has two meanings: there is no away part, or it has no end set. Ask away() to learn whether
// the pets are out.
std::optional<double> DesktopHousehold::awayUntil() const {
    return p_.away ? p_.away->until : std::nullopt;
}

void DesktopHousehold::sendAway(double minutes) {
    if (p_.away)
        p_.away->send(minutes);
}

void DesktopHousehold::callPet(const std::string& id) {
    // Both the function and the pointer it returns may be empty. It is asked on every call instead
    // of once in the constructor, because the presence side may come into being later.
    if (Places* places = p_.places ? p_.places() : nullptr)
        places->call(id);
}

void DesktopHousehold::callHere() {
    if (Places* places = p_.places ? p_.places() : nullptr)
        places->callAll();
}

void DesktopHousehold::comeBack() {
    if (p_.away)
        p_.away->comeBack();
}

void DesktopHousehold::beginFeeding() {
    if (p_.feeding)
        p_.feeding->begin();
}

void DesktopHousehold::refill(PropKind bowl) {
    if (p_.props)
        p_.props->refill(bowl, "Pop", 1.0f);
}

void DesktopHousehold::cleanFountain() {
    if (p_.props)
        p_.props->cleanFountain();
}

void DesktopHousehold::setFountainDirt(double dirt) {
    if (p_.props)
        p_.props->setFountainDirt(dirt);
}

void DesktopHousehold::toggleFountain() {
    if (p_.props)
        p_.props->toggleFountain();
}

void DesktopHousehold::setLitterDirt(double dirt) {
    if (p_.props)
        p_.props->setLitterDirt(dirt);
}

void DesktopHousehold::resetProps() {
    if (p_.props)
        p_.props->resetPositions();
}

void DesktopHousehold::sleepAll() {
    if (p_.roster)
        p_.roster->sleepAll();
}

// ---------------------------------------------------------------- toys

bool DesktopHousehold::hasToy(ToyKind kind) const {
    // PanelActions uses this answer to decide whether the cup action places a cup or removes it.
    return p_.toys && p_.toys->toy(kind);
}

void DesktopHousehold::toggleBox() {
    if (p_.toys)
        p_.toys->toggleBox();
}

void DesktopHousehold::throwYarn() {
    if (p_.toys)
        p_.toys->throwYarn();
}

void DesktopHousehold::placeCup() {
    if (p_.toys)
        p_.toys->placeCup();
}

void DesktopHousehold::removeCup() {
    if (p_.toys)
        p_.toys->removeCup();
}

void DesktopHousehold::throwBall() {
    if (p_.toys)
        p_.toys->throwBall(std::nullopt);
}

// Translates the controller's mode into the panel's own enum, so the panel need not know the
// controller. A missing laser reads as off, and so does any value the switch does not name.
LaserMode DesktopHousehold::laser() const {
    if (!p_.laser)
        return LaserMode::off;
    switch (p_.laser->mode) {
    case LaserController::Mode::automatic:
        return LaserMode::automatic;
    case LaserController::Mode::manual:
        return LaserMode::manual;
    case LaserController::Mode::off:
        break;
    }
    return LaserMode::off;
}

// The reverse of laser(). It does not compare with the current mode, so choosing the active mode
// again calls the controller again.
void DesktopHousehold::setLaser(LaserMode mode) {
    if (!p_.laser)
        return;
    switch (mode) {
    case LaserMode::automatic:
        p_.laser->startAuto();
        break;
    case LaserMode::manual:
        p_.laser->startManual();
        break;
    case LaserMode::off:
        p_.laser->stop();
        break;
    }
}

// Needs no part, as the pet moves itself. Nothing is checked here; PanelActions leaves out pets
// that are outside or leaving before it calls this.
void DesktopHousehold::comeTo(Cat& pet, double x) {
    pet.comeTo(x);
}

// PanelActions::come passes -1 for a lone dog, otherwise 0 for the dog nearest to the pointer and
// counting up.
void DesktopHousehold::comeHere(Cat& dog, int slot) {
    dog.comeHere(slot);
}

} // namespace px
