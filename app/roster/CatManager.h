#pragma once
#include "app/pet/Cat.h"
#include "app/pet/PetContext.h"
#include "app/senses/PetReactions.h"
#include "app/world/CatFlap.h"
#include "app/world/ClawMarks.h"
#include "app/world/FightCloud.h"
#include "app/world/Whereabouts.h"
#include "kit/core/MainQueue.h"
#include "kit/core/Signal.h"
#include "kit/model/CatProfile.h"
#include "kit/model/PetId.h"
#include "kit/sprites/SpriteSet.h"

#include <functional>
#include <limits>
#include <map>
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
class FlapArt;
class MediaClock;
class OverlayHost;
class Pointer;
class PowerMonitor;
class Random;
class SunSpot;
class TextRenderer;
class WallClock;
class World;

// The parts of a frame that belong to the items. Until they come, nothing happens there and
// nothing is active.
class FrameHooks {
  public:
    virtual ~FrameHooks() = default;
    virtual void itemsTick(double dt, bool paused) {}
    virtual void afterPets(double dt) {}
    // The household goes away: the props leave the desktop and the treats go; or it is back and
    // the props return.
    virtual void awayItems(bool away) {}
    // Something of the items keeps the desktop busy (laser, treats in the air, claw marks, ...).
    virtual bool itemsActive() const { return false; }
    // An item stands on another application's window.
    virtual bool itemsRideWindow() const { return false; }
    // The debug dump's pieces for the items: " bowl=... laser=...", " toys=...", " props=...",
    // " treats=..." (the Dock's piece comes between toys and props).
    virtual std::string careState() const { return " bowl=0.00 fountain=false/0.00 dirt=0.00 laser=false"; }
    virtual std::string toys() const { return " toys="; }
    virtual std::string propsAndTreats() const { return " props= treats="; }
    // After every synchronisation of the roster (the household or the settings changed), the
    // scale among them; after the sprite files changed.
    virtual void itemsSync(bool scaleChanged) {}
    // After the screens changed: every item stands where it can be seen and reached.
    virtual void itemsScreensChanged() {}
    virtual void itemsReload() {}
};

