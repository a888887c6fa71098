// The plan interpreter: starting steps, running the current one each frame, finishing it and
// replacing the plan from outside. Every way a running step ends goes through leaveStep().
#include "app/pet/Cat.h"

#include "app/core/AppSettings.h"
#include "app/pet/Meeting.h"
#include "app/senses/PetSounds.h"
#include "app/world/World.h"
#include "kit/core/Clamp.h"
#include "kit/core/Random.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace px {

// Multiplies the walking speed in walkStep while leavingSince is set; 1 leaves that speed as
// computed.
double Cat::testLeaveSpeed = 1;

namespace {

// Looks through the queued steps, not the one in current. An empty plan holds nothing, so
// interrupt() treats it as a plan without GoOut, DropGift, Fetch or Heel.
template <class T> bool planHolds(const Plan& p) {
    return std::any_of(p.begin(), p.end(), [](const Step& s) { return step::is<T>(s); });
}

// Built afresh for every sound, so position, screen frame, hunger and thirst are those of the
// moment the sound is made.
Speaker speakerOf(const Cat& c, const World& world) {
    return Speaker{c.id, c.profile, c.pos.x, world.screenFor(c.pos).frame, c.hunger, c.thirst};
}

} // namespace

// ---------------------------------------------------------------- small helpers

void Cat::shows(AnimKind k) {
    // Chases call this every frame. Without the early return the animation would be thrown back to
    // frame 0 each time and would never advance.
    if (anim == k)
        return;
    anim = k;
    frameIndex = 0;
    frameTime = 0;
    animFinished = false;
}

// Unlike shows(), this begins again even if the kind is already showing. Two swats in a row need
// it: a Once step ends on animFinished, which would still be true from the first swat.
void Cat::restarts(AnimKind k) {
    anim = k;
    frameIndex = 0;
    frameTime = 0;
    animFinished = false;
}

// The move is capped at the distance left, so the pet lands on x instead of swinging around it.
// With dt 0.02 and speed 100 it moves 2, but with 0.5 to go it moves 0.5. A distance of exactly 0
// would turn the pet left; the callers here stop before they get that close.
void Cat::moveToward(double x, double speed, double dt) {
    double delta = x - pos.x;
    facingRight = delta > 0;
    pos.x += std::copysign(std::min(dt * speed, std::fabs(delta)), delta);
}

// Keeps the order of p and puts it ahead of what is queued. A step that expands itself this way
// has its parts run first, and the rest of the plan follows.
void Cat::insertFront(const Plan& p) {
    plan.insert(plan.begin(), p.begin(), p.end());
}

// Stops a journey on either of two limits: the attempt number carried by the step, or the count of
// retries in a row made from the same spot. Callers that pass 0 leave the decision to the second
// limit.
bool Cat::retryMayPlan(int attempt) {
    // A retry that finds the pet where the previous one left it made no headway; a journey that
    // keeps ending where it started would otherwise walk on the spot for ever.
    if (lastRetryAt && std::fabs(pos.x - lastRetryAt->x) < 1 && std::fabs(pos.y - lastRetryAt->y) < 1)
        ++stalledRetries;
    else
        stalledRetries = 0;
    // Stored on every call, so the next retry is compared with this one and not with the start of
    // the journey. One retry that made headway sets the count back to 0.
    lastRetryAt = pos;
    if (attempt < maxAttempts && stalledRetries < maxAttempts)
        return true;
    note(" gives up on the way");
    return false;
}

// ---------------------------------------------------------------- starting

void Cat::nextStep() {
    // The pet makes up a new plan when the old one has run out. While leavingSince is set it does
    // not decide freely but goes for the way out again, however often the plan runs dry.
    if (plan.empty()) {
        if (leavingSince) {
            plan = {step::GoOut{}};
        } else {
            // A fresh decision starts a new journey, so the retry and toy counters of the last one
            // must not count against it.
            plan = decide();
            lastRetryAt.reset();
            stalledRetries = 0;
            toyAttempts = 0;
        }
        if (plan.empty())
            return;
    }
    // The step is taken out of the plan before it starts, because startStep() inserts at the front
    // of the plan, may clear it, and for a Walk reads what comes next.
    Step next = std::move(plan.front());
    plan.erase(plan.begin());
    stepTime = 0;
    // Both flags belong to a single step. They are cleared here for whatever comes next, and Sniff
    // or Scratch sets its own again in startStep().
    sniffing = false;
    scratching = false;
    startStep(std::move(next));
}

