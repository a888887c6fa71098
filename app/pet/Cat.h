#pragma once
#include "app/pet/PetContext.h"
#include "app/pet/PropKind.h"
#include "app/pet/Step.h"
#include "app/pet/ToyKind.h"
#include "app/pet/ZMode.h"
#include "app/world/CatView.h"
#include "app/world/CatWindow.h"
#include "app/world/LandingHit.h"
#include "app/world/MouseOwner.h"
#include "app/world/Support.h"
#include "kit/core/Geometry.h"
#include "kit/model/CatProfile.h"
#include "kit/model/PetId.h"
#include "kit/props/DogCommand.h"
#include "kit/sprites/AnimKind.h"
#include "kit/sprites/Glyph.h"
#include "kit/sprites/Particle.h"
#include "kit/sprites/SpriteSet.h"
#include "kit/sprites/TailMood.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace px {

// One cat or dog on the desktop: all of its state, its overlay window and the view that draws it.
// The roster creates it, drops it in with spawn(), ticks it once per frame while it is inside and
// removes it when its profile goes. Everything else it reaches through its context.
class Cat : public MouseOwner, public std::enable_shared_from_this<Cat> {
  public:
    enum class HoldMood { calm, wriggle, escape };
    // One thing a pet may do next: how much it wants to, and how to get there, built only when
    // the activity is drawn. `name` says which one (for tests and reading).
    struct Option {
        std::string_view name;
        double weight;
        std::function<std::optional<Plan>()> build;
    };
    struct Hop {
        double from, to, liftFrom, liftTo;
    };

    static constexpr double gravity = 2600;

    // A new pet, not yet on screen. `sprites` is the profile's sprite set.
    Cat(PetContext& context, PetId id, CatProfile profile, SpriteSetPtr sprites);
    ~Cat() override;
    Cat(const Cat&) = delete;
    Cat& operator=(const Cat&) = delete;

    // ---- identity and display
    const PetId id;
    CatProfile profile;
    SpriteSetPtr sprites;
    const bool isDog;
    CatWindow& window() { return window_; }
    CatView& view() { return *view_; }
    const CatView& view() const { return *view_; }

    // ---- motion
    Point pos;
    Vec vel;
    bool facingRight = true;
    Support support = Support::air();
    ZMode zMode;

    // ---- plan
    Plan plan;
    std::optional<Step> current;
    double stepTime = 0;

    // ---- animation
    AnimKind anim = AnimKind::fall;
    int frameIndex = 0;
    double frameTime = 0;
    bool animFinished = false;

