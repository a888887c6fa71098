#pragma once
#include "app/senses/Voice.h"
#include "kit/core/Geometry.h"
#include "kit/model/PetId.h"

#include <string_view>

namespace px {

struct CatProfile;

// A pet that makes a sound, as the sound needs to know it at that moment.
struct Speaker {
    PetId id;
    const CatProfile& profile; // its pitch follows from the profile
    double x = 0;              // where it stands (world points), for the stereo pan
    Rect screen;               // the frame of the screen it stands on
    double hunger = 0;         // a hungry or thirsty cat asks more insistently
    double thirst = 0;
};

// What the pet roster tells the purr about a purring pet on each fade step.
struct PurrCheck {
    double x = 0;
    Rect screen;
    bool purring = false; // the pet's own purr time has not run out
    bool outside = false;
};

// The sounds a pet can make: what the pet context holds. Rate limits and purrs are kept by pet
// id, so a pet that is gone is forgotten and a new pet starts afresh.
class PetSounds {
  public:
    virtual ~PetSounds() = default;

    // A cat asks for something; spaced out per cat and among all pets, sometimes skipped.
    virtual void meow(const Speaker& cat, bool urgent) = 0;
    virtual void bark(const Speaker& dog) = 0;
    virtual void whine(const Speaker& dog) = 0;
    // Says the voice at once, without rate limits or mute rules (the caller checked them).
    virtual void say(Voice v, const Speaker& pet) = 0;
    // Whether cats (or dogs) may make themselves heard now.
    virtual bool voicesAllowed(bool dog) const = 0;
    // Seconds since any pet last said something; infinity before the first voice.
    virtual double sinceAnyVoice() const = 0;
    // Starts or prolongs a cat's purr for `seconds`.
    virtual void purr(const Speaker& cat, double seconds) = 0;
    // A short named sound ("Tink", "Pop", ...) at a volume of 0…1.
    virtual void system(std::string_view name, float volume) = 0;
};

} // namespace px