// A step does one of three things here: it sets current and then runs over several frames, it does
// its work at once and leaves current empty, or it puts other steps at the front of the plan. In
// the last two cases runPlan() may start the next step in the same frame. The step is held by
// value, so changes to the plan cannot touch it.
void Cat::startStep(Step next) {
    const auto& settings = ctx_.settings.values();
    double s = scale();
    auto& r = ctx_.random;

    std::visit(
        [&](auto& v) {
            using T = std::decay_t<decltype(v)>;
            // ---- poses, sounds and turning
            if constexpr (std::is_same_v<T, step::Pose>) {
                current = v;
                setAnim(v.kind, false);
            } else if constexpr (std::is_same_v<T, step::Once>) {
                current = v;
                setAnim(v.kind, true);
                if (v.kind == AnimKind::meow && ctx_.sounds)
                    ctx_.sounds->meow(speakerOf(*this, ctx_.world), false);
            } else if constexpr (std::is_same_v<T, step::Sniff>) {
                // Sniff runs as a plain Pose and Scratch as a plain Once, so runPlan() needs no
                // branch for them; the sniffing and scratching flags tell them apart from ordinary
                // digging and swatting.
                current = step::Pose{AnimKind::dig, v.seconds};
                sniffing = true;
                restarts(AnimKind::dig);
            } else if constexpr (std::is_same_v<T, step::Scratch>) {
                current = step::Once{AnimKind::swat};
                scratching = true;
                restarts(AnimKind::swat);
                // One swipe per step: Scratch{3} swats once and queues Scratch{2}, which queues
                // Scratch{1}, which queues nothing. That makes three swats, each of which can be
                // interrupted on its own.
                if (v.swipes >= 2)
                    plan.insert(plan.begin(), step::Scratch{v.swipes - 1});
            } else if constexpr (std::is_same_v<T, step::Face>) {
                facingRight = v.right;
            } else if constexpr (std::is_same_v<T, step::FaceCat>) {
                // Within 1 unit of the other pet the direction would be arbitrary, so the pet
                // keeps the one it has. It also does so when the other is not in the roster.
                if (Cat* other = ctx_.roster.find(v.cat); other && std::fabs(other->pos.x - pos.x) > 1)
                    facingRight = other->pos.x > pos.x;
            } else if constexpr (std::is_same_v<T, step::FaceMouse>) {
                facingRight = ctx_.pointer.location.x > pos.x;
            } else if constexpr (std::is_same_v<T, step::Hiss>) {
                current = step::Once{AnimKind::meow};
                restarts(AnimKind::meow);
                // Only the cat's hiss asks voicesAllowed() here. Whether or not a sound is made,
                // the pet counts as annoyed for the next 8 on its clock and shows the bang on the
                // side it faces.
                if (ctx_.sounds) {
                    if (isDog)
                        ctx_.sounds->bark(speakerOf(*this, ctx_.world));
                    else if (ctx_.sounds->voicesAllowed(false))
                        ctx_.sounds->say(Voice::hiss, speakerOf(*this, ctx_.world));
                }
                annoyedUntil = clock + 8;
                particles.emplace_back(Glyph::bang, facingRight ? 24 : 8, 30, 0, 5, 0.8, r);
            } else if constexpr (std::is_same_v<T, step::Trill>) {
                // The greeting at the introduction spot: the introduction shows who this is.
                if (ctx_.intro)
                    ctx_.intro->catArrived(*this);
                // The dog's greeting is a Pose that ends by time, the cat's a Once that ends with
                // its animation. The trill is left out if another voice was heard within the last
                // 0.5.
                if (isDog) {
                    current = step::Pose{AnimKind::wag, r.rnd(1.6, 2.4)};
                    restarts(AnimKind::wag);
                } else {
                    current = step::Once{AnimKind::meow};
                    restarts(AnimKind::meow);
                    if (ctx_.sounds && ctx_.sounds->voicesAllowed(false) &&
                        ctx_.sounds->sinceAnyVoice() > 0.5)
                        ctx_.sounds->say(Voice::trill, speakerOf(*this, ctx_.world));
                }
            } else if constexpr (std::is_same_v<T, step::Hearts>) {
                spawnHearts(2);
            } else if constexpr (std::is_same_v<T, step::Bark>) {
                if (ctx_.sounds)
                    ctx_.sounds->bark(speakerOf(*this, ctx_.world));

                // ---- walking
            } else if constexpr (std::is_same_v<T, step::Walk>) {
                // A walk that ends in a rest keeps its distance to the other pets; one that leads on
                // to another move keeps its exact target.
                bool spaced = true;
                // Steps that merely turn the pet, change its layer or show hearts are skipped, and
                // the first other step decides. Walk, FaceCat, Pose is spaced; Walk, Face, Jump
                // keeps its exact x, since the jump counts on it. With nothing else queued the
                // walk counts as ending in a rest.
                for (const Step& later : plan) {
                    if (step::is<step::Face>(later) || step::is<step::FaceCat>(later) ||
                        step::is<step::Z>(later) || step::is<step::FaceMouse>(later) ||
                        step::is<step::Hearts>(later))
                        continue;
                    spaced = step::is<step::Pose>(later) || step::is<step::Once>(later) ||
                             step::is<step::Meet>(later);
                    break;
                }
                // The free spot is chosen once, at the start. walkStep() then only clamps it to
                // the walkable range.
                current = step::Walk{spaced ? freeX(v.x) : v.x, v.run};
                // Drawn once per walk, so the gait does not flicker between frames. The nose goes
                // down only on an unhurried dog with nothing in its mouth, neither freshly happy
                // nor very hungry or thirsty. The threshold is 0.25 at curiosity 0 and 0.65 at
                // curiosity 1.
                noseDown = isDog && !v.run && !carrying && clock > happyUntil &&
                           !(settings.hunger && hunger >= 0.7) && !(settings.fountain && thirst >= 0.7) &&
                           r.rnd(0, 1) < profile.personality.curiosity * 0.4 + 0.25;

                // ---- moves over windows
            } else if constexpr (std::is_same_v<T, step::Climb>) {
                auto frame = frameOf(v.window);
                bool right = v.side == WallSide::right;
                // The climb starts from a spot 13 * s outside the window's edge. At scale 3 with a
                // right edge at 500 that is 539, and the pet must be within 78 of it. The 0 used
                // without a frame is never compared, because the next test checks the frame first.
                double wallX = frame ? (right ? frame->maxX() + 13 * s : frame->minX() - 13 * s) : 0;
                if (frame && std::fabs(pos.x - wallX) < 26 * s) {
                    support = Support::wall(v.window, v.side);
                    supportFrame = *frame;
                    facingRight = !right;
                    pos = {right ? frame->maxX() : frame->minX(), pos.y + 14 * s};
                    timeOnSupport = 0;
                    shows(AnimKind::climb);
                } else {
                    // The rest of the plan was made for a climb that cannot happen.
                    plan.clear();
                }
            } else if constexpr (std::is_same_v<T, step::Slide>) {
                auto frame = frameOf(v.window);
                double paws = pawHeight();
                // The slide needs the pet on top of this very window and a window more than 40
                // taller than the paw height. Otherwise the step is skipped and the rest of the
                // plan goes on, unlike a failed Climb, which drops the plan.
                if (frame && support == Support::platform(v.window) && frame->height > paws + 40) {
                    support = Support::slide(v.window);
                    supportFrame = *frame;
                    leaping = false;
                    // Places the paws 4 * s below the window's top edge; the claw marks begin s
                    // below the paws.
                    pos.y = frame->maxY() - 4 * s - paws;
                    slideTime = 0;
                    shows(AnimKind::slide);
                    ctx_.roster.startClaws(id, pos.x, pos.y + paws - s);
                }
            } else if constexpr (std::is_same_v<T, step::Jump>) {
                launch(v.target);
            } else if constexpr (std::is_same_v<T, step::Grab>) {
                bool canLeap = support.kind == Support::Kind::platform ||
                               support.kind == Support::Kind::hang || support.kind == Support::Kind::floor;
                auto frame = frameOf(v.window);
                auto range = ctx_.world.hangSegment(v.window, v.x);
                // Without a support to leap from, a frame and a free stretch to hang on, the step
                // is skipped and the plan carries on.
                if (canLeap && frame && range) {
                    if (support.kind == Support::Kind::hang)
                        noCatch = support.windowID;
                    // Keeps the grip 7.8 * s away from both ends of the stretch. At scale 3 a
                    // stretch from 100 to 400 allows 123.4 to 376.6.
                    double x = clampInto(v.x, range->lo + 7.8 * s, range->hi - 7.8 * s);
                    grabbing = v.window;
                    launch({x, frame->minY() - 29 * s + 5 * s});
                    // Comes after launch() so that leapUp is the animation left showing.
                    shows(AnimKind::leapUp);
                }
            } else if constexpr (std::is_same_v<T, step::HangUp>) {
                if (support.kind == Support::Kind::hang) {
                    std::uint32_t w = support.windowID;
                    if (auto frame = frameOf(w)) {
                        bool right = v.side == WallSide::right;
                        support = Support::wall(w, v.side);
                        supportFrame = *frame;
                        facingRight = !right;
                        pos = {right ? frame->maxX() : frame->minX(), frame->minY() - 12 * s};
                        timeOnSupport = 0;
                        shows(AnimKind::climb);
                    }
                }
            } else if constexpr (std::is_same_v<T, step::LetGo>) {
                letGo();
            } else if constexpr (std::is_same_v<T, step::Z>) {
                // A pet that already sits on the window its layer is tied to stays in that layer
                // when asked to come to the front. Any other request is carried out.
                bool keep = v.mode.isFront() && zMode.kind == ZMode::Kind::on &&
                            support == Support::platform(zMode.windowID);
                if (!keep)
                    setZ(v.mode);

                // ---- running steps carried out each frame
            } else if constexpr (std::is_same_v<T, step::ChaseMouse> || std::is_same_v<T, step::Brawl> ||
                                 std::is_same_v<T, step::ChaseLaser> || std::is_same_v<T, step::PushCup>) {
                current = v;
            } else if constexpr (std::is_same_v<T, step::Meet>) {
                current = v;
                // Noted as soon as the step starts, so that a partner already waiting in
                // meetStep() can go on.
                v.meeting->arrived.insert(id);
                shows(AnimKind::idle);
            } else if constexpr (std::is_same_v<T, step::ChaseYarn>) {
                current = v;
                yarnSwats = 0;
                yarnGap = r.rnd(0.3, 1.1);
            } else if constexpr (std::is_same_v<T, step::WaitAtFlap>) {
                current = v;
                shows(AnimKind::waitDoor);
                if (ctx_.sounds)
                    ctx_.sounds->whine(speakerOf(*this, ctx_.world));
            } else if constexpr (std::is_same_v<T, step::Heel>) {
                current = v;
                startHeel();
            } else if constexpr (std::is_same_v<T, step::Fetch>) {
                current = v;
                // A phase already under way is kept, so a Fetch step that starts again carries on
                // with the game instead of beginning a new chase.
                if (!fetchPhase) {
                    fetchPhase = FetchPhase::chase;
                    fetchPhaseTime = 0;
                }
            } else if constexpr (std::is_same_v<T, step::FadeIn>) {
                current = v;
                shows(AnimKind::walk);
            } else if constexpr (std::is_same_v<T, step::ThroughFlap>) {
                current = v;
                shows(AnimKind::walk);
                if (auto flap = ctx_.items.flap(); flap && flap->targetAlpha > 0) {
                    facingRight = flap->x >= pos.x;
                    // A flap already in motion is given the swing time less its opening part, so
                    // it does not open a second time from the start.
                    ctx_.items.swingFlap(flap->swing > 0 ? flap->swingTime - flap->openingTime
                                                         : flap->swingTime);
                    if (ctx_.sounds)
                        ctx_.sounds->system("Tink", 0.35f);
                }

                // ---- meals, drinks and litter: what a step does when its item is missing
            } else if constexpr (std::is_same_v<T, step::Eat>) {
                auto treat = ctx_.items.treat(v.treat);
                // The treat may have been eaten, moved or be still falling since this step was
                // planned. The pet then looks for treats again instead of eating where nothing
                // lies.
                if (!treat || !treat->rests() || !onSameGround(treat->support, treat->pos) ||
                    !(std::fabs(treat->pos.x - pos.x) < 20 * s)) {
                    plan.insert(plan.begin(), step::SeekTreat{});
                } else {
                    facingRight = treat->pos.x >= pos.x;
                    // Each treat is judged once: a picky pet turns it down, else it often sniffs first.
                    if (sniffedTreat != v.treat) {
                        // Recorded before the dice are thrown. A pet that sniffs gets Sniff and
                        // then the same Eat queued; on that second Eat the treat is already known,
                        // so it goes straight on to eating. Without the record it could sniff
                        // again and again.
                        sniffedTreat = v.treat;
                        if (pickiness() > r.unit()) {
                            insertFront(snubTreatsPlan(v.treat, treat->pos));
                            return;
                        }
                        if (r.chance(0.65)) {
                            insertFront({step::Sniff{uniform(0.5, 1.1)}, v});
                            return;
                        }
                    }
                    current = v;
                    restarts(AnimKind::eat);
                }
            } else if constexpr (std::is_same_v<T, step::UseProp>) {
                auto prop = ctx_.items.prop(v.kind);
                // Three checks guard the use: the prop rests on the pet's ground, the pet stands
                // at the right spot, and the prop can be claimed. Failing either of the first two
                // puts a SeekProp in front, which plans the way there.
                if (!prop || !prop->rests() || !onSameGround(prop->support, prop->pos)) {
                    plan.insert(plan.begin(), step::SeekProp{v.kind});
                    return;
                }
                double spotX = prop->pos.x;
                bool faceRight = prop->pos.x > pos.x;
                // Litter is used from its middle, anything else from the side the pet is on. At
                // scale 3 a prop 100 wide gives a spot 30 + 29.7 = 59.7 from its centre, and the
                // pet must be less than 42 from that spot.
                if (v.kind != PropKind::litter) {
                    double d = prop->width * 0.3 + s * 11 * 0.9;
                    faceRight = prop->pos.x >= pos.x;
                    spotX = faceRight ? prop->pos.x - d : prop->pos.x + d;
                }
                if (std::fabs(pos.x - spotX) >= 14 * s) {
                    plan.insert(plan.begin(), step::SeekProp{v.kind});
                    return;
                }
                // Claimed last, so none of the returns above leaves a claim behind. Once it
                // succeeds, usingProp records it for DoneProp or interrupt() to release.
                if (!ctx_.items.claimProp(v.kind, id)) {
                    // Another pet is at it: step aside, wait and look again.
                    double d = 0.7 * 26 * s * (pos.x < prop->pos.x ? -1 : 1);
                    double x = freeX(pos.x + d);
                    Step wait = r.chance(0.2) ? Step{step::Hiss{}}
                                              : Step{step::Pose{AnimKind::idle, uniform(2.5, 4)}};
                    insertFront(
                        {step::Walk{x, false}, step::Face{x < prop->pos.x}, wait, step::SeekProp{v.kind}});
                    return;
                }
                facingRight = faceRight;
                usingProp = v.kind;
                propAttempts = 0;
                insertFront(propUsePlan(v.kind));
            } else if constexpr (std::is_same_v<T, step::DoneProp>) {
                if (usingProp)
                    ctx_.items.releaseProps(id);
                usingProp.reset();
                // Read and cleared in one go, so one successful use is credited once.
                bool worked = std::exchange(propWorked, false);
                if (v.kind != PropKind::litter) {
                    if (auto prop = ctx_.items.prop(v.kind)) {
                        XRange range = walkRange();
                        double dir = prop->pos.x > pos.x ? -1 : 1;
                        double x = pos.x + 26 * s * dir * uniform(0.8, 1.3);
                        // With no room to step back, the pet goes to the far side of the prop. At
                        // scale 3, a pet at 40 with a prop 100 wide at 100 might want to back off
                        // to -38; if the range starts at 0 it walks to 100 + 70.2 + 50 = 220.2
                        // instead.
                        if (x < range.lo || x > range.hi)
                            x = prop->pos.x - dir * (26 * s * 0.9 + prop->width / 2);
                        insertFront({step::Walk{clampInto(x, range.lo, range.hi), false}});
                    }
                }
                // Credited now and not after the queued walk, so an interruption on the way does
                // not lose the effect.
                if (worked)
                    applyPropUse(v.kind);
            } else if constexpr (std::is_same_v<T, step::WaitFountain>) {
                current = v;
                if (auto fountain = ctx_.items.prop(PropKind::fountain);
                    fountain && std::fabs(fountain->pos.x - pos.x) > 1)
                    facingRight = fountain->pos.x > pos.x;
                shows(AnimKind::loaf);

                // ---- steps that plan the next leg of a journey
            } else if constexpr (std::is_same_v<T, step::SeekProp>) {
                // If the retry is refused or no plan is found, the step simply vanishes and
                // whatever is queued behind it goes on. The seeking steps below work the same way.
                if (retryMayPlan(0))
                    if (auto p = seekPropPlan(v.kind))
                        insertFront(*p);
            } else if constexpr (std::is_same_v<T, step::SeekTreat>) {
                if (retryMayPlan(0))
                    if (auto p = seekTreatPlan())
                        insertFront(*p);
            } else if constexpr (std::is_same_v<T, step::SeekBox>) {
                if (retryMayPlan(0))
                    if (auto p = seekBoxPlan())
                        insertFront(*p);
            } else if constexpr (std::is_same_v<T, step::SeekCup>) {
                if (retryMayPlan(0))
                    if (auto p = seekCupPlan())
                        insertFront(*p);
            } else if constexpr (std::is_same_v<T, step::GoOut>) {
                // The way out counts its own attempts and, when they run out, leaps to the flap.
                if (auto p = goOutPlan())
                    insertFront(*p);
            } else if constexpr (std::is_same_v<T, step::SeekWindow>) {
                // Window journeys carry their attempt number from leg to leg, so here both limits
                // of retryMayPlan() apply.
                if (retryMayPlan(v.attempt))
                    if (auto p = windowSitPlan(v.window, v.x, v.attempt))
                        insertFront(*p);
            } else if constexpr (std::is_same_v<T, step::Tour>) {
                if (retryMayPlan(v.attempt))
                    if (auto p = tourLeg(v.window, v.x, v.attempt))
                        insertFront(*p);

                // ---- the box
            } else if constexpr (std::is_same_v<T, step::IntoBox>) {
                auto box = ctx_.items.toy(ToyKind::box);
                // enterBox() stands last in the chain, so the pet takes a place only when
                // everything else fits. If any test fails the step is skipped.
                if (box && box->rests() && onSameGround(box->support, box->pos) &&
                    std::fabs(box->pos.x - pos.x) < 1.5 * 26 * s && box->occupants < 2 &&
                    ctx_.items.enterBox(id)) {
                    // The first pet takes the middle. A second one lands 0.22 of a body length
                    // towards the side it comes from, 17.2 at scale 3.
                    double offset = box->occupants == 0 ? 0 : box->pos.x > pos.x ? -0.22 : 0.22;
                    inBox = true;
                    hop = Hop{pos.x, box->pos.x + 26 * s * offset, 0, 3 * s};
                    facingRight = box->pos.x >= pos.x;
                    if (!zMode.isFront())
                        setZ(ZMode::front());
                    current = v;
                    shows(AnimKind::jump);
                }
            } else if constexpr (std::is_same_v<T, step::OutOfBox>) {
                auto box = inBox ? ctx_.items.toy(ToyKind::box) : std::nullopt;
                if (box) {
                    // Lands beside the box, half its width plus 11.7 * s from its centre, on a
                    // random side. The walkable range has the last word, so near an edge the
                    // landing may be closer to the box.
                    double d = box->width * 0.5 + 26 * s * 0.45;
                    if (!r.chance(0.5))
                        d = -d;
                    XRange range = walkRange();
                    double land = clampInto(box->pos.x + d, range.lo, range.hi);
                    // Starts from the present boxLift so the pet does not jerk down first. It
                    // counts as an occupant until hopping() lands it.
                    hop = Hop{pos.x, land, boxLift, 0};
                    facingRight = pos.x <= land;
                    current = v;
                    shows(AnimKind::jump);
                } else {
                    // The box has gone from under the pet: there is nothing to hop out of, so it
                    // is put straight back on the ground.
                    if (inBox)
                        leaveBox();
                    boxLift = 0;
                }

                // ---- the rest
            } else if constexpr (std::is_same_v<T, step::DropGift>) {
                dropGift();
            } else if constexpr (std::is_same_v<T, step::StepOut>) {
                stepOutBriefly(false);
            } else if constexpr (std::is_same_v<T, step::NudgeBowl>) {
                nudgeBowl();
            }
        },
        next);
}