    // ---- state
    double energy = 0.7;
    double timeOnSupport = 0;
    bool justDropped = false;
    bool fleeing = false;
    std::optional<double> scaredFrom;
    double affection = 0.3;
    int recentPets = 0;
    double lastPet = -100;
    double jealousUntil = 0;
    double happyUntil = 0;
    double annoyedUntil = 0;
    double scaredUntil = 0;
    double purrUntil = 0;
    // A dog expects praise between these times (after an obeyed command).
    double expectFrom = 0;
    double expectUntil = 0;
    // ---- dog commands and coming when called
    // The status text of the command the dog is carrying out, shown until `commandUntil`; any new
    // plan clears it.
    std::optional<std::string> commandText;
    double commandUntil = 0;
    // Until then the panel says the dog is in no mood (it ignored a command).
    double noMoodUntil = 0;
    // Called and on its way; until its heel step starts or a new plan comes.
    bool comingToYou = false;
    // The place in a called pack: -1 for a dog called alone, else 0, 1, 2 ...
    int heelSlot = 0;
    // While heeling: where the pointer last came to rest, and for how long it has been there.
    Point heelMouse;
    double heelStill = 0;
    // When a dog last brought the ball back; -999 once that was praised.
    double broughtBallAt = -999;
    // ---- fetching: the phase of the game (none: not fetching), how long it has lasted, the next
    // bark under an unreachable ball or the end of keeping it, the throws of this game, the throws
    // before the dog tires, and when fetching last ended (-999: the next throw opens a new game)
    enum class FetchPhase { chase, grab, carry, present, under, keep };
    std::optional<FetchPhase> fetchPhase;
    double fetchPhaseTime = 0;
    double fetchBarkAt = 0;
    int fetchThrows = 0;
    int fetchStamina = 4;
    double fetchLast = -999;
    // Legs walked in a row toward the box or the cup without getting there.
    int toyAttempts = 0;
    bool inBox = false;
    double boxLift = 0;
    std::optional<Hop> hop;
    int yarnSwats = 0;
    bool carrying = false;
    std::optional<double> outsideSince; // wall clock
    double yarnGap = 0.35;
    double startleCooldown = 0;
    std::optional<double> homeX;
    // A spot that walks keep away from until the pet's clock reaches `until`.
    struct AvoidSpot {
        double x;
        double until;
    };
    std::optional<AvoidSpot> avoid;
    double clock = 0;
    std::optional<Rect> supportFrame;
    double lastZAssert = 0;
    bool leaping = false;
    std::optional<std::uint32_t> grabbing;
    bool mayCatch = false;
    std::optional<std::uint32_t> noCatch;
    // The window top a jump or fall started from: no landing place while the pet is still below it
    // and over it, or a pet that leaves a high top with its speed already pointing down would land
    // back on it at once. Forgotten once the pet has risen above it or flown off its width.
    std::optional<std::uint32_t> takeoff;
    bool hangMoving = false;
    std::vector<Particle> particles;
    double zzzTimer = 0;
    double bubbleTimer = 3;
    Glyph craving = Glyph::fish;
    double sandTimer = 0;
    double hoverTime = 0;
    double overlapTimer = 0;
    double hunger = 0;
    double thirst = 0;
    double bladder = 0;
    std::optional<PropKind> usingProp;
    bool propWorked = false;
    bool sniffing = false;
    bool noseDown = false;
    bool isOutside = false;
    std::optional<double> leavingSince;
    // ---- the cat flap: going out and coming in
    int goOutAttempts = 0;
    std::optional<double> flapWaitSince; // clock time a dog began to wait to be let out
    double flapWaitLimit = 75;
    bool briefOut = false;
    std::optional<double> briefBackAt; // wall clock
    bool letOutByHuman = false;
    bool scratching = false;
    double slideTime = 0;
    HoldMood holdMood = HoldMood::calm;
    double holdTime = 0;
    double escapeAt = 0;
    bool dragging = false;
    // The pointer has moved 4 points or more since the press: the pet has been picked up.
    bool dragMoved = false;
    Point dragStart;
    // Recent pointer positions of a drag on the media clock, oldest first, at most 8.
    struct DragSample {
        double t;
        Point p;
    };
    std::vector<DragSample> dragSamples;
    Point jitter;
    bool inBrawl = false;
    ToyKind chasedToy = ToyKind::yarn;
    // Retry steps started in a row without the pet getting anywhere (see retryMayPlan).
    int stalledRetries = 0;
    std::optional<Point> lastRetryAt;
    // Drawn when the laser starts: this pet stays out of the chase for the whole run.
    bool ignoresLaser = false;
    // Seconds before the next pounce, jump or leap at the laser dot; may go below 0.
    double laserCooldown = 0;
    // Treat searches in a row that found nothing, and the treats the pet will not look for.
    int seekAttempts = 0;
    std::set<int> skipTreats;
    // Trips to a bowl, the fountain or the litter box in a row that did not get there.
    int propAttempts = 0;
    // Until these times (on the pet's clock) the pet snubs its bowl or the litter box.
    double bowlSnubUntil = 0;
    double litterSnubUntil = 0;
    // The day keys of the last morning visit to the bowl and of the last night-time crazies.
    std::string morningDone;
    std::string crazyDone;
    // The treat the pet last sniffed at; each treat is judged once.
    std::optional<int> sniffedTreat;
    // Litter box refusals in a row.
    int litterRefusals = 0;