// The pet roster: owns every pet on the desktop, keeps it in line with the pet profiles and drives
// everything that moves with one repeating timer on the main queue. Also the event log, which
// every subsystem writes to from the start, before any roster exists, the traffic through the cat
// flap (arrivals, departures, the away state) and what the whole household does at once.
//
// The pets see the items through the roster: it answers for the flap itself and hands everything
// else to the items it was given.
class CatManager final : public PetRoster, public PetItems, public PetReactions {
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
        // The debug log for the state line; EventLog::debugHandle() when absent.
        DebugLog* debugLog = nullptr;
        // Voices and purring; the pets are silent when absent.
        PetSounds* sounds = nullptr;
        // The sun patch, ticked with the items; none when absent.
        SunSpot* sun = nullptr;
        // Dates for the pets' outings; none: every date is 0.
        const WallClock* wall = nullptr;
        // Where presence places the pets; none: every pet is at home here.
        Whereabouts* places = nullptr;
        // The cat flap's pictures; FlapArt::shared() when absent.
        const FlapArt* flapArt = nullptr;
        // The program is locked until signed in and onboarded: every pet is outside. Never when absent.
        std::function<bool()> locked;
        // The away mode: whether it runs, and its once-a-frame check for its end.
        std::function<bool()> awayMode;
        std::function<void()> awayCheck;
        // The status item follows the away state.
        std::function<void()> refreshStatusIcon;
        // The introduction is told that every pet came in.
        std::function<void()> allIn;
        // The timed test script, with the frame time, right after the cat flap in every frame that
        // does more than refresh the world.
        std::function<void(double)> testAt;
        // The fixed test scenarios the environment switches on, at the end of every normal frame
        // with the frame time.
        std::function<void(double)> scenarios;
    };

    explicit CatManager(Collaborators c);
    ~CatManager() override;
    CatManager(const CatManager&) = delete;
    CatManager& operator=(const CatManager&) = delete;

    // The roster of the program, built on the services on first use.
    static CatManager& shared();

    // The first synchronisation, the frame timer and the watch on the displays and workspaces.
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
    // Into the roster's own debug log when it was given one, else as note() does.
    void noteEvent(std::string_view text) override;
    void showFightCloud(Point center, double seconds) override;
    void startClaws(PetId pet, double x, double top) override;
    void clawsFollow(PetId pet, double bottom) override;
    void clawsLeft(PetId pet) override;
    void clawsRemoved(PetId pet) override;
    void wentOut(const std::string& profileId) override;

    // ---- PetItems: the flap is the roster's; everything else goes to the items
    void releaseProps(PetId pet) override { items_->releaseProps(pet); }
    void releaseTreats(PetId pet) override { items_->releaseTreats(pet); }
    std::optional<double> litterHeight() const override { return items_->litterHeight(); }
    double litterDirt() const override { return items_->litterDirt(); }
    std::optional<Item> treat(int id) const override { return items_->treat(id); }
    std::optional<Prop> prop(PropKind kind) const override { return items_->prop(kind); }
    std::optional<Toy> toy(ToyKind kind) const override { return items_->toy(kind); }
    void hitToy(ToyKind kind, double roll, std::optional<Vec> toss) override {
        items_->hitToy(kind, roll, toss);
    }
    void holdBall(PetId pet) override { items_->holdBall(pet); }
    void dropBall(PetId pet, std::optional<Vec> vel) override { items_->dropBall(pet, vel); }
    std::optional<Point> lastThrow() const override { return items_->lastThrow(); }
    bool enterBox(PetId pet) override { return items_->enterBox(pet); }
    void leaveBox(PetId pet) override { items_->leaveBox(pet); }
    std::optional<GiftKind> dropGift(PetId pet) override { return items_->dropGift(pet); }
    bool maybeGift(PetId pet, double outsideFor) override { return items_->maybeGift(pet, outsideFor); }
    std::optional<Flap> flap() const override;
    void swingFlap(double seconds) override { flap_.swing = seconds; }
    std::optional<double> sunSpot(PetId pet) const override { return items_->sunSpot(pet); }
    bool laserOn() const override { return items_->laserOn(); }
    Point laserDot() const override { return items_->laserDot(); }
    std::vector<int> availableTreats(PetId pet, const std::set<int>& skipping) const override {
        return items_->availableTreats(pet, skipping);
    }
    bool treatsFalling() const override { return items_->treatsFalling(); }
    std::optional<PetId> treatClaimedBy(int id) const override { return items_->treatClaimedBy(id); }
    void claimTreat(int id, PetId pet) override { items_->claimTreat(id, pet); }
    void eatTreat(int id) override { items_->eatTreat(id); }
    void snubTreats(const std::vector<int>& ids, PetId pet) override { items_->snubTreats(ids, pet); }
    double bowlLevel(PropKind bowl) const override { return items_->bowlLevel(bowl); }
    bool fountainOn() const override { return items_->fountainOn(); }
    double fountainDirt() const override { return items_->fountainDirt(); }
    bool claimProp(PropKind kind, PetId pet) override { return items_->claimProp(kind, pet); }
    bool propBusy(PropKind kind, PetId pet) const override { return items_->propBusy(kind, pet); }
    void setBowlLevel(PropKind bowl, double level) override { items_->setBowlLevel(bowl, level); }
    void setFountainDirt(double dirt) override { items_->setFountainDirt(dirt); }
    void setLitterDirt(double dirt) override { items_->setLitterDirt(dirt); }
    void moveProp(PropKind kind, double x) override { items_->moveProp(kind, x); }

    // ---- arrivals and departures
    // Presence places these pets here (absent: all of them): pets elsewhere leave, pets placed
    // here come in through the flap.
    void setHere(std::optional<std::set<std::string>> ids, bool animated);
    // Whether the flap stays and the household is away (locked, away mode, or nobody placed here);
    // the pets walk out or in (animated) or go at once.
    void updateAway(bool animated);
    // Pets back from a short outing come in, once per frame.
    void bringBackBriefOut();

    // ---- the household at once
    // The user is back after `awayFor` seconds: pets inside may come to greet them.
    void greet(double awayFor) override;
    // A call started: active pets settle down.
    void calmDown() override;
    // Every pet kneads and sleeps.
    void sleepAll();
    // A banner came in at x: every pet inside startles, in roster order.
    void startle(double fromX) override;
    // Fond pets near the petted one may grow jealous of it.
    void someonePetted(const Cat& petted) override;
    // Every pet goes out and those that belong here come in one by one to their places; false
    // (and nothing done) while away, without pets, or with none of them placed here.
    bool introduce();

    CatFlap& catFlap() { return flap_; }
    const std::vector<PetId>& comingIn() const { return comingIn_; }
    const std::map<std::string, double>& headingOut() const { return headingOut_; }
    const std::optional<std::set<std::string>>& hereIDs() const { return hereIDs_; }
    bool introducing() const { return introducing_; }
    // The introduction that listens to the pets' greetings and is ticked with the items.
    void setIntro(PetIntro* intro) { context_.intro = intro; }
    double nextIn() const { return nextIn_; }
    double windowVisitAt() const { return windowVisitAt_; }
    // The frame's step that follows the active window and now and then sends a pet to sit on it.
    void windowVisit(double now);
    // The scripted tests' forced visit to the active window, `at` on the frame clock.
    void forceWindowVisit(double at) {
        windowVisitAt_ = at;
        windowVisitForced_ = true;
    }

    // Where in the sun patch the pet may lie down, with the other pets inside as they lie now.
    std::optional<double> sunSpotFor(PetId pet);

    const std::vector<CatPtr>& cats() const { return cats_; }
    double rate() const { return rate_; }
    // The frame rate, each time it changes.
    Signal<double> rateChanged;
    double stillFor() const { return stillFor_; }
    PetContext& context() { return context_; }
    // The sun patch the pets lie in; none when the roster was built without one.
    const SunSpot* sunSpot() const { return sun_; }
    const std::vector<std::unique_ptr<FightCloud>>& clouds() const { return clouds_; }
    const std::vector<std::unique_ptr<ClawMarks>>& claws() const { return claws_; }

    // The state line of the debug log for this frame.
    std::string stateLine(double now) const;

  private:
    void reschedule();
    double chooseRate(double now, double dt);
    // Whether a pet that is not outside is not still in this frame (remembered for the next).
    bool petsMove();
    bool somethingRidesWindow() const;
    void normalBranch(double now, double dt);
    void awayBranch(double now, double dt);
    void debugDump(double now);
    // Fades the claw marks and ticks the fight clouds, dropping those that are over.
    void effectsTick(double dt);
    // The arrival queue, the follow-up of pets sent away and the visit to the active window.
    void arrivals(double dt);
    void followHeadingOut(double dt);
    // The pets leave one after another, nearest the flap first.
    void departStaggered(std::vector<Cat*> pets, bool headOut);
    // Stops a pet on its way out: it stays.
    void stay(Cat& pet);
    bool placedHere(const Cat& pet) const;
    bool inComingIn(const Cat& pet) const;
    bool quietForCall() const;
    // The pets in a uniformly random order.
    std::vector<Cat*> shuffled(std::vector<Cat*> pets);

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
    PetItems* items_;
    PetMonitors ownMonitors_;
    FrameHooks ownHooks_;

    PetContext context_;
    std::vector<CatPtr> cats_;
    Random& random_;
    PetSounds* sounds_;
    SunSpot* sun_;
    std::vector<std::unique_ptr<FightCloud>> clouds_;
    std::vector<std::unique_ptr<ClawMarks>> claws_;
    Whereabouts ownPlaces_;
    Whereabouts* places_;
    std::function<bool()> locked_;
    std::function<bool()> awayMode_;
    std::function<void()> awayCheck_;
    std::function<void()> refreshStatusIcon_;
    std::function<void()> allIn_;
    std::function<void(double)> testAt_;
    std::function<void(double)> scenarios_;
    CatFlap flap_;
    // the arrival queue: pets outside waiting to come in, the first to come first
    std::vector<PetId> comingIn_;
    double nextIn_ = 0;
    bool introducing_ = false;
    int introSlot_ = 0;
    // profile id to seconds since the pet was sent out because it belongs elsewhere
    std::map<std::string, double> headingOut_;
    std::optional<std::set<std::string>> hereIDs_;
    bool windowVisitForced_ = false;
    std::uint64_t nextId_ = 1;
    std::optional<TimerId> timer_;
    // screensChanged() is due on the next turn of the queue
    std::optional<TimerId> screensTimer_;
    // the time of the last frame; none before the first, which shows the pets where they appeared
    std::optional<double> last_;
    double appliedScale_ = 0;
    bool away_ = false;
    double rate_ = 30;
    double stillFor_ = 0;
    // the pets that were still in the last frame's rate choice
    std::vector<PetId> stillBefore_, stillNow_;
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