void Cat::dropGift() {
    if (!carrying)
        return;
    // Cleared even if the items report no gift; in that case no event is noted.
    carrying = false;
    if (auto kind = ctx_.items.dropGift(id))
        ctx_.roster.noteEvent("gift " + std::string(giftKind::toString(*kind)));
}

// ---------------------------------------------------------------- running

void Cat::runPlan(double dt) {
    // Steps that finish at once run through in a single frame: Face, Hearts, Walk takes three
    // starts, and the walk gets its first dt right away. The limit of six keeps steps that queue
    // each other, such as Eat and SeekTreat, from holding up the frame.
    for (int starts = 0; !current;) {
        if (starts == 6)
            return;
        nextStep();
        ++starts;
        // Under a window, or once a move has begun, the next step waits for the next frame.
        if (!support.onGround())
            return;
    }
    stepTime += dt;
    // A copy: finishing the step below must not pull it from under its own executor.
    Step s = *current;
    std::visit(
        [&](auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, step::Pose>) {
                if (stepTime >= v.seconds)
                    finishStep();
                else
                    resolveOverlap(dt);
            } else if constexpr (std::is_same_v<T, step::Once>) {
                if (animFinished)
                    finishStep();
            } else if constexpr (std::is_same_v<T, step::Walk>) {
                walkStep(dt, v);
            } else if constexpr (std::is_same_v<T, step::ChaseMouse>) {
                chaseMouseStep(v.seconds, dt);
            } else if constexpr (std::is_same_v<T, step::Eat>) {
                auto treat = ctx_.items.treat(v.treat);
                bool near = treat && onSameGround(treat->support, treat->pos) &&
                            std::fabs(treat->pos.x - pos.x) < 20 * scale();
                // Checked every frame, since the treat can vanish or move while the pet eats. Up
                // to 2.4 nothing has been consumed, so a meal broken off earlier changes neither
                // the treat nor the hunger.
                if (!near) {
                    finishStep();
                    plan.insert(plan.begin(), step::SeekTreat{});
                } else if (stepTime >= 2.4) {
                    ctx_.items.eatTreat(v.treat);
                    hunger = std::max(0.0, hunger - 0.3);
                    // The bounds work from the inside out: 0.01 becomes 0.018 and is raised to
                    // 0.05, while 0.995 becomes 1.003 and is cut to 1.
                    affection = std::min(1.0, std::max(0.05, affection + 0.008));
                    ctx_.stores.saveAffection(*this);
                    ctx_.stores.saveNeeds({this});
                    seekAttempts = 0;
                    finishStep();
                    if (ctx_.random.chance(0.5))
                        spawnHearts(2);
                    // Replaces whatever was still queued. The pet goes on to the next treat if one
                    // is lying there or falling, else it settles down to groom.
                    if (!ctx_.items.availableTreats(id, skipTreats).empty() || ctx_.items.treatsFalling())
                        plan = {step::SeekTreat{}};
                    else
                        plan = {step::Pose{AnimKind::happy, uniform(1, 1.8)},
                                step::Pose{AnimKind::groom, uniform(3, 6)}};
                }
            } else if constexpr (std::is_same_v<T, step::WaitFountain>) {
                auto& items = ctx_.items;
                bool stillDirty =
                    items.prop(PropKind::fountain) && items.fountainOn() && items.fountainDirt() >= 0.6;
                // While the fountain stays dirty the pet waits out its time. Then a thirst of 0.99
                // or more sends it to the fountain despite the dirt, with its earlier attempts
                // forgotten; below that it meows at the pointer and waits another 40 to 90.
                if (stillDirty && stepTime < v.seconds) {
                    resolveOverlap(0);
                } else if (stillDirty) {
                    finishStep();
                    if (thirst >= 0.99) {
                        propAttempts = 0;
                        plan = {step::Once{AnimKind::stretch}, step::SeekProp{PropKind::fountain}};
                    } else {
                        plan = {step::FaceMouse{}, step::Once{AnimKind::meow},
                                step::WaitFountain{uniform(40, 90)}};
                    }
                } else {
                    // Cleaned, switched off or taken away.
                    finishStep();
                    plan.clear();
                    // A pet that is hardly thirsty is left with an empty plan, so nextStep()
                    // decides afresh.
                    if (thirst > 0.25)
                        plan = {step::Once{AnimKind::stretch}, step::SeekProp{PropKind::fountain}};
                }
            } else if constexpr (std::is_same_v<T, step::Meet>) {
                meetStep(*v.meeting);
            } else if constexpr (std::is_same_v<T, step::Brawl>) {
                brawlStep(*v.meeting);
            } else if constexpr (std::is_same_v<T, step::ChaseYarn>) {
                chaseYarnStep(v.seconds, dt);
            } else if constexpr (std::is_same_v<T, step::WaitAtFlap>) {
                waitingAtFlap(v.seconds);
            } else if constexpr (std::is_same_v<T, step::Heel>) {
                heeling(dt, v.seconds);
            } else if constexpr (std::is_same_v<T, step::ChaseLaser>) {
                chaseLaser(dt);
            } else if constexpr (std::is_same_v<T, step::PushCup>) {
                pushingCup(dt);
            } else if constexpr (std::is_same_v<T, step::Fetch>) {
                fetching(dt);
            } else if constexpr (std::is_same_v<T, step::IntoBox> || std::is_same_v<T, step::OutOfBox>) {
                hopping(dt);
            } else if constexpr (std::is_same_v<T, step::ThroughFlap>) {
                flapStep(dt, false);
            } else if constexpr (std::is_same_v<T, step::FadeIn>) {
                flapStep(dt, true);
            } else {
                // A step without a branch above has nothing to do per frame and ends at once, so
                // it cannot block the plan.
                finishStep();
            }
        },
        s);
}

