#pragma once
#include "app/menu/PanelHousehold.h"

#include <string>

namespace px {

// One thing the status panel can do; every button and shortcut of the panel names one.
struct MenuAction {
    enum class Kind {
        toggleCat, // show or hide the pet `id`
        laser,     // switch the laser to `laser`
        away,      // let all pets out for `minutes`
        callPet,   // call the pet `id` over from another device
        togglePause,
        feed, // treat mode: the user clicks where treats land
        refillBowl,
        refillDogBowl,
        toggleFountain, // clean, switch on or switch off
        cleanLitter,
        resetProps, // bowls, fountain and litter box back to their default places
        comeBack,   // end the away mode
        callHere,   // call every callable pet over from other devices
        callAll,    // every pet on the desktop to the mouse pointer
        sleepAll,
        wakeAll,
        box,
        yarn,
        cup,
        come, // the dogs to the mouse pointer
        throwBall,
        photo,
        settings,
        updates,
        quit,
    };

    Kind kind;
    std::string id;
    LaserMode laser = LaserMode::off;
    double minutes = 0;

    static MenuAction of(Kind kind) { return {kind, {}, LaserMode::off, 0}; }
    static MenuAction toggleCat(std::string id) {
        return {Kind::toggleCat, std::move(id), LaserMode::off, 0};
    }
    static MenuAction callPet(std::string id) { return {Kind::callPet, std::move(id), LaserMode::off, 0}; }
    static MenuAction laserMode(LaserMode mode) { return {Kind::laser, {}, mode, 0}; }
    static MenuAction awayFor(double minutes) { return {Kind::away, {}, LaserMode::off, minutes}; }

    bool operator==(const MenuAction&) const = default;
};

} // namespace px
