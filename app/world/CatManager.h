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
    virtual void windowVisit(double now) {}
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
    virtual bool sunCovers(Point at) const { return false; }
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

    const std::vector<CatPtr>& cats() const { return cats_; }
    double rate() const { return rate_; }
    double stillFor() const { return stillFor_; }
    PetContext& context() { return context_; }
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

    // the do-nothing stand-ins for collaborators not given
    PetStores ownStores_;
    PetItems ownItems_;
    PetMonitors ownMonitors_;
    FrameHooks ownHooks_;

    PetContext context_;
    std::vector<CatPtr> cats_;
    Random& random_;
    PetSounds* sounds_;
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
    // profile ids whose clash was noted already
    std::set<std::string> clashNoted_;
    // the program's quitting and the dog store's changes
    std::vector<Connection> connections_;
};

} // namespace px