void Cat::walkStep(double dt, const step::Walk& w) {
    XRange r = walkRange();
    // Clamped again every frame, because the ground can change under a walking pet. A target
    // outside the range then ends the walk at the edge.
    double t = clampInto(w.x, r.lo, r.hi);
    if (std::fabs(t - pos.x) < 1) {
        // Kept because finishStep() sets stepTime back to 0.
        double walked = stepTime;
        finishStep();
        // A dog that ran a good way pants before it stands about, not before it moves on.
        if (isDog && w.run && walked > 1.2 &&
            (plan.empty() ||
             step::isPose(plan.front(), {AnimKind::idle, AnimKind::lookAround, AnimKind::crouch})))
            plan.insert(plan.begin(), step::Pose{AnimKind::pant, ctx_.random.rnd(2, 4)});
        return;
    }
    double s = scale(), speed = ctx_.settings->speed;
    if (support.kind == Support::Kind::hang) {
        hangMoving = true;
        setAnim(AnimKind::hang, false);
        moveToward(t, (w.run ? 62 : 34) * s / 3 * speed, dt);
        return;
    }
    double v;
    if (!leavingSince) {
        v = (w.run ? 165 : 42) * s / 3 * speed;
    } else {
        // Late for the flap: the pet hurries so that it gets there within its allowance.
        auto flap = ctx_.items.flap();
        double distance = flap ? std::fabs(flap->x - pos.x) : 0;
        // Counts down from 18 after the pet was called away, but never below 3, which keeps the
        // division sound. At scale 3 and speed 1, with 8 left and 2400 to go, the pet needs 300
        // and gets it, as that beats the base of 165. The cap is 900, and the second 165 term
        // ignores the speed setting, so a slow setting cannot delay the exit.
        double left = std::max(3.0, *leavingSince + 18 - clock);
        v = std::max({165 * s / 3 * speed, 165 * s / 3, std::min(distance / left, 300 * s)}) * testLeaveSpeed;
    }
    setAnim(w.run || leavingSince ? AnimKind::run : noseDown ? AnimKind::sniff : AnimKind::walk, false);
    moveToward(t, v, dt);
}

