#pragma once
#include "app/world/Body.h"
#include "app/world/CloudView.h"
#include "app/world/ItemWindow.h"
#include "kit/model/PetId.h"
#include "kit/props/GiftKind.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace px {

class AppSettings;
class Cat;
class Environment;
class OverlayHost;
class PetSounds;
class Random;
class World;

// One gift on the desktop: in a pet's mouth, falling, lying where it was dropped until the user
// clicks it (which thanks the pet) or it has lain there for 15 minutes, then fading away.
class Gift {
  public:
    Gift(OverlayHost& host, GiftKind kind, const Cat& carrier, double scale);
    ~Gift();
    Gift(const Gift&) = delete;
    Gift& operator=(const Gift&) = delete;

    const GiftKind kind;
    Body body;
    // The pet with the gift in its mouth; none once dropped.
    std::optional<PetId> carriedBy;
    // The pet that brought it, thanked on the click.
    PetId broughtBy;
    // Seconds lying on the ground (not in the air, not in the mouth).
    double age = 0;
    bool thanked = false;
    // Seconds since it began to fade.
    double fade = 0;

    bool fading() const { return thanked || age > 900; }
    // Not drawn now (a call or a full-screen window where it is).
    bool hidden() const { return hidden_; }
    OverlayWindow& window() { return window_.overlay(); }

  private:
    friend class GiftManager;
    ItemWindow window_;
    CloudView view_;
    bool hidden_ = false;
};

// The gifts the pets bring in from outside: whether a pet coming in brings one, the drop, the
// click that thanks the pet and the fading. The frame loop ticks it while a pet is on this desktop.
class GiftManager {
  public:
    static constexpr double fadeSeconds = 0.8;
    static constexpr double lieSeconds = 900;

    struct Collaborators {
        OverlayHost& overlays;
        World& world;
        const AppSettings& settings;
        Random& random;
        const Environment& environment;
        // The pet of an id, none when it is gone.
        std::function<Cat*(PetId)> find;
        // The month of the current date, 1...12.
        std::function<int()> month;
        // Counts a dropped gift in the collection.
        std::function<void(GiftKind)> collect;
        // The pointer, world coordinates.
        std::function<Point()> mouse;
        // Whether nothing is to be drawn at this place (a call or a full-screen window there).
        std::function<bool(Point)> hides;
        PetSounds* sounds = nullptr;
    };

    explicit GiftManager(Collaborators c);
    ~GiftManager();
    GiftManager(const GiftManager&) = delete;
    GiftManager& operator=(const GiftManager&) = delete;

    static GiftManager& shared();

    // A pet comes in after `outsideFor` seconds outside: the gift it now carries, or none.
    Gift* maybeGift(PetId pet, double outsideFor);
    // The chance of a gift after that long outside; "PX_GIFT_CHANCE" overrides it.
    double chance(double outsideFor) const;
    // The pet lets go of its gift: it falls where it is and is counted. Its kind, or none when
    // the pet carried nothing.
    std::optional<GiftKind> drop(PetId pet);
    // The user clicked the gift: the pet that brought it is thanked and the gift fades.
    void click(Gift& gift);
    // The frame step: every gift, then those faded out or whose carrier went are cleared away.
    void tick(double dt);
    // After the screens changed: a gift no screen holds any more goes onto the nearest one.
    void screensChanged();

    // Some gift is in a pet's mouth or in the air: the desktop is busy.
    bool anyMoving() const;

    const std::vector<std::unique_ptr<Gift>>& gifts() const { return gifts_; }

  private:
    void tickGift(Gift& g, double dt);

    Collaborators c_;
    std::vector<std::unique_ptr<Gift>> gifts_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace px
