/*
 * Makes the plain-value copy of a live pet that the status panel reads. PanelPet::of copies the
 * pet's fields, lets stepKind reduce the current plan step to the few kinds the panel tells apart,
 * and works out two flags from the sun patch and the world. Fields it does not assign keep the
 * defaults of the struct.
 */
#include "app/menu/PanelPet.h"

#include "app/pet/Cat.h"
#include "app/world/SunSpot.h"
#include "app/world/World.h"

namespace px {

namespace {
PanelPet::StepKind stepKind(const std::optional<Step>& s) {
    // No step at all gives none, while a step not tested below ends as other, so the panel can
    // tell idle from busy.
    if (!s)
        return PanelPet::StepKind::none;
    if (std::holds_alternative<step::Heel>(*s))
        return PanelPet::StepKind::heel;
    if (std::holds_alternative<step::Eat>(*s))
        return PanelPet::StepKind::eat;
    if (std::holds_alternative<step::WaitFountain>(*s))
        return PanelPet::StepKind::waitFountain;
    if (std::holds_alternative<step::ChaseMouse>(*s))
        return PanelPet::StepKind::chaseMouse;
    if (std::holds_alternative<step::ChaseLaser>(*s))
        return PanelPet::StepKind::chaseLaser;
    return PanelPet::StepKind::other;
}
} // namespace

PanelPet PanelPet::of(const Cat& pet, const World* world, const SunSpot* sun) {
    PanelPet p;
    p.id = pet.profile.id;
    p.isDog = pet.isDog;
    p.isOutside = pet.isOutside;
    p.leaving = pet.leavingSince.has_value();
    p.clock = pet.clock;
    p.current = stepKind(pet.current);
    p.hunger = pet.hunger;
    p.thirst = pet.thirst;
    p.bladder = pet.bladder;
    p.energy = pet.energy;
    p.affection = pet.affection;
    p.usingProp = pet.usingProp;
    p.sniffing = pet.sniffing;
    p.anim = pet.anim;
    p.commandText = pet.commandText;
    p.commandUntil = pet.commandUntil;
    p.noMoodUntil = pet.noMoodUntil;
    p.comingToYou = pet.comingToYou;
    // Without a sun patch the flag reads false; the null test has to stay in front of the call.
    p.inSun = sun && sun->covers(pet.pos);
    // The support kind counts too: a matching windowID alone does not put the pet on a window.
    p.onActiveWindow = world && world->activeWindowID && pet.support.kind == Support::Kind::platform &&
                       pet.support.windowID == *world->activeWindowID;
    return p;
}

} // namespace px