void Cat::chaseMouseStep(double d, double dt) {
    if (stepTime > d) {
        finishStep();
        return;
    }
    Point p = ctx_.pointer.location;
    if (std::fabs(p.y - pos.y) > 320) {
        finishStep();
        return;
    }
    double s = scale();
    XRange r = walkRange();
    // The clamped target is what counts below: at the edge of its ground the pet pounces from
    // there even if the pointer is farther out.
    double t = clampInto(p.x, r.lo, r.hi);
    if (std::fabs(t - pos.x) < 6 * s) {
        finishStep();
        // Queued after the chase has ended, so the pounce is the very next step: a short jump of
        // 10 * s in the direction faced.
        plan.insert(plan.begin(), step::Jump{{pos.x + (facingRight ? 10 : -10) * s, pos.y}});
        return;
    }
    moveToward(t, 150 * s / 3 * ctx_.settings->speed, dt);
    shows(AnimKind::run);
}

// Skips empty ids and the pet itself. One partner that is missing from the roster, outside or on
// its way out is enough for true; a meeting with no other pets gives false.
bool Cat::partnerGone(const Meeting& m) {
    for (PetId other : m.pets) {
        if (!other || other == id)
            continue;
        const Cat* c = ctx_.roster.find(other);
        if (!c || c->isOutside || c->leavingSince)
            return true;
    }
    return false;
}