    // A factor for the speed of a pet walking out to the cat flap; 1 unless a test sets it.
    static double testLeaveSpeed;
    // How many legs a journey that keeps failing may take, and how many retries in a row may
    // leave the pet where it was, before the pet gives the goal up.
    static constexpr int maxAttempts = 8;

    // ---- the pet's life
    // Drops the pet in from above the main screen.
    void spawn();
    // Takes the pet off the desktop for good.
    void remove();
    // Moves the window to where the pet is; sends nothing when the rounded place did not change.
    void place();
    // Chooses the animation; dogs show their own kind for three cat animations.
    void setAnim(AnimKind kind, bool restart);
    // Sets the window order and orders the window at once.
    void setZ(ZMode mode);
    // One frame: `dt` seconds since the last one (0 to 0.22), `now` the frame clock.
    void tick(double dt, double now);

    // ---- derived
    SpriteFramePtr shownFrame() const;
    TailMood tailMood() const;
    // Nothing about this pet can move right now; the frame loop slows down when all pets are.
    bool isStill() const;
    double appetite() const;
    double hungerRate() const;
    double thirstRate() const;
    double bladderRate() const;
    // Height of the paws above pos in the slide pose.
    double pawHeight() const;

    // ---- falls, landings and edges
    void startFalling();
    void launch(Point target);
    void letGo();
    void catchEdge(std::uint32_t windowID, const Rect& frame);
    void endSlide();
    void land(const LandingHit& hit);
    void resolveOverlap(double dt);

    // ---- walkable range and spacing
    XRange walkRange() const;
    bool onSameGround(const Support& other, Point at) const;
    double freeX(double x) const;

    // ---- plan builders
    // Each gives the steps for one move or none when the move is not possible from here. They read
    // the pet and the world and draw random numbers, but never change the pet.

    // An underside within leaping reach: the window, the x to catch it at, how far to rise.
    struct GrabOption {
        std::uint32_t id;
        double x;
        double rise;
    };

    // One leg toward x on `on` at height y: the walk and `arrive` when the goal is on this ground,
    // else a move to other ground followed by `retry`, which plans again from where it ends.
    std::optional<Plan> route(double toX, double y, const Support& on, const Plan& arrive, const Step& retry);
    // From the floor up the side of window `to`, or of any suitable window with none.
    std::optional<Plan> climbPlan(std::optional<std::uint32_t> to);
    // Every hop from here onto another window top; jumpToPlatformPlan() takes one of them.
    std::vector<Plan> hopWays();
    std::optional<Plan> jumpToPlatformPlan();
    // From a window top down to the floor, off the nearer end.
    std::optional<Plan> jumpDownPlan();
    // From a window top down the window's front.
    std::optional<Plan> slideDownPlan();
    // From a top that windows in front hide the pet on, out to a visible stretch or down.
    std::optional<Plan> comeOutPlan();
    // The undersides the pet can leap up to, rising more than minRise.
    std::vector<GrabOption> grabOptions(double minRise);
    // A leap up to a random underside within reach.
    std::optional<Plan> grabPlan();
    // From hanging: along to an end of the underside and up onto the top.
    std::optional<Plan> hangUpSteps();
    // From hanging: across to a window top beside the underside.
    std::optional<Plan> leapFromHangPlan();
    // What a hanging pet does next; always a plan, since letting go always works.
    Plan hangPlan();
    // A tour to another window top on this screen, started with its first leg.
    std::optional<Plan> tourPlan();
    // The next leg of a tour to x on window id.
    std::optional<Plan> tourLeg(std::uint32_t id, double x, int attempt);
    // A short wander along the pet's own ground.
    std::optional<Plan> walkSomewhere();
    // A few body lengths away from x, then settle; always a plan.
    Plan walkAwayPlan(double from);
    // Run one way, run back, stand.
    std::optional<Plan> zoomies();
    // After a fright at x: get down, hide away from x or run to the far end; avoids x for 180 s.
    Plan scaredPlan(double from);
    // After escaping the hand: up onto a far window, behind a window, down or away, avoiding the
    // place it was picked up for 240 s.
    Plan fleePlan();
    // After being put down calmly: settle, and now and then go back to where it was picked up.
    Plan afterDropPlan();
    // A fit of running about in the small hours.
    std::optional<Plan> crazyPlan();
    // Behind a window that reaches down to the floor, nap there, peek out and come back; with an
    // x, only behind an edge well away from it, running there.
    std::optional<Plan> hidePlan(std::optional<double> awayFrom);
    // After the pointer when it is close by on the pet's own ground.
    std::optional<Plan> chasePlan();

