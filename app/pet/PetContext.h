#pragma once
#include "app/pet/PropKind.h"
#include "app/pet/ToyKind.h"
#include "app/world/Support.h"
#include "kit/core/Geometry.h"
#include "kit/model/PetId.h"
#include "kit/props/GiftKind.h"
#include "platform/Pointer.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace px {

class AppSettings;
class Cat;
class ContextMenus;
class MediaClock;
class OverlayHost;
class PetSounds;
class Random;
class TextRenderer;
class WallClock;
class World;

// The other pets as a pet sees them. Pets refer to each other by id; a pointer handed out here is
// good for the current frame only.
class PetRoster {
  public:
    virtual ~PetRoster() = default;
    // Every pet, outside ones included, in roster order.
    virtual std::vector<Cat*> pets() = 0;
    virtual Cat* find(PetId id) = 0;
    // No pet is to be on this desktop now (away mode).
    virtual bool isAway() const = 0;
    // The event log.
    virtual void noteEvent(std::string_view text) = 0;
    // The user petted this pet: fond pets nearby may turn jealous.
    virtual void someonePetted(const Cat& pet) {}

    // The desktop effects the roster keeps in its lists and the frame loop ticks and fades.
    // A fight dust cloud centred at the point for `seconds`, with its thud.
    virtual void showFightCloud(Point center, double seconds) {}
    // The claw marks a sliding pet leaves: a new slide releases the pet's earlier marks and starts
    // new ones at x from `top` down; their lower end follows the paws; when the slide ends they
    // start to fade; when the pet goes they go.
    virtual void startClaws(PetId pet, double x, double top) {}
    virtual void clawsFollow(PetId pet, double bottom) {}
    virtual void clawsLeft(PetId pet) {}
    virtual void clawsRemoved(PetId pet) {}
    // The pet with this profile id went out through the flap (presence may report it).
    virtual void wentOut(const std::string& profileId) {}
};

// What the system monitors tell a pet: calls and full-screen windows, the power state and the
// time of day. Without monitors there is no call, the computer is on mains power and it is noon
// of a day without a key (so the morning and night-time habits never start).
class PetMonitors {
  public:
    virtual ~PetMonitors() = default;
    // The pet at this place is not to be drawn (a call or a full-screen window there).
    virtual bool hides(Point at) { return false; }
    // A call is running (camera or microphone in use).
    virtual bool inCall() const { return false; }
    virtual bool onBattery() const { return false; }
    virtual bool lowPower() const { return false; }
    // Local time of day in hours, 0 <= h < 24.
    virtual double hour() const { return 12; }
    // A key that changes once a day, at local midnight.
    virtual std::string dayKey() const { return {}; }
};

// The stores a pet starts from and writes to.
class PetStores {
  public:
    virtual ~PetStores() = default;
    // Sets hunger, thirst and bladder of a new pet from what was saved for it.
    virtual void restoreNeeds(Cat& pet) {}
    // The affection a new pet starts with.
    virtual double loadAffection(const Cat& pet);
    virtual void saveAffection(const Cat& pet) {}
    // Writes the needs of these pets (entries of other pets are kept).
    virtual void saveNeeds(const std::vector<Cat*>& pets) {}
};

// The desktop items as the engine touches them: props, toys, treats, gifts and the cat flap. They
// come with their own features; until then there is no such item, and every step that needs one
// ends the way it does when its item is gone.
class PetItems {
  public:
    // Where an item is and what it rests on.
    struct Item {
        Point pos;
        Support support;
        // It neither flies nor is held.
        bool rests() const {
            return support.kind != Support::Kind::air && support.kind != Support::Kind::held;
        }
    };
    struct Toy : Item {
        double roll = 0; // signed rolling speed, points per second
        int occupants = 0;
        double width = 0;            // of its current picture, points
        bool tipped = false;         // the cup lies on its side
        double height = 0;           // of its current picture, points
        std::optional<PetId> heldBy; // the pet carrying it in its mouth
    };
    struct Prop : Item {
        double width = 0; // on screen, points
    };
    struct Flap {
        double x = 0, floorY = 0;
        double targetAlpha = 0; // above 0 while it shows or fades in
        double swing = 0;       // seconds of swing left
        double swingTime = 0, openingTime = 0;
    };

    virtual ~PetItems() = default;
    // Frees every prop this pet uses.
    virtual void releaseProps(PetId pet) {}
    // Frees every treat this pet claimed.
    virtual void releaseTreats(PetId pet) {}
    // The height of the litter box when there is one.
    virtual std::optional<double> litterHeight() const { return std::nullopt; }
    virtual double litterDirt() const { return 0; }

    virtual std::optional<Item> treat(int id) const { return std::nullopt; }
    virtual std::optional<Prop> prop(PropKind kind) const { return std::nullopt; }
    virtual std::optional<Toy> toy(ToyKind kind) const { return std::nullopt; }
    // Sets the toy rolling; with a toss it also flies off at that velocity.
    virtual void hitToy(ToyKind kind, double roll, std::optional<Vec> toss) {}
    // The dog takes the ball in its mouth.
    virtual void holdBall(PetId pet) {}
    // The dog lets go of the ball it holds (nothing when it holds none); with a velocity the ball
    // drops from its mouth at that speed, without one it stays as it is.
    virtual void dropBall(PetId pet, std::optional<Vec> vel) {}
    // Where the user last threw the ball from; none before the first throw.
    virtual std::optional<Point> lastThrow() const { return std::nullopt; }
    // The pet climbs into the box; false when it has no room.
    virtual bool enterBox(PetId pet) { return false; }
    virtual void leaveBox(PetId pet) {}
    // Lets go of the gift the pet carries, which falls where it is and counts as brought home;
    // its kind, none when the pet carried nothing.
    virtual std::optional<GiftKind> dropGift(PetId pet) { return std::nullopt; }
    virtual std::optional<Flap> flap() const { return std::nullopt; }
    virtual void swingFlap(double seconds) {}