void Cat::meetStep(Meeting& m) {
    if (partnerGone(m)) {
        // Nobody left to meet: the rest of the plan was the scene with the partner.
        finishStep();
        plan.clear();
        return;
    }
    m.arrived.insert(id);
    // After 8 the pet goes on alone instead of waiting for a partner who is held up.
    if (m.arrived.size() > 1 || stepTime > 8)
        finishStep();
}

void Cat::brawlStep(Meeting& m) {
    if (partnerGone(m)) {
        finishStep();
        plan.clear();
        return;
    }
    m.arrived.insert(id);
    // The flag lives in the shared meeting, so the first pet to get here shows the cloud and the
    // other does not add a second one. The cloud lasts 2.6, as long as the step.
    if (!m.cloudStarted) {
        m.cloudStarted = true;
        ctx_.roster.showFightCloud(m.center, 2.6);
    }
    if (!inBrawl) {
        // The pet vanishes into the cloud until the brawl is over.
        inBrawl = true;
        // leaveStep() sets the alpha back to 1, so the pet reappears whether the brawl finishes or
        // is interrupted.
        window_->setAlpha(0);
    }
    if (stepTime >= 2.6) {
        particles.emplace_back(Glyph::bang, facingRight ? 22 : 10, 30, 0, 5, 0.8, ctx_.random);
        finishStep();
    }
}