    // ---- places and company
    // To x in the sun patch and rest there; none when x is off the pet's own ground.
    std::optional<Plan> sunPlan(double x);
    // Onto the top of `window` and rest there: at the widest visible stretch without an x, else at
    // the stretch nearest x. `attempt` counts the legs of one visit (0 for a new one); none after
    // the sixth, without climbing, or without a stretch wide enough.
    std::optional<Plan> windowSitPlan(std::uint32_t window, std::optional<double> x, int attempt);
    // Over to the pointer for hearts and a rest; none when it is on another screen or close by.
    std::optional<Plan> visitPlan();
    // Scenes with another pet: the partner's plan is replaced too, both sharing one meeting.
    std::optional<Plan> cuddlePlan();
    std::optional<Plan> playPlan();
    std::optional<Plan> teasePlan();
    std::optional<Plan> fightPlan();
    // Asking the user at the pointer for food or water.
    std::optional<Plan> begPlan();

    // ---- plan interpreter
    // Starts steps while none runs (at most six a frame) and carries out the current one.
    void runPlan(double dt);
    // Takes the first step off the plan and starts it; asks decide() for a plan when it is empty.
    void nextStep();
    // The running step is done; a finished sleep is followed by waking up.
    void finishStep();
    // A new plan at once. A pet walking out to the cat flap takes only a plan that goes out; a pet
    // hiding behind a window first comes to the front.
    void interrupt(Plan with);
    // The one way a running step ends, however it ends (finished, dropped by an interrupt, a
    // fall, a jump, a landing, a catch, letting go, leaving, being picked up): it undoes what the
    // step did to the pet while it ran (hidden in a brawl, faded at the flap, half a hop).
    void leaveStep();
    // The hop into or out of a box, each frame of its step.
    void hopping(double dt);
    // Out of the box the pet sits in (it is taken away, or the pet hopped out); nothing when in none.
    void leaveBox();
    // ---- activity choice
    // The next plan when the plan has run out, never empty: first what is urgent (hanging, a
    // fright, the hand, the laser, treats, the morning bowl, the night crazies, the litter box,
    // going out), else an activity drawn by weight; that draw is written to the event log.
    Plan decide();
    // The weighted activities open to the pet now, in a fixed order; only the nap's plan is
    // already made, the others build theirs when drawn.
    std::vector<Option> options();
    // Draws an option by weight and builds its plan; an option without a plan is dropped and the
    // draw repeated. None when no option is left or all weights are 0.
    static std::optional<Plan> pick(std::vector<Option>& options, Random& random);
    // How much more (above 1) or less a pet sleeps at this hour of the day, and how much less it
    // runs about.
    static double nightFactor(double hour);

    // ---- food and furniture
    // Treats were thrown: a free pet goes for them.
    void treatsDropped();
    // Food or water was put down: a hungry or thirsty pet comes running.
    void noticeFood();
    // The chance that the pet turns down a treat it has just reached.
    double pickiness() const;

