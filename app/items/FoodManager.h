#pragma once
#include "app/items/Treat.h"
#include "kit/core/Geometry.h"
#include "kit/model/PetId.h"

#include <memory>
#include <set>
#include <vector>

namespace px {

class AppSettings;
class OverlayHost;
class PetRoster;
class Random;
class World;

// The treats on the desktop: thrown, resting, claimed, eaten or faded. The pets ask it which
// treats they may go for. At most 60 exist. Main thread only.
class FoodManager {
  public:
    static constexpr std::size_t maxTreats = 60;
    // A claim keeps other pets off a treat this long.
    static constexpr double claimSeconds = 15;
    static constexpr double fadeSeconds = 1.5;

    FoodManager(OverlayHost& overlays, World& world, const AppSettings& settings, Random& random);
    ~FoodManager();

    static FoodManager& shared();
    // The pets that hear of every drop; set once the roster exists.
    void attach(PetRoster* roster) { roster_ = roster; }

    // Throws `count` treats from `at` and tells every pet.
    void drop(Point at, int count);
    void tick(double dt);
    // After the screens changed: a treat no screen holds any more goes onto the nearest one.
    void screensChanged();
    // The treats this pet may go for, oldest first.
    std::vector<Treat*> available(PetId pet, const std::set<int>& skipping);
    Treat* treat(int id);
    void consume(int id);
    // The pet turned these treats down: its claims go and the treats fade within 25 to 50 s.
    void snubbed(const std::vector<int>& ids, PetId pet);
    // The pet sets out for this treat: its other claims go.
    void claim(int id, PetId pet);
    void releaseClaims(PetId pet);
    void removeAll();
    void applyScale();

    const std::vector<std::unique_ptr<Treat>>& treats() const { return treats_; }
    // A treat is in the air or held.
    bool anyMoving() const;
    double now() const { return now_; }

  private:
    OverlayHost& overlays_;
    World& world_;
    const AppSettings& settings_;
    Random& random_;
    PetRoster* roster_ = nullptr;
    std::vector<std::unique_ptr<Treat>> treats_;
    int nextID_ = 1;
    double now_ = 0;
};

} // namespace px
