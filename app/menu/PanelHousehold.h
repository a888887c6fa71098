#pragma once
#include "app/pet/PropKind.h"
#include "app/pet/ToyKind.h"

#include <optional>
#include <string>

namespace px {

class Cat;

// The laser pointer's modes.
enum class LaserMode { off, automatic, manual };

// The household as the status panel reads and changes it: bowls, fountain, litter box, toys,
// laser, away mode, the photo, presence and the pet commands of the interactions. Each feature
// answers here once it is in the program; until then its part reads as absent or off and its
// actions do nothing, so the panel hides or greys what it cannot do.
class PanelHousehold {
  public:
    virtual ~PanelHousehold() = default;

    // ---- what the panel shows
    // Fill level 0...1 of that bowl; none while no such bowl stands on the desktop.
    virtual std::optional<double> bowlLevel(PropKind bowl) const { return std::nullopt; }
    // Whether the fountain runs; none without a fountain.
    virtual std::optional<bool> fountainOn() const { return std::nullopt; }
    virtual double fountainDirt() const { return 0; }
    // Dirt 0...1 of the litter box; none without one.
    virtual std::optional<double> litterDirt() const { return std::nullopt; }
    // At least one of the four household items stands on the desktop.
    virtual bool hasProps() const { return false; }
    virtual LaserMode laser() const { return LaserMode::off; }
    virtual bool hasToy(ToyKind kind) const { return false; }
    virtual bool away() const { return false; }
    // Wall-clock seconds since 1970 when the running away period ends.
    virtual std::optional<double> awayUntil() const { return std::nullopt; }
    // Whether the panel has something that can be done for these entries at all.
    virtual bool canFeed() const { return false; }
    virtual bool canPhoto() const { return false; }

    // ---- what the panel does
    virtual void setLaser(LaserMode mode) {}
    virtual void sendAway(double minutes) {}
    virtual void comeBack() {}
    virtual void beginFeeding() {}
    virtual void refill(PropKind bowl) {}
    // Cleans the running fountain and keeps it running.
    virtual void cleanFountain() {}
    virtual void setFountainDirt(double dirt) {}
    // Switches the fountain on or off.
    virtual void toggleFountain() {}
    virtual void setLitterDirt(double dirt) {}
    // Puts every prop back at its default place (and forgets the saved places).
    virtual void resetProps() {}
    virtual void toggleBox() {}
    virtual void throwYarn() {}
    virtual void placeCup() {}
    virtual void removeCup() {}
    // The ball starts at the mouse.
    virtual void throwBall() {}
    virtual void takePhoto() {}
    // Presence: call one pet, or every callable pet, over from the user's other devices.
    virtual void callPet(const std::string& id) {}
    virtual void callHere() {}
    // The pet commands of the interactions.
    virtual void comeTo(Cat& pet, double x) {}
    virtual void comeHere(Cat& dog, int slot) {}
    virtual void sleepAll() {}
};

} // namespace px
