#pragma once
#include "app/menu/PanelHousehold.h"

#include <functional>

namespace px {

class AwayController;
class CatManager;
class FeedingController;
class LaserController;
class Places;
class PropManager;
class ToyManager;

// The household on the desktop as the panel reads and changes it: the props' levels and dirt and
// what the care tiles do with them, the treat mode, the away mode and sending everyone to sleep.
// A part given as null reads as absent and its actions do nothing.
class DesktopHousehold final : public PanelHousehold {
  public:
    struct Parts {
        PropManager* props = nullptr;
        FeedingController* feeding = nullptr;
        AwayController* away = nullptr;
        CatManager* roster = nullptr;
        ToyManager* toys = nullptr;
        // The program's presence side, once it exists.
        std::function<Places*()> places = {};
        LaserController* laser = nullptr;
        // Takes a desktop photo.
        std::function<void()> photo;
    };

    explicit DesktopHousehold(Parts parts) : p_(parts) {}

    std::optional<double> bowlLevel(PropKind bowl) const override;
    std::optional<bool> fountainOn() const override;
    double fountainDirt() const override;
    std::optional<double> litterDirt() const override;
    bool hasProps() const override;
    bool away() const override;
    std::optional<double> awayUntil() const override;
    bool canFeed() const override { return p_.feeding != nullptr; }
    LaserMode laser() const override;
    bool canPhoto() const override { return bool(p_.photo); }

    void sendAway(double minutes) override;
    void comeBack() override;
    void beginFeeding() override;
    void refill(PropKind bowl) override;
    void cleanFountain() override;
    void setFountainDirt(double dirt) override;
    void toggleFountain() override;
    void setLitterDirt(double dirt) override;
    void resetProps() override;
    void sleepAll() override;
    void callPet(const std::string& id) override;
    void callHere() override;
    void takePhoto() override {
        if (p_.photo)
            p_.photo();
    }

    // ---- the toys
    bool hasToy(ToyKind kind) const override;
    void toggleBox() override;
    void throwYarn() override;
    void placeCup() override;
    void removeCup() override;
    void throwBall() override;
    void setLaser(LaserMode mode) override;
    void comeTo(Cat& pet, double x) override;
    void comeHere(Cat& dog, int slot) override;

  private:
    bool stands(PropKind kind) const;

    Parts p_;
};

} // namespace px
