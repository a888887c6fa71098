#pragma once
#include "app/pet/Cat.h"
#include "app/pet/PetContext.h"
#include "app/world/ClawMarks.h"
#include "app/world/FightCloud.h"
#include "kit/core/MainQueue.h"
#include "kit/core/Signal.h"
#include "kit/model/CatProfile.h"
#include "kit/model/PetId.h"
#include "kit/sprites/SpriteSet.h"

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace px {

class AppSettings;
class ContextMenus;
class DebugLog;
class Environment;
class MediaClock;
class OverlayHost;
class Pointer;
class PowerMonitor;
class Random;
class SunSpot;
class TextRenderer;
class World;

// The parts of a frame that belong to other features: the cat flap, arrivals through it, the
// items, the away controller and the scripted tests. Until they come, nothing happens there and
// nothing is active.
class FrameHooks {
  public:
    virtual ~FrameHooks() = default;
    virtual void awayCheck() {}
    virtual void flapTick(double dt) {}
    virtual void testAt(double now) {}
    virtual void arrivals(double dt) {}
    virtual void itemsTick(double dt, bool paused) {}
    virtual void afterPets(double dt) {}
    // Something of the items keeps the desktop busy (laser, treats in the air, claw marks, ...).
    virtual bool itemsActive() const { return false; }
    // An item stands on another application's window.
    virtual bool itemsRideWindow() const { return false; }
    // The debug dump's pieces for the items: " bowl=... laser=...", " toys=...", " props=...",
    // " treats=..." (the Dock's piece comes between toys and props).
    virtual std::string careState() const { return " bowl=0.00 fountain=false/0.00 dirt=0.00 laser=false"; }
    virtual std::string toys() const { return " toys="; }
    virtual std::string propsAndTreats() const { return " props= treats="; }
};

// The pet roster: owns every pet on the desktop, keeps it in line with the pet profiles and drives
// everything that moves with one repeating timer on the main queue. Also the event log, which
// every subsystem writes to from the start, before any roster exists.
class CatManager final : public PetRoster {
  public:
    struct Collaborators {
        World& world;
        AppSettings& settings;
        MainQueue& queue;
        MediaClock& clock;
        Random& random;
        OverlayHost& overlays;
        TextRenderer* text = nullptr;
        ContextMenus* menus = nullptr;
        // Absent: the overlay host's pointer location and no buttons.
        Pointer* pointer = nullptr;
        // Absent: on mains power, no low-power mode.
        const PowerMonitor* power = nullptr;
        PetStores* stores = nullptr;
        PetItems* items = nullptr;
        PetMonitors* monitors = nullptr;
        FrameHooks* hooks = nullptr;
        // The dog store's dogs; none when absent.
        std::function<std::vector<CatProfile>()> dogs;
        // A profile's sprites; the sprite factory (custom sprites included) when absent.
        std::function<SpriteSetPtr(const CatProfile&)> spritesFor;
        PetEnvironment environment;
        // The debug log for the state line; CatManager::debugHandle() when absent.
        DebugLog* debugLog = nullptr;
        // Voices and purring; the pets are silent when absent.
        PetSounds* sounds = nullptr;
        // The sun patch, ticked with the items; none when absent.
        SunSpot* sun = nullptr;
    };

    explicit CatManager(Collaborators c);
    ~CatManager() override;
    CatManager(const CatManager&) = delete;
    CatManager& operator=(const CatManager&) = delete;

    // The roster of the program, built on the services on first use.
    static CatManager& shared();

    // Appends "EVENT " and the text as one line to the debug log when there is one; otherwise the
    // note is dropped at no cost.
    static void note(std::string_view text);
    // The debug log file named by "PX_DEBUG_LOG", created empty at its first use; null without the
    // variable, for the rest of the process. The frame loop's away line and the status dump go here too.
    static DebugLog* debugHandle();

    // The first synchronisation and the frame timer.
    void start();
    // Brings the roster in line with the profiles: the settings' cats, then the dog store's dogs.
    void sync();
    // Rebuilds every pet's sprites.
    void reloadSprites();
    // The screens or the desktop changed: pets on window tops fall.
    void screensChanged();
    // One frame.
    void tick();
    // Writes the needs of every pet (every 30 s and on quit).
    void saveNeeds();

    // ---- PetRoster
    std::vector<Cat*> pets() override;
    Cat* find(PetId id) override;
    bool isAway() const override { return away_; }
    void noteEvent(std::string_view text) override { note(text); }
    void showFightCloud(Point center, double seconds) override;
    void startClaws(PetId pet, double x, double top) override;
    void clawsFollow(PetId pet, double bottom) override;
    void clawsLeft(PetId pet) override;
    void clawsRemoved(PetId pet) override;

    // Where in the sun patch the pet may lie down, with the other pets inside as they lie now.
    std::optional<double> sunSpotFor(PetId pet);

    const std::vector<CatPtr>& cats() const { return cats_; }
    double rate() const { return rate_; }
    double stillFor() const { return stillFor_; }
    PetContext& context() { return context_; }
    // The sun patch the pets lie in; none when the roster was built without one.
    const SunSpot* sunSpot() const { return sun_; }
    // Away mode also takes the fight clouds and claw marks off the desktop at once.
    void setAway(bool away);
    const std::vector<std::unique_ptr<FightCloud>>& clouds() const { return clouds_; }
    const std::vector<std::unique_ptr<ClawMarks>>& claws() const { return claws_; }

    // The state line of the debug log for this frame.
    std::string stateLine(double now) const;

  private:
    void reschedule();
    double chooseRate(double now, double dt);
    bool somethingRidesWindow() const;
    void normalBranch(double now, double dt);
    void awayBranch(double now, double dt);
    void debugDump(double now);
    // Fades the claw marks and ticks the fight clouds, dropping those that are over.
    void effectsTick(double dt);
    // Now and then, after the user switched windows, one pet goes to sit on the active one.
    void windowVisit(double now);

    World& world_;
    AppSettings& settings_;
    MainQueue& queue_;
    MediaClock& clock_;
    OverlayHost& overlays_;
    Pointer* pointer_;
    const PowerMonitor* power_;
    FrameHooks* hooks_;
    std::function<std::vector<CatProfile>()> dogs_;
    std::function<SpriteSetPtr(const CatProfile&)> spritesFor_;
    DebugLog* debugLog_;

    // The items when none are given: none but the sun patch.
    class OwnItems final : public PetItems {
      public:
        explicit OwnItems(CatManager& roster) : roster_(roster) {}
        std::optional<double> sunSpot(PetId pet) const override { return roster_.sunSpotFor(pet); }

      private:
        CatManager& roster_;
    };

    // the do-nothing stand-ins for collaborators not given
    PetStores ownStores_;
    OwnItems ownItems_{*this};
    PetMonitors ownMonitors_;
    FrameHooks ownHooks_;

    PetContext context_;
    std::vector<CatPtr> cats_;
    Random& random_;
    PetSounds* sounds_;
    SunSpot* sun_;
    std::vector<std::unique_ptr<FightCloud>> clouds_;
    std::vector<std::unique_ptr<ClawMarks>> claws_;
    std::uint64_t nextId_ = 1;
    std::optional<TimerId> timer_;
    double last_;
    double appliedScale_ = 0;
    bool away_ = false;
    double rate_ = 30;
    double stillFor_ = 0;
    double lastLog_ = 0;
    double lastNeedsSave_;
    bool synced_ = false;
    // the active window seen last, and when a pet is next due to visit it (never: infinity)
    std::optional<std::uint32_t> lastActive_;
    double windowVisitAt_ = std::numeric_limits<double>::infinity();
    // profile ids whose clash was noted already
    std::set<std::string> clashNoted_;
    // the program's quitting and the dog store's changes
    std::vector<Connection> connections_;
};

} // namespace px
