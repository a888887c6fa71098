#pragma once
#include "app/pet/PetContext.h"
#include "app/roster/CatManager.h"

#include <functional>

namespace px {

class FeedingController;
class FoodManager;
class GiftManager;
class LaserController;
class PropManager;
class ToyManager;

// The household's items as the pets and the frame loop meet them: the props and the treats
// answer the pets' questions, and the frame loop ticks, shows and hides them.
class HouseholdItems final : public PetItems, public FrameHooks {
  public:
    HouseholdItems(PropManager& props, FoodManager& food, FeedingController* feeding = nullptr,
                   ToyManager* toys = nullptr);

    // ---- PetItems
    void releaseProps(PetId pet) override;
    void releaseTreats(PetId pet) override;
    std::optional<double> litterHeight() const override;
    double litterDirt() const override;
    std::optional<Item> treat(int id) const override;
    std::optional<Prop> prop(PropKind kind) const override;
    std::vector<int> availableTreats(PetId pet, const std::set<int>& skipping) const override;
    bool treatsFalling() const override;
    std::optional<PetId> treatClaimedBy(int id) const override;
    void claimTreat(int id, PetId pet) override;
    void eatTreat(int id) override;
    void snubTreats(const std::vector<int>& ids, PetId pet) override;
    double bowlLevel(PropKind bowl) const override;
    bool fountainOn() const override;
    double fountainDirt() const override;
    bool claimProp(PropKind kind, PetId pet) override;
    bool propBusy(PropKind kind, PetId pet) const override;
    void setBowlLevel(PropKind bowl, double level) override;
    void setFountainDirt(double dirt) override;
    void setLitterDirt(double dirt) override;
    void moveProp(PropKind kind, double x) override;
    std::optional<Toy> toy(ToyKind kind) const override;
    void hitToy(ToyKind kind, double roll, std::optional<Vec> toss) override;
    void holdBall(PetId pet) override;
    void dropBall(PetId pet, std::optional<Vec> vel) override;
    std::optional<Point> lastThrow() const override;
    bool enterBox(PetId pet) override;
    void leaveBox(PetId pet) override;
    std::optional<double> sunSpot(PetId pet) const override {
        return sunSpotOf ? sunSpotOf(pet) : std::nullopt;
    }
    // Where the sun patch has room for a pet: the roster's answer.
    std::function<std::optional<double>(PetId)> sunSpotOf;
    bool laserOn() const override;
    Point laserDot() const override;
    // The laser pointer; none: it is never on.
    LaserController* laser = nullptr;
    bool maybeGift(PetId pet, double outsideFor) override;
    std::optional<GiftKind> dropGift(PetId pet) override;
    // The gifts the pets bring in; none: they bring nothing.
    GiftManager* gifts = nullptr;

    // ---- FrameHooks
    void itemsTick(double dt, bool paused) override;
    bool itemsActive() const override;
    bool itemsRideWindow() const override;
    std::string careState() const override;
    std::string toys() const override;
    std::string propsAndTreats() const override;
    void itemsSync(bool scaleChanged) override;
    void itemsScreensChanged() override;
    void itemsReload() override;
    void awayItems(bool away) override;

  private:
    PropManager& props_;
    FoodManager& food_;
    FeedingController* feeding_;
    ToyManager* toys_;
};

} // namespace px