    // ---- what the activity choice asks of the items
    // A laser dot is on the desktop.
    virtual bool laserOn() const { return false; }
    // Where the laser dot is (global screen coordinates); meaningful while it is on.
    virtual Point laserDot() const { return {}; }
    // An x in the sun patch where this pet may lie down; none when there is no sun patch, the
    // pet is not on the floor beside it or too far away, or the patch is full.
    virtual std::optional<double> sunSpot(PetId pet) const { return std::nullopt; }
    // A pet coming in after `outsideFor` seconds outside may bring a gift: true when it now
    // carries one.
    virtual bool maybeGift(PetId pet, double outsideFor) { return false; }

    // ---- treats
    // The ids of the treats this pet may go for, oldest first: resting, not fading, not in
    // `skipping`, and unclaimed, claimed by this pet or claimed long ago.
    virtual std::vector<int> availableTreats(PetId pet, const std::set<int>& skipping) const { return {}; }
    // Some treat is still in the air or held.
    virtual bool treatsFalling() const { return false; }
    virtual std::optional<PetId> treatClaimedBy(int id) const { return std::nullopt; }
    // The pet sets out for this treat (its other claims go).
    virtual void claimTreat(int id, PetId pet) {}
    virtual void eatTreat(int id) {}
    // The pet turned these treats down: its claims go and the treats fade soon.
    virtual void snubTreats(const std::vector<int>& ids, PetId pet) {}

    // ---- bowls, fountain and litter box
    // How full the cat bowl (bowl) or the dog bowl (dogBowl) is, 0...1.
    virtual double bowlLevel(PropKind bowl) const { return 0; }
    virtual bool fountainOn() const { return false; }
    virtual double fountainDirt() const { return 0; }
    // Reserves the prop for this pet; false while another pet holds a fresh reservation.
    virtual bool claimProp(PropKind kind, PetId pet) { return false; }
    // Another pet holds a fresh reservation of the prop.
    virtual bool propBusy(PropKind kind, PetId pet) const { return false; }
    virtual void setBowlLevel(PropKind bowl, double level) {}
    virtual void setFountainDirt(double dirt) {}
    virtual void setLitterDirt(double dirt) {}
    // Moves the prop sideways to x.
    virtual void moveProp(PropKind kind, double x) {}
};

// The pets' introduction on the desktop: told when a pet that came in to introduce itself greets,
// when every pet is in, and ticked every frame.
class PetIntro {
  public:
    virtual ~PetIntro() = default;
    virtual void catArrived(Cat& pet) {}
    virtual void allIn() {}
    virtual void tick(double dt) {}
};

// What the pet's menu reaches beyond the pet itself: the household's treat mode, laser and ball,
// the photo, the visibility switch and the dogs' commands. Each does nothing until its part is in.
class PetMenuTargets {
  public:
    virtual ~PetMenuTargets() = default;
    virtual void beginFeeding() {}
    virtual void startLaser() {}
    virtual void throwBall() {}
    virtual void takePhoto() {}
    // Takes the pet with this profile id off the desktop (and keeps it hidden).
    virtual void hide(const std::string& profileId) {}
    // A dog comes to the pointer, or carries out a command (by its raw name).
    virtual void come(PetId dog) {}
    virtual void command(PetId dog, const std::string& raw) {}
};

// Switches the environment sets for tests and debugging.
struct PetEnvironment {
    // "PX_CATCH": every crossing of an underside is caught.
    bool catchAll = false;
    // "PX_FORCE": an activity a pet is to take far more often than it would (its weight counts 60
    // times: "climb", "jump", "hop", "slide", "hang", "tour", "hide", "chase", "sun", "window",
    // "box", "yarn", "cup", "social", "play", "tease", "fight", "beg"); empty when not set.
    std::string force;
    // "PX_PICKY": the pickiness of every pet, as given (1: every first look at a treat is a
    // refusal); none when not set.
    std::optional<double> picky;
};

// Everything a pet reaches of the rest of the program. Built by the roster; a test builds one on
// fakes. The pet never reaches for a process-wide instance.
struct PetContext {
    World& world;
    const AppSettings& settings;
    Random& random;
    OverlayHost& overlays;
    PetRoster& roster;
    PetMonitors& monitors;
    PetStores& stores;
    PetItems& items;
    TextRenderer* text = nullptr;
    ContextMenus* menus = nullptr;
    PetEnvironment environment;
    // The pointer, read by the roster once at the start of every frame.
    PointerState pointer;
    // Voices and purring; none: the pet is silent.
    PetSounds* sounds = nullptr;
    // Dates: when a pet went out, when a short outing ends. None: every date is 0.
    const WallClock* wall = nullptr;
    // The introduction; none: nobody listens to greetings.
    PetIntro* intro = nullptr;
    // The clock of the pointer samples a throw is measured with; the system's when none.
    MediaClock* mediaClock = nullptr;
    // What the pet's menu items act on besides the pet; none: those items do nothing.
    PetMenuTargets* menuTargets = nullptr;
};

} // namespace px