    // ---- the user's hand: a press, a drag and a release with the pointer's global place. A press
    // and release without 4 points of movement are a petting; otherwise the pet is picked up,
    // carried and set down, hung up or thrown with the speed of the last tenth of a second.
    void mouseDown(Point at) override;
    void mouseDragged(Point to) override;
    void mouseUp(Point at) override;
    // The pet's right-click menu, built from its state at this moment.
    Menu contextMenu() override;
    // The throw of a release: the velocity from the drag samples of the last 0.1 s before `now`
    // (media clock), at most 2200 points per second, and the speed before that limit.
    struct Throw {
        Vec vel;
        double speed = 0;
    };
    static Throw throwOf(const std::vector<DragSample>& samples, double now);

    // ---- toys
    // A toy was thrown: the pet may chase it.
    void noticeYarn(ToyKind kind);
    // The cup crashed down at p: the pet looks, a shy one may arch.
    void watchedSomethingFall(Point p);
    // A thrown ball landed and this dog goes for it: starts or continues a game.
    void startFetch();
    // Ends fetching; with `dropBall` the ball falls from the dog's mouth.
    void endFetch(bool dropBall);
    // The user took the ball away from a fetching dog.
    void lostBall();
    // The ball is in this dog's mouth.
    bool holdsBall() const;

    // ---- petting, hearts, jealousy and thanks
    // The user petted this pet (a click or the menu).
    void petted();
    // Adds `count` hearts rising from the head; nothing for a count of zero or less.
    void spawnHearts(int count);
    // The user clicked a gift this pet brought.
    void thanked();

    // ---- the laser pointer
    // The laser was switched on: the pet decides whether it plays, and if so crouches and chases.
    void laserStarted();

    // ---- dog commands and coming
    // A command from the dog's menu or a test: obeyed or ignored by the dog's mood.
    void command(DogCommand c);
    // The menu item's command by its raw value; nothing for anything else.
    void commandFromMenu(std::string_view raw);
    // Called to the pointer, to its own place `slot` of a pack (-1: called alone); then heels.
    void comeHere(int slot);
    void comeFromMenu();
    // The x of the dog's place beside the pointer at mouseX, on `side` (-1 left, +1 right).
    double heelSpot(double mouseX, double side, int slot) const;
    // Any pet: over to x on its ground, meow and wait a little.
    void comeTo(double x);
    void comeToMouse();

    // ---- the menu's own actions
    // Crouches, chases the pointer for 8 s and pauses.
    void playFromMenu();
    // Kneads a moment and lies down to sleep where it is.
    void sleepNow();
    // A loafing or sleeping pet stretches, arches and yawns; any other pet ignores it.
    void wakeUp();

    // ---- startling
    // Something appeared at x (a notification banner): the pet flinches and may flee from it.
    void startle(double fromX);

    // ---- the cat flap
    // Sets off for the flap after a look round of `after` seconds; gone at once while paused.
    void goOut(double after);
    // Gone through the flap (or where it stood, when it took too long): off the desktop, holding
    // nothing, reported to presence.
    void leave(bool timedOut);
    // In through the flap at x on the floor at floorY: walks in and rests, brings a gift now and
    // then, or walks to its place in the introduction.
    void comeIn(double x, double floorY, std::optional<double> introduceAt);
    // A short outing, let out by the user or by itself; back 15 to 30 s after it went.
    void stepOutBriefly(bool byHuman);
    // The dog's menu item and the click on the flap: a dog inside steps out, let out by the user.
    void letOut();
    // Lets go of everything the pet holds: the gift it carries, the box, a prop, claimed treats.
    void releaseHeld();
    // A dog whose bladder is full waits at the flap to be let out, or goes by itself; none when
    // there is no need (that also ends a wait).
    std::optional<Plan> mustGoOutPlan();

    // ---- the household's reactions that each pet carries out its own way
    // Comes to greet the user after `after` seconds, eagerly after a long absence or when fond.
    void greet(double after, bool eager);
    // Grows jealous of the other pet, which was just petted.
    void jealous(PetId of);