void Cat::chaseYarnStep(double d, double dt) {
    auto toy = ctx_.items.toy(chasedToy);
    if (!toy) {
        chasedToy = ToyKind::yarn;
        finishStep();
        return;
    }
    bool flying = toy->support.kind == Support::Kind::air;
    // A toy in the air is still worth following, but one that came to rest on other ground is not.
    // Time running out or the seventh swat also ends the chase.
    if ((!flying && !onSameGround(toy->support, toy->pos)) || stepTime > d || yarnSwats >= 7) {
        chasedToy = ToyKind::yarn;
        int swats = yarnSwats;
        finishStep();
        auto& r = ctx_.random;
        // A chase with fewer than two hits leaves the pet looking around; a better one ends in
        // rolling and grooming.
        if (swats < 2)
            plan = {step::Pose{AnimKind::lookAround, r.rnd(1, 2.5)}};
        else
            plan = {step::Pose{AnimKind::roll, r.rnd(2, 3.5)}, step::Pose{AnimKind::groom, r.rnd(2, 4)}};
        return;
    }
    // A swat takes two visits: the first starts the animation below, and once it has played out
    // the next one hits the toy. Until then nothing else happens, so the paw is not cut short.
    if (anim == AnimKind::swat && !animFinished)
        return;

    double s = scale(), body = 26 * s;
    double dx = toy->pos.x - pos.x;
    // Of several pets after the same toy only the nearest swats; the first in the roster on a tie.
    Cat* nearest = nullptr;
    double best = 0;
    for (Cat* c : ctx_.roster.pets()) {
        if (!step::is<step::ChaseYarn>(c->current))
            continue;
        double e = std::fabs(c->pos.x - toy->pos.x);
        if (!nearest || e < best) {
            nearest = c;
            best = e;
        }
    }
    bool first = nearest == this;
    // The toy must be within 0.55 of a body length, 42.9 at scale 3, at rest and rolling slower
    // than 120. If it rolls off during the swat, no hit is made and the pet runs after it again.
    if (std::fabs(dx) < body * 0.55 && toy->rests() && std::fabs(toy->roll) < 120 && first) {
        facingRight = dx >= 0;
        if (anim == AnimKind::swat) {
            auto& r = ctx_.random;
            double dir = dx >= 0 ? 1 : -1;
            // Four times out of five the toy is knocked away from the pet, otherwise back past it.
            // Half of the hits also toss it upwards.
            if (!r.chance(0.8))
                dir = -dir;
            double roll = dir * r.rnd(220, 520) * s / 3;
            std::optional<Vec> toss;
            if (!r.chance(0.5))
                toss = Vec{roll, r.rnd(200, 450)};
            ctx_.items.hitToy(chasedToy, roll, toss);
            ++yarnSwats;
            shows(AnimKind::crouch);
        } else {
            restarts(AnimKind::swat);
        }
        return;
    }
    // The nearest pet closes in to 0.35 of a body length, inside the swatting reach of 0.55. The
    // others hang back at 0.7 to 1.5, a distance drawn once per chase so they do not bunch up or
    // fidget.
    double gap = first ? 0.35 : yarnGap + 0.4;
    XRange range = walkRange();
    double target = clampInto(toy->pos.x - (dx >= 0 ? body : -body) * gap, range.lo, range.hi);
    double away = std::fabs(target - pos.x);
    if (away < 2) {
        shows(AnimKind::crouch);
        return;
    }
    setAnim(away > body ? AnimKind::run : AnimKind::walk, false);
    moveToward(target, 180 * s / 3 * ctx_.settings->speed, dt);
}

