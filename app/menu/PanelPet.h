#pragma once
#include "app/pet/PropKind.h"
#include "kit/sprites/AnimKind.h"

#include <optional>
#include <string>

namespace px {

class Cat;
class SunSpot;
class World;

// What the status panel reads of one live pet: a copy taken at refresh, so that the wording of
// the panel depends on plain values only. The dog's commands, the ball game and the cat flap
// fill their fields once they come; until then they read as "not doing that".
struct PanelPet {
    // The plan step being carried out, as far as the panel tells steps apart.
    enum class StepKind { none, other, heel, eat, waitFountain, chaseMouse, chaseLaser };
    enum class FetchPhase { chase, grab, carry, present, under, keep };

    std::string id;
    bool isDog = false;
    bool isOutside = false;
    bool briefOut = false;
    bool leaving = false;
    std::optional<std::string> commandText;
    double commandUntil = 0;
    double noMoodUntil = 0;
    double clock = 0;
    bool comingToYou = false;
    StepKind current = StepKind::none;
    std::optional<FetchPhase> fetchPhase;
    std::optional<double> flapWaitSince;
    double hunger = 0;
    double thirst = 0;
    double bladder = 0;
    double energy = 0.7;
    double affection = 0.3;
    std::optional<PropKind> usingProp;
    bool sniffing = false;
    AnimKind anim = AnimKind::idle;
    // Asleep or not, the pet lies inside the sun patch.
    bool inSun = false;
    // It stands on top of the window the user works in.
    bool onActiveWindow = false;

    // The copy of a live pet; the sun patch and the world are optional.
    static PanelPet of(const Cat& pet, const World* world, const SunSpot* sun);
};

} // namespace px