    // The appetite hash of a profile id and the food index a pet likes most.
    static std::uint32_t appetiteHash(std::string_view id);
    static std::uint32_t cravingHash(std::string_view id);

  private:
    // A uniform draw in [a, b]; an empty range (b < a) gives its midpoint without a draw.
    double uniform(double a, double b);
    double scale() const;

    void physics(double dt);
    void onPlatform(double dt);
    void onWall(double dt);
    void onSlide(double dt);
    void onHang(double dt);
    void onFloor(double dt);
    void inAir(double dt);
    void inHand(double dt);
    // Leaves the current support for the air: remembers the window top it leaves (see takeoff).
    void takeOff();
    // The frame of window id as the world knows it; the Dock block for the Dock's number.
    std::optional<Rect> frameOf(std::uint32_t id) const;
    void follow(const Rect& frame, bool withTop);
    bool hangStepAllowed() const;
    void keepOrder(double now);
    void advanceAnimation(double dt);
    void emitParticles(double dt);
    void moveParticles(double dt);
    void handlePointer(double dt);
    void note(std::string_view what);
    // The pick-up of a drag that has moved 4 points.
    void pickUp();
    // The user's hand lets go of the pointer (release, Escape, the pet broke free).
    void releasePointer();
    // Voices, jealousy and the household's reactions keep quiet during a call.
    bool quietForCall() const;
    void changeAffection(double by);
    void purrFor(double seconds);

    // The route planner's leg toward a goal 230 points or more above the pet.
    std::optional<Plan> routeUp(double x, double y, const Support& target, const Step& retry);
    // The avoid spot is still in force and x lies within its radius.
    bool avoids(double x) const;
    // Another pet this one can turn to now, at random; sleeping ones only unless `awake`, dogs
    // only with `dogs`.
    Cat* partner(bool awake, bool dogs);

    // ---- the interpreter's parts
    void startStep(Step next);
    void insertFront(const Plan& p);
    // Whether a retry step may plan another leg of its journey.
    bool retryMayPlan(int attempt);
    void walkStep(double dt, const step::Walk& w);
    void chaseMouseStep(double d, double dt);
    // The other pet of the meeting has left the roster, is outside or is on its way out.
    bool partnerGone(const Meeting& m);
    void meetStep(Meeting& m);
    void brawlStep(Meeting& m);
    void chaseYarnStep(double d, double dt);
    void flapStep(double dt, bool fadingIn);
    void dropGift();
    void shows(AnimKind k);
    void restarts(AnimKind k);
    // Moves pos.x toward x at `speed` points per second without passing it, facing the way.
    void moveToward(double x, double speed, double dt);

    // ---- the builders and executors of features that come later. Until they land a builder
    // gives no plan, an action does nothing and a running step ends on its first frame.
    std::optional<Plan> seekTreatPlan();
    std::optional<Plan> seekPropPlan(PropKind kind);
    std::optional<Plan> seekBoxPlan();
    std::optional<Plan> seekCupPlan();
    std::optional<Plan> goOutPlan();
    void nudgeBowl();
    void backFromBriefOut();
    double wallNow() const;
    // The refusal of treat `id` at `at` and of its neighbours on the pet's ground.
    Plan snubTreatsPlan(int treat, Point at);
    // The steps of a use of prop `kind` that the pet has just claimed.
    Plan propUsePlan(PropKind kind);
    // The effect of a finished use: the meal, the drink, the visit.
    void applyPropUse(PropKind kind);
    void startHeel();
    void chaseLaser(double dt);
    // One frame of running toward x, kept inside `range`; crouches once there.
    void runToward(double x, XRange range, double dt);
    void pushingCup(double dt);
    void heeling(double dt, double limit);
    void fetching(double dt);
    void waitingAtFlap(double seconds);

    PetContext& ctx_;
    CatWindow window_;
    std::unique_ptr<CatView> view_;
    bool viewHidden_ = false;
};

using CatPtr = std::shared_ptr<Cat>;

} // namespace px
