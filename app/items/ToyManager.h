#pragma once
#include "app/items/Toy.h"
#include "app/pet/ToyKind.h"
#include "kit/core/Geometry.h"
#include "kit/model/CatProfile.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace px {

class AppSettings;
class ContextMenus;
class Defaults;
class Environment;
class MediaClock;
class OverlayHost;
class PetRoster;
class PetSounds;
class Random;
class World;

// The four toys that can lie on the desktop: the cardboard box, the ball of yarn, the surprise cup
// and the dogs' ball. Creates and removes them, throws them in, remembers where box, yarn and ball
// lie between launches, puts a cup on a window top now and then, keeps the ball in step with the
// household (it exists only while there is a dog) and turns what happens to a toy into the pets'
// reactions. Main thread only.
class ToyManager {
  public:
    static constexpr const char* positionsKey = "Purrmanorix.toys.v1";

    struct Collaborators {
        OverlayHost& overlays;
        World& world;
        const AppSettings& settings;
        Defaults& defaults;
        Random& random;
        const Environment& environment;
        PetSounds* sounds = nullptr;
        ContextMenus* menus = nullptr;
        // The drag samples' clock; the toys measure throws as if no time passed without one.
        MediaClock* clock = nullptr;
        // The account's dogs.
        std::function<std::vector<CatProfile>()> dogs;
        // Toys at this place are not drawn (a call or a full-screen window there).
        std::function<bool(Point)> hides;
        // A call is running.
        std::function<bool()> inCall;
    };

    explicit ToyManager(Collaborators c);
    ~ToyManager();
    ToyManager(const ToyManager&) = delete;
    ToyManager& operator=(const ToyManager&) = delete;

    static ToyManager& shared();

    // The pets the toys call on; set once the roster exists.
    void attach(PetRoster* roster) { roster_ = roster; }

    Toy* toy(ToyKind kind);
    const Toy* toy(ToyKind kind) const;
    const std::map<ToyKind, std::unique_ptr<Toy>>& toys() const { return toys_; }
    // Where the ball was last thrown from.
    std::optional<Point> lastThrow;
    double nextCup() const { return nextCup_; }
    std::optional<double> saveIn() const { return saveIn_; }

    // Restores box, yarn and ball from the saved positions.
    void start();
    // One frame: every toy, a tipped cup's retirement, the cup timer and a pending save.
    void tick(double dt);
    // After the screens changed: a toy no screen holds any more goes onto the nearest one.
    void screensChanged();
    // Creates the ball when the household has a dog and none lies out; removes it without a dog.
    void syncBall();
    void toggleBox();
    void throwYarn();
    // Throws the ball from `from` (the mouse position when none) away from the nearest dog.
    void throwBall(std::optional<Point> from);
    // Puts a surprise cup on a random window top; false when no top is wide enough.
    bool placeCup();
    void removeCup();
    // The toy's context menu: the ball's throw, and the others' "Wegräumen" with their raw kind.
    void throwBallFromMenu() { throwBall(std::nullopt); }
    void removeFromMenu(std::string_view raw);
    // Every way the program quits: a pending save is written now.
    void flushPendingSave();

    // ---- what the toys tell the manager
    // The user let go of a toy after dragging, or a toy was thrown in: the pets react.
    void dropped(Toy& toy);
    // A click without a drag: yarn and ball pop up.
    void clicked(Toy& toy);
    // A drag really started: the pets let go of it.
    void picked(Toy& toy);

    // ---- what the pets do with the toys
    // The pet climbs into the box; false without a box or with two pets in it.
    bool enterBox(PetId pet);
    void leaveBox(PetId pet);
    // A swat sets the toy rolling; with a toss it flies off at that velocity too.
    void hitToy(ToyKind kind, double roll, std::optional<Vec> toss);

    // ---- what the toys need of the manager
    OverlayHost& overlays() { return overlays_; }
    const World& world() const { return world_; }
    PetRoster* roster() const { return roster_; }
    PetSounds* sounds() const { return sounds_; }
    double scale() const;
    double mediaNow() const;
    bool hides(Point at) const;
    void note(std::string_view text) const;
    void popUpMenu(Toy& toy, Point at);
    // The point lies inside one of the screens.
    bool onSomeScreen(Point p) const;

  private:
    void save(bool soon);
    void kickOut(Toy& toy);
    double cupDelay() const;
    bool householdHasDog() const;
    bool quietForCall() const;
    std::optional<Point> storedPosition(ToyKind kind) const;
    Toy& create(ToyKind kind, Point at, Vec vel);
    void remove(ToyKind kind);
    // The main screen's usable rectangle: its frame up to the top of its visible frame.
    std::optional<Rect> usable() const;

    OverlayHost& overlays_;
    World& world_;
    const AppSettings& settings_;
    Defaults& defaults_;
    Random& random_;
    const Environment& env_;
    PetSounds* sounds_;
    ContextMenus* menus_;
    MediaClock* clock_;
    std::function<std::vector<CatProfile>()> dogs_;
    std::function<bool(Point)> hides_;
    std::function<bool()> inCall_;
    PetRoster* roster_ = nullptr;

    std::map<ToyKind, std::unique_ptr<Toy>> toys_;
    double nextCup_ = 0;
    std::optional<double> saveIn_;
};

} // namespace px
