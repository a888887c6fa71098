#pragma once
#include "app/items/Prop.h"
#include "app/pet/PropKind.h"
#include "kit/core/Geometry.h"
#include "kit/model/CatProfile.h"
#include "kit/model/PetId.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace px {

class AppSettings;
class ContextMenus;
class Defaults;
class Environment;
class OverlayHost;
class PetRoster;
class PetSounds;
class PetStores;
class Random;
class World;

// The household's fixed items on the desktop: cat bowl, dog bowl, fountain and litter box. Which
// of them stand (household and settings), where (remembered across launches), how full the bowls
// are, whether the fountain runs, how dirty fountain and litter box are; the automatic feeder;
// the user's clicks, menus and panel actions; the pets' reservations. Main thread only.
class PropManager {
  public:
    static constexpr const char* positionsKey = "Purrmanorix.props.v1";
    static constexpr const char* migratedKey = "Purrmanorix.bowls.v2";
    static constexpr const char* bowlLevelKey = "Purrmanorix.bowlLevel";
    static constexpr const char* dogBowlLevelKey = "Purrmanorix.dogBowlLevel";
    static constexpr const char* fountainOnKey = "Purrmanorix.fountainOn";
    static constexpr const char* fountainDirtKey = "Purrmanorix.fountainDirt";
    static constexpr const char* litterDirtKey = "Purrmanorix.litterDirt";
    // A reservation holds this long.
    static constexpr double claimSeconds = 20;

    struct Collaborators {
        OverlayHost& overlays;
        World& world;
        AppSettings& settings;
        Defaults& defaults;
        Random& random;
        const Environment& environment;
        PetSounds* sounds = nullptr;
        ContextMenus* menus = nullptr;
        // Onboarding is complete for the account; true when absent.
        std::function<bool()> onboarded;
        // The account's dogs.
        std::function<std::vector<CatProfile>()> dogs;
        // Items at this place are not drawn (a full-screen window there).
        std::function<bool(Point)> hides;
        // After every synchronisation: the ball follows the household too.
        std::function<void()> syncBall;
    };

    explicit PropManager(Collaborators c);
    ~PropManager();
    PropManager(const PropManager&) = delete;
    PropManager& operator=(const PropManager&) = delete;

    static PropManager& shared();

    // The pets the props reward and call; set once the roster exists.
    void attach(PetRoster* roster, PetStores* stores);

    // ---- queries and operations of the pets, the roster and the panel
    Prop* prop(PropKind kind);
    const Prop* prop(PropKind kind) const;
    bool hasFood(PropKind kind) const;
    bool claim(PropKind kind, PetId pet);
    bool isBusy(PropKind kind, PetId pet) const;
    // Frees every prop this pet holds.
    void release(PetId pet);
    void setLevel(PropKind kind, double level);
    double level(PropKind kind) const { return kind == PropKind::dogBowl ? dogBowlLevel_ : bowlLevel_; }
    void refill(PropKind kind, std::string_view sound, float volume);
    void clicked(Prop& prop);
    void savePositions(bool soon);
    // Writes a pending position save now (every way the program quits).
    void flushPendingSave();
    void sync();
    void rebuild();
    void applyScale();
    // One frame; `pointer` is where the mouse is.
    void tick(double dt);
    // After the screens changed: a prop no screen holds any more goes onto the nearest one.
    void screensChanged();
    // Moves a prop sideways (a dog nudging its bowl).
    void moveProp(PropKind kind, double x);

    double bowlLevel() const { return bowlLevel_; }
    double dogBowlLevel() const { return dogBowlLevel_; }
    bool fountainOn() const { return fountainOn_; }
    double fountainDirt() const { return fountainDirt_; }
    double litterDirt() const { return litterDirt_; }
    void setFountainDirt(double dirt);
    void setFountainOn(bool on);
    void setLitterDirt(double dirt);

    // ---- actions of the menus and the panel
    void refillBowl();
    void refillFromMenu(std::string_view raw);
    void toggleAutoBowl();
    void cleanFountain();
    void toggleFountain();
    void cleanLitter();
    void removeFromMenu(std::string_view raw);
    void resetPositions();

    // Every pet is away: the props leave the desktop until they come back.
    void setHidden(bool hidden);
    bool hidden() const { return hidden_; }
    double now() const { return now_; }
    std::optional<double> saveAt() const { return saveAt_; }

    // ---- what the props need of the manager
    OverlayHost& overlays() { return overlays_; }
    double scale() const;
    bool autoBowl() const;
    bool enabled(PropKind kind) const;
    std::string file(PropKind kind) const;
    Point defaultPosition(PropKind kind) const;
    void popUpMenu(Prop& prop, Point at);

  private:
    void migrateBowls();
    std::optional<Point> storedPosition(PropKind kind) const;
    void create(PropKind kind, Point at);
    double feederDelay();
    void rewardPets(double amount, const std::function<bool(class Cat&)>& which);

    OverlayHost& overlays_;
    World& world_;
    AppSettings& settings_;
    Defaults& defaults_;
    Random& random_;
    const Environment& env_;
    PetSounds* sounds_;
    ContextMenus* menus_;
    std::function<bool()> onboarded_;
    std::function<std::vector<CatProfile>()> dogs_;
    std::function<bool(Point)> hides_;
    std::function<void()> syncBall_;
    PetRoster* roster_ = nullptr;
    PetStores* stores_ = nullptr;

    std::map<PropKind, std::unique_ptr<Prop>> props_;
    double now_ = 0;
    bool hidden_ = false;
    std::optional<double> saveAt_;
    double bowlLevel_ = 1;
    double dogBowlLevel_ = 1;
    bool fountainOn_ = true;
    double litterDirt_ = 0;
    double fountainDirt_ = 0;
    std::map<PropKind, double> emptyFor_;
    std::map<PropKind, double> autoRefillAfter_;
};

} // namespace px