void Cat::flapStep(double dt, bool fadingIn) {
    // Not clamped to the walkable range, unlike a walk: the pet keeps moving the way it faces
    // while it fades.
    pos.x += dt * (facingRight ? 50 : -50) * scale() / 3 * ctx_.settings->speed;
    if (fadingIn) {
        window_->setAlpha(std::min(1.0, stepTime / 0.4));
        if (stepTime >= 0.4)
            finishStep();
        return;
    }
    window_->setAlpha(std::max(0.0, 1 - stepTime / 0.45));
    if (stepTime >= 0.45) {
        // finishStep() brings the alpha back to 1 before leave() is called, so the pet is not left
        // invisible for its return.
        finishStep();
        leave(false);
    }
}

void Cat::hopping(double) {
    if (!hop) {
        finishStep();
        return;
    }
    // Works from stepTime, so the frame's dt is not needed. Sideways the hop is linear; its height
    // adds a sine arc to the change of level. At scale 3, jumping from 0 to 9, the midpoint is 4.5
    // + 42.9 = 47.4.
    double t = std::min(stepTime / 0.42, 1.0);
    pos.x = hop->from + (hop->to - hop->from) * t;
    boxLift = hop->liftFrom + (hop->liftTo - hop->liftFrom) * t +
              std::sin(std::numbers::pi * t) * 26 * scale() * 0.55;
    if (t < 1)
        return;
    // Set exactly, because the sine of pi in floating point is not quite 0.
    boxLift = hop->liftTo;
    hop.reset();
    // Must come before finishStep(), which empties current.
    if (step::is<step::OutOfBox>(current))
        leaveBox();
    finishStep();
}

// Gives up the place in the box at most once. It leaves boxLift alone: hopping() has already set
// it on landing, and the other callers reset it themselves.
void Cat::leaveBox() {
    if (!inBox)
        return;
    ctx_.items.leaveBox(id);
    inBox = false;
    hop.reset();
}

// ---------------------------------------------------------------- finishing and interrupting

void Cat::leaveStep() {
    stepTime = 0;
    if (!current)
        return;
    // Moved out first, so current is already empty while the traces of the old step are undone.
    Step left = std::move(*current);
    current.reset();
    if (step::is<step::Brawl>(left)) {
        inBrawl = false;
        window_->setAlpha(1);
    } else if (step::is<step::FadeIn>(left) || step::is<step::ThroughFlap>(left)) {
        window_->setAlpha(1);
    } else if ((step::is<step::IntoBox>(left) || step::is<step::OutOfBox>(left)) && hop) {
        // Half a hop: the pet stays where it got to; one on its way out is out.
        hop.reset();
        if (step::is<step::OutOfBox>(left)) {
            leaveBox();
            boxLift = 0;
        }
    }
}

void Cat::finishStep() {
    if (!current)
        return;
    // Asked before leaveStep(), which empties current.
    bool slept = step::isPose(current, {AnimKind::sleep});
    leaveStep();
    if (!slept)
        return;
    // Each part is drawn on its own, so waking can be anything from nothing to all four, always in
    // this order and ahead of the queued steps. An interrupted sleep goes through leaveStep()
    // directly and skips it.
    Plan wake;
    auto& r = ctx_.random;
    if (r.chance(0.4))
        wake.push_back(step::Once{AnimKind::yawn});
    if (r.chance(0.75))
        wake.push_back(step::Once{AnimKind::stretch});
    if (r.chance(0.55))
        wake.push_back(step::Once{isDog ? AnimKind::shake : AnimKind::arch});
    if (r.chance(0.35)) {
        AnimKind k = isDog || r.chance(0.5) ? AnimKind::groom : AnimKind::groomLeg;
        wake.push_back(step::Pose{k, r.rnd(2.5, 5)});
    }
    insertFront(wake);
}

void Cat::interrupt(Plan with) {
    // On the way out through the flap only a plan that also goes out counts.
    if (leavingSince && !planHolds<step::GoOut>(with))
        return;
    // The gift and the ball are settled before the plan is replaced. A plan that contains its own
    // DropGift keeps the gift for that step.
    if (!planHolds<step::DropGift>(with))
        dropGift();
    // Anything but fetching or heeling ends the game; the ball drops where the dog stands.
    if ((fetchPhase || holdsBall()) && !planHolds<step::Fetch>(with) && !planHolds<step::Heel>(with))
        endFetch(true);
    plan = std::move(with);
    commandText.reset();
    comingToYou = false;
    // The pet must climb out before it can do anything else. An empty plan leaves it sitting in
    // the box.
    if (inBox && !plan.empty() && !step::is<step::OutOfBox>(plan.front()))
        plan.insert(plan.begin(), step::OutOfBox{});
    // The DoneProp that would have released the claim went with the old plan, so it is released
    // here. Clearing propWorked keeps a broken-off use from being credited to a later one.
    if (usingProp)
        ctx_.items.releaseProps(id);
    usingProp.reset();
    propWorked = false;
    // A pet hiding behind a window comes out for whatever it does next, unless the new plan
    // places it itself.
    if (zMode.kind == ZMode::Kind::behind && (plan.empty() || !step::is<step::Z>(plan.front())))
        plan.insert(plan.begin(), step::Z{ZMode::front()});
    lastRetryAt.reset();
    stalledRetries = 0;
    // Off the ground a running step is left to end by itself, and the new plan waits behind it. On
    // the ground it ends now, through leaveStep(), so its alpha and hop are put right.
    if (support.onGround())
        leaveStep();
}

} // namespace px
