#pragma once
#include <string>

namespace px {

class Defaults;
class Environment;
class WallClock;
struct Personality;

// Keeps every pet's affection for the user across launches under "Purrmanorix.affection.v1", a
// dictionary from the pet's profile id to [affection, save time (seconds since 1970)]. While the
// program does not run, affection drifts back toward a baseline set by the pet's personality.
class AffectionStore {
  public:
    static constexpr const char* key = "Purrmanorix.affection.v1";
    // How far affection drifts toward the baseline per day away.
    static constexpr double driftPerDay = 0.02;

    AffectionStore(Defaults& defaults, const WallClock& wall, const Environment& environment);

    static AffectionStore& shared();

    // The affection a pet of this personality settles at: 0.1 to 0.5.
    static double baseline(const Personality& personality);

    // The affection a new pet starts with: the "PX_AFFECTION" test override; else its saved
    // affection moved toward the baseline by the days since it was saved (never past it); else
    // the baseline.
    double load(const std::string& petId, const Personality& personality) const;

    // Writes the pet's affection with the current time.
    void save(const std::string& petId, double affection);

  private:
    Defaults& defaults_;
    const WallClock& wall_;
    const Environment& environment_;
};

} // namespace px
