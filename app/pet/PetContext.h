#pragma once
#include "app/items/PropKind.h"
#include "kit/core/Geometry.h"
#include "kit/model/PetId.h"
#include "platform/Pointer.h"

#include <optional>
#include <string_view>
#include <vector>

namespace px {

class AppSettings;
class Cat;
class ContextMenus;
class OverlayHost;
class PetSounds;
class Random;
class TextRenderer;
class World;

// The other pets as a pet sees them. Pets refer to each other by id; a pointer handed out here is
// good for the current frame only.
class PetRoster {
  public:
    virtual ~PetRoster() = default;
    // Every pet, outside ones included, in roster order.
    virtual std::vector<Cat*> pets() = 0;
    virtual Cat* find(PetId id) = 0;
    // No pet is to be on this desktop now (away mode).
    virtual bool isAway() const = 0;
    // The event log.
    virtual void noteEvent(std::string_view text) = 0;
};

// What the system monitors tell a pet.
class PetMonitors {
  public:
    virtual ~PetMonitors() = default;
    // The pet at this place is not to be drawn (a call or a full-screen window there).
    virtual bool hides(Point at) { return false; }
};

// The stores a pet starts from and writes to.
class PetStores {
  public:
    virtual ~PetStores() = default;
    // Sets hunger, thirst and bladder of a new pet from what was saved for it.
    virtual void restoreNeeds(Cat& pet) {}
    // The affection a new pet starts with.
    virtual double loadAffection(const Cat& pet);
    virtual void saveAffection(const Cat& pet) {}
    // Writes the needs of these pets (entries of other pets are kept).
    virtual void saveNeeds(const std::vector<Cat*>& pets) {}
};

// The desktop items as the engine touches them: props, treats, claw marks. They come with their
// own features; until then nothing is there and nothing is held.
class PetItems {
  public:
    virtual ~PetItems() = default;
    // Frees every prop this pet uses.
    virtual void releaseProps(PetId pet) {}
    // Frees every treat this pet claimed.
    virtual void releaseTreats(PetId pet) {}
    // The height of the litter box when there is one.
    virtual std::optional<double> litterHeight() const { return std::nullopt; }
    virtual double litterDirt() const { return 0; }
    // The claw marks a sliding pet leaves: their lower end follows the paws; when the slide ends
    // they start to fade; when the pet goes they go.
    virtual void clawsFollow(PetId pet, double bottom) {}
    virtual void clawsLeft(PetId pet) {}
    virtual void clawsRemoved(PetId pet) {}
};

// Switches the environment sets for tests and debugging.
struct PetEnvironment {
    // "PX_CATCH": every crossing of an underside is caught.
    bool catchAll = false;
};

// Everything a pet reaches of the rest of the program. Built by the roster; a test builds one on
// fakes. The pet never reaches for a process-wide instance.
struct PetContext {
    World& world;
    const AppSettings& settings;
    Random& random;
    OverlayHost& overlays;
    PetRoster& roster;
    PetMonitors& monitors;
    PetStores& stores;
    PetItems& items;
    TextRenderer* text = nullptr;
    ContextMenus* menus = nullptr;
    PetEnvironment environment;
    // The pointer, read by the roster once at the start of every frame.
    PointerState pointer;
    // Voices and purring; none: the pet is silent.
    PetSounds* sounds = nullptr;
};

} // namespace px
