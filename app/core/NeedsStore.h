#pragma once
#include <string>
#include <vector>

namespace px {

class Defaults;
class Environment;
class MediaClock;
class Random;
class WallClock;

// A pet's needs, each from 0 (satisfied) to 1 (most urgent).
struct Needs {
    double hunger = 0;
    double thirst = 0;
    double bladder = 0;

    friend bool operator==(const Needs&, const Needs&) = default;
};

// How fast each need grows, per second, for a pet that is awake (0 for a need that is off).
struct NeedRates {
    double hunger = 0;
    double thirst = 0;
    double bladder = 0;
};

// Keeps every pet's needs across launches under "Purrmanorix.hunger.v1", a dictionary from the
// pet's profile id to [hunger, save time (seconds since 1970), thirst, bladder], and catches the
// needs up for the time the program did not run. Every call reads and rewrites the whole value;
// entries of pets that are gone are kept.
class NeedsStore {
  public:
    static constexpr const char* key = "Purrmanorix.hunger.v1";
    // The longest absence the needs grow for: four hours.
    static constexpr double maxCatchUp = 14400;

    NeedsStore(Defaults& defaults, const WallClock& wall, const MediaClock& media, Random& random,
               const Environment& environment);

    static NeedsStore& shared();

    // The needs a new pet starts with: its saved needs grown by `rates` for the time since they
    // were saved, or random needs for a pet never saved; then the "PX_NEEDS" / "PX_HUNGER" test
    // overrides.
    Needs restore(const std::string& petId, const NeedRates& rates);

    struct PetNeeds {
        std::string petId;
        Needs needs;
    };
    // Writes the needs of the given pets (the whole roster, in roster order) with one save time,
    // and remembers when (media clock) it saved.
    void save(const std::vector<PetNeeds>& pets);

    // Media-clock time of the last save; 0 before the first.
    double lastSave() const { return lastSave_; }

  private:
    void applyOverrides(Needs& needs) const;

    Defaults& defaults_;
    const WallClock& wall_;
    const MediaClock& media_;
    Random& random_;
    const Environment& environment_;
    double lastSave_ = 0;
};

} // namespace px
