/*
 * Owns the desktop toys, at most one per kind, in a map from which they are created, ticked, saved
 * and removed. Throws and clicks end in dropped and the start of a drag in picked, which pass the
 * event on to the pets in the roster; the pets act on the toys through enterBox, leaveBox and
 * hitToy. Until attach has set the roster, toys still move and are saved, but no pet reacts. Many
 * changes only start a short countdown that tick runs down to a single write, so a pending one
 * needs flushPendingSave before the program ends.
 */
#include "app/items/ToyManager.h"

#include "app/core/AppSettings.h"
#include "app/core/EventLog.h"
#include "app/items/DogFetch.h"
#include "app/pet/Cat.h"
#include "app/pet/PetContext.h"
#include "app/senses/PetSounds.h"
#include "app/world/World.h"
#include "kit/core/Clock.h"
#include "kit/core/Environment.h"
#include "kit/core/Random.h"
#include "kit/core/StoredRecord.h"
#include "kit/props/PropSetup.h"
#include "platform/ContextMenus.h"
#include "platform/Defaults.h"
#include "platform/OverlayHost.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace px {

ToyManager::ToyManager(Collaborators c)
    : overlays_(c.overlays), world_(c.world), settings_(c.settings), defaults_(c.defaults), random_(c.random),
      env_(c.environment), sounds_(c.sounds), menus_(c.menus), clock_(c.clock), dogs_(std::move(c.dogs)),
      hides_(std::move(c.hides)), inCall_(std::move(c.inCall)) {
    // Drawn in the body because cupDelay reads env_ and random_, which must be bound first.
    nextCup_ = cupDelay();
}

ToyManager::~ToyManager() = default;

// ---------------------------------------------------------------- small helpers

Toy* ToyManager::toy(ToyKind kind) {
    // Uses find because operator[] would leave an empty slot for a kind that is not out, and tick
    // and save dereference every slot.
    auto it = toys_.find(kind);
    return it == toys_.end() ? nullptr : it->second.get();
}

const Toy* ToyManager::toy(ToyKind kind) const {
    auto it = toys_.find(kind);
    return it == toys_.end() ? nullptr : it->second.get();
}

double ToyManager::scale() const {
    return settings_->pixelScale();
}

double ToyManager::mediaNow() const {
    return clock_ ? clock_->now() : 0;
}

bool ToyManager::hides(Point at) const {
    return settings_->hideInFullscreen && hides_ && hides_(at);
}

void ToyManager::note(std::string_view text) const {
    if (roster_)
        roster_->noteEvent(text);
    else
        EventLog::note(text);
}

bool ToyManager::quietForCall() const {
    return settings_->quietInCalls && inCall_ && inCall_();
}

void ToyManager::popUpMenu(Toy& toy, Point at) {
    if (menus_)
        menus_->popUp(toy.contextMenu(), at);
}

bool ToyManager::onSomeScreen(Point p) const {
    for (const auto& s : world_.allScreens())
        if (s.frame.contains(p))
            return true;
    return false;
}

// Seconds until the next cup: PX_CUP when it holds a number, otherwise a random wait between 45
// minutes and two hours.
double ToyManager::cupDelay() const {
    if (auto v = env_.number("PX_CUP"))
        return *v;
    return random_.rnd(2700, 7200);
}

bool ToyManager::householdHasDog() const {
    // A copy, so the account's dogs can be appended without touching the settings.
    std::vector<CatProfile> household = settings_->cats;
    if (dogs_) {
        auto dogs = dogs_();
        household.insert(household.end(), dogs.begin(), dogs.end());
    }
    return PropSetup::forProfiles(household).ball;
}

std::optional<Rect> ToyManager::usable() const {
    auto screen = world_.mainScreen();
    if (!screen)
        return std::nullopt;
    // The y axis points up. The bottom comes from the full frame and only the top from the visible
    // one: a frame from 0 to 900 whose visible part ends at 875 gives a height of 875.
    Rect f = screen->frame;
    return Rect{f.minX(), f.minY(), f.width, screen->visibleFrame.maxY() - f.minY()};
}

std::optional<Point> ToyManager::storedPosition(ToyKind kind) const {
    auto all = defaults_.value(positionsKey);
    if (!all)
        return std::nullopt;
    if (!all->is_object()) {
        storedRecord::startsAnew(positionsKey, "not a JSON object");
        return std::nullopt;
    }
    auto it = all->find(std::string(toyKind::toString(kind)));
    if (it == all->end())
        return std::nullopt;
    if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number()) {
        storedRecord::startsAnew(positionsKey, "the position of " + it.key() + " is no pair of numbers");
        return std::nullopt;
    }
    // Comes back 4 points above the saved height, so a stored y of 100 becomes 104, and it is this
    // raised point that must lie on a screen. A position no screen holds counts as none: start
    // then leaves the toy out, while syncBall picks a new place.
    Point p{(*it)[0].get<double>(), (*it)[1].get<double>() + 4};
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !onSomeScreen(p))
        return std::nullopt;
    return p;
}

// A toy already in the slot is destroyed once the new one is built, so pointers to the old one end
// here.
Toy& ToyManager::create(ToyKind kind, Point at, Vec vel) {
    auto& slot = toys_[kind];
    slot = std::make_unique<Toy>(*this, kind, at, vel);
    return *slot;
}

void ToyManager::remove(ToyKind kind) {
    // The toy is taken out of the list before it goes, so nothing reaches it half destroyed.
    auto it = toys_.find(kind);
    if (it == toys_.end())
        return;
    std::unique_ptr<Toy> gone = std::move(it->second);
    toys_.erase(it);
}

// ---------------------------------------------------------------- launch, frame, saving

void ToyManager::start() {
    // The cup is missing from this list because save never writes it.
    for (ToyKind kind : {ToyKind::box, ToyKind::yarn, ToyKind::ball}) {
        if (toy(kind))
            continue;
        if (kind == ToyKind::ball && !householdHasDog())
            continue;
        if (auto at = storedPosition(kind))
            create(kind, *at, {0, 0});
    }
}

void ToyManager::screensChanged() {
    bool moved = false;
    // bringOnScreen stands before the || so that it runs for every toy; the other way round, the
    // first moved toy would keep the rest from being checked.
    for (auto& [kind, t] : toys_)
        moved = t->body.bringOnScreen(t->halfWidth(), world_) || moved;
    if (moved)
        save(true);
}

void ToyManager::tick(double dt) {
    // A toy's tick may call on the pets, which may call back here: tick what lies out now.
    std::vector<Toy*> all;
    for (auto& [kind, t] : toys_)
        all.push_back(t.get());
    for (Toy* t : all)
        t->tick(dt);

    // The box keeps only pets that are here, inside and sitting in it.
    if (Toy* box = toy(ToyKind::box)) {
        // Without a roster no id can be found, so every occupant is dropped.
        std::erase_if(box->occupants, [this](PetId id) {
            Cat* c = roster_ ? roster_->find(id) : nullptr;
            return !c || c->isOutside || !c->inBox;
        });
    }

    // Removed ahead of the timer below, so the wait for the next cup already runs on in this same
    // tick.
    if (Toy* cup = toy(ToyKind::cup); cup && cup->tipped && cup->tippedFor > 40)
        remove(ToyKind::cup);

    // The countdown only pauses while a cup is out, a quiet call runs or the setting is off; it
    // goes on from where it stopped.
    if (settings_->surpriseCup && !toy(ToyKind::cup) && !quietForCall()) {
        nextCup_ -= dt;
        if (nextCup_ <= 0) {
            // Refilled before the attempt and whatever its result: when no window top is wide
            // enough, the next try comes after a whole new delay and not on the next frame.
            nextCup_ = cupDelay();
            placeCup();
        }
    }

    if (saveIn_) {
        *saveIn_ -= dt;
        if (*saveIn_ <= 0)
            save(false);
    }
}

// Each call with `soon` sets the countdown back to 1.5 seconds, so a burst of changes ends in one
// write. A direct save clears the countdown, which keeps tick from writing the same state again.
void ToyManager::save(bool soon) {
    if (soon) {
        saveIn_ = 1.5;
        return;
    }
    saveIn_.reset();
    nlohmann::json out = nlohmann::json::object();
    // The record is rebuilt from the toys now out, so a removed toy's old position is forgotten
    // with the next write.
    for (auto& [kind, t] : toys_)
        if (kind != ToyKind::cup)
            out[std::string(toyKind::toString(kind))] = nlohmann::json::array({t->body.pos.x, t->body.pos.y});
    defaults_.set(positionsKey, out);
}

void ToyManager::flushPendingSave() {
    if (saveIn_)
        save(false);
}

// ---------------------------------------------------------------- the ball and the household

void ToyManager::syncBall() {
    bool wanted = householdHasDog();
    Toy* ball = toy(ToyKind::ball);
    if (wanted && !ball) {
        Point at;
        if (auto stored = storedPosition(ToyKind::ball)) {
            at = *stored;
        } else {
            // With nothing usable stored, the ball aims at 62% of the screen's width, x 620 on a
            // screen from 0 to 1000, and starts 120 points above the bottom. Without a main screen
            // nothing is created, and a later call tries again.
            auto screen = world_.mainScreen();
            if (!screen)
                return;
            Rect f = screen->frame;
            at = {world_.freeFloorX(f.minX() + 0.62 * f.width, 20, *screen), f.minY() + 120};
        }
        create(ToyKind::ball, at, {0, 0});
        save(true);
    } else if (!wanted && ball) {
        if (ball->heldBy && roster_)
            if (Cat* holder = roster_->find(*ball->heldBy))
                holder->lostBall();
        // Looked up afresh because lostBall runs the pet's code, which may call back into the
        // manager and change the map.
        ball = toy(ToyKind::ball);
        if (ball)
            ball->heldBy.reset();
        remove(ToyKind::ball);
    }
}

void ToyManager::throwBall(std::optional<Point> from) {
    // Brings out a missing ball if there is a dog, and takes the ball away if there is none, in
    // which case the throw ends here.
    syncBall();
    Toy* ball = toy(ToyKind::ball);
    if (!ball)
        return;
    if (ball->heldBy) {
        // The id is copied and heldBy cleared first, so the ball is already free when the pet
        // hears of it.
        PetId holder = *ball->heldBy;
        ball->heldBy.reset();
        if (roster_)
            if (Cat* c = roster_->find(holder))
                c->lostBall();
    }
    Point p = from.value_or(overlays_.mouseLocation());
    Screen screen = world_.screenFor(p);
    Rect f = screen.frame;
    Rect r{f.minX(), f.minY(), f.width, screen.visibleFrame.maxY() - f.minY()};
    // Keeps the start near the bottom and off the sides: in an area of 1000 by 800 from the
    // origin, x stays within 30 to 970 and y within 60 to 240. The upper limits come last and win
    // in a very low area.
    p.x = std::max(p.x, r.minX() + 30);
    p.y = std::max(p.y, r.minY() + 60);
    p.x = std::min(p.x, r.maxX() - 30);
    p.y = std::min(p.y, r.minY() + 0.3 * r.height);

    // Only the horizontal distance counts; of two dogs equally near, the one earlier in the roster
    // is kept.
    Cat* nearest = nullptr;
    if (roster_)
        for (Cat* c : roster_->pets())
            if (c->isDog && !c->isOutside &&
                (!nearest || std::fabs(c->pos.x - p.x) < std::fabs(nearest->pos.x - p.x)))
                nearest = c;
    double dir;
    if (nearest)
        dir = p.x < nearest->pos.x ? -1 : 1;
    else
        dir = random_.chance(0.5) ? -1 : 1;
    // A throw with less than a fifth of the width ahead is turned round, even if that sends it
    // towards the dog: going left from x 150 in a width of 1000 leaves 150, under 200, so it goes
    // right.
    double room = dir < 0 ? p.x - r.minX() : r.maxX() - p.x;
    if (room < 0.2 * r.width)
        dir = -dir;

    ball->body.pos = p;
    // The ball may have been lying on something, so its support and the remembered frame are
    // cleared together before it flies.
    ball->body.support = Support::air();
    ball->body.supportFrame.reset();
    ball->body.bounced = false;
    double vx = dir * random_.rnd(450, 850);
    double vy = random_.rnd(350, 650);
    ball->body.vel = {vx, vy};
    lastThrow = p;
    if (sounds_)
        sounds_->system("Pop", 0.3f);
    dropped(*ball);
}

// ---------------------------------------------------------------- box, yarn, cup

void ToyManager::toggleBox() {
    if (Toy* box = toy(ToyKind::box)) {
        // The pets must leave first, as the ids of those inside are kept in the box itself.
        kickOut(*box);
        remove(ToyKind::box);
        save(false);
        return;
    }
    auto r = usable();
    auto screen = world_.mainScreen();
    if (!r || !screen)
        return;
    // Lands up to a quarter of the width either side of the middle, 250 to 750 in a width of 1000,
    // before freeFloorX has its say.
    double x = world_.freeFloorX(r->midX() + r->width * random_.rnd(-0.25, 0.25), 60, *screen);
    create(ToyKind::box, {x, r->minY() + 200}, {0, 0});
    if (sounds_)
        sounds_->system("Frog", 1.0f);
    save(false);
}

void ToyManager::throwYarn() {
    auto r = usable();
    if (!r)
        return;
    bool fromRight = random_.chance(0.5);
    double x = fromRight ? r->maxX() - 40 : r->minX() + 40;
    double dir = fromRight ? -1 : 1;
    Point at{x, r->minY() + 0.35 * r->height};
    double vx = dir * random_.rnd(500, 900);
    double vy = random_.rnd(300, 600);
    Toy* yarn = toy(ToyKind::yarn);
    // A yarn already out is moved and not rebuilt, so pointers to it stay good.
    if (yarn) {
        yarn->heldBy.reset();
        yarn->body.pos = at;
        yarn->body.vel = {vx, vy};
        yarn->body.support = Support::air();
        yarn->body.supportFrame.reset();
        yarn->body.bounced = false;
    } else {
        yarn = &create(ToyKind::yarn, at, {vx, vy});
        yarn->body.bounced = false;
    }
    dropped(*yarn);
    // Writes at once and cancels the countdown that dropped has just started.
    save(false);
}

bool ToyManager::placeCup() {
    struct Candidate {
        std::uint32_t window;
        double y;
        XRange stretch;
    };
    std::vector<Candidate> candidates;
    // Each stretch wider than 160 is a candidate of its own, so a window with two of them is twice
    // as likely to get the cup as a window with one.
    for (const auto& [id, top] : world_.platforms)
        for (const XRange& r : top.segments)
            if (r.hi - r.lo > 160)
                candidates.push_back({id, top.y, r});
    if (candidates.empty())
        return false;
    auto i = random_.integer(0, std::int64_t(candidates.size()) - 1);
    const Candidate& c = candidates[std::size_t(i)];
    // Distance from the chosen end, growing with the art: 70 to 150 points at scale 3, about 47 to
    // 100 at scale 2. At scale 3 even 150 stays inside the narrowest stretch allowed.
    double inset = random_.rnd(70, 150) * scale() / 3;
    double x = random_.chance(0.5) ? c.stretch.hi - inset : c.stretch.lo + inset;
    std::uint32_t window = c.window;
    create(ToyKind::cup, {x, c.y + 30}, {0, 0});
    note("cup placed on " + std::to_string(window));
    return true;
}

void ToyManager::removeCup() {
    remove(ToyKind::cup);
}

void ToyManager::removeFromMenu(std::string_view raw) {
    auto kind = toyKind::fromString(raw);
    if (!kind)
        return;
    Toy* t = toy(*kind);
    if (!t)
        return;
    if (*kind == ToyKind::box)
        kickOut(*t);
    if (*kind == ToyKind::ball && t->heldBy && roster_)
        if (Cat* c = roster_->find(*t->heldBy))
            c->lostBall();
    remove(*kind);
    save(false);
}

// ---------------------------------------------------------------- reactions

void ToyManager::dropped(Toy& t) {
    // The position is read when the countdown ends, not now, so the toy has time to move on.
    save(true);
    switch (t.kind) {
    case ToyKind::yarn:
        if (quietForCall() || !roster_)
            return;
        // Each pet decides for itself, and livelier ones join more often: energy 0 gives a 35%
        // chance, 0.5 gives 60% and 1 gives 85%.
        for (Cat* c : roster_->pets())
            if (!c->isOutside && random_.unit() < c->energy * 0.5 + 0.35)
                c->noticeYarn(ToyKind::yarn);
        return;
    case ToyKind::ball:
        if (roster_)
            DogFetch::thrown(t, *roster_, random_, settings_->paused || quietForCall());
        return;
    case ToyKind::box:
    case ToyKind::cup:
        return;
    }
}

void ToyManager::clicked(Toy& t) {
    if (t.kind != ToyKind::yarn && t.kind != ToyKind::ball)
        return;
    // One value serves as both flight and rolling speed, so the toy rolls on in the direction it
    // hopped.
    double v = random_.rnd(-300, 300);
    t.roll = v;
    t.body.support = Support::air();
    t.body.supportFrame.reset();
    t.body.vel = {v, 300};
    t.body.bounced = false;
    dropped(t);
}

void ToyManager::picked(Toy& t) {
    kickOut(t);
    if (t.kind != ToyKind::ball || !roster_)
        return;
    // Every pet busy fetching is told, not just the one holding the ball, since the user now has
    // it.
    for (Cat* c : roster_->pets())
        if (c->fetchPhase)
            c->lostBall();
}

void ToyManager::kickOut(Toy& t) {
    if (t.kind != ToyKind::box)
        return;
    // Works on a copy because a pet's leaveBox may call back into the manager's, which erases from
    // the list being walked.
    std::vector<PetId> inside = t.occupants;
    if (roster_)
        for (PetId id : inside)
            if (Cat* c = roster_->find(id))
                c->leaveBox();
    t.occupants.clear();
}

// ---------------------------------------------------------------- the pets' side

bool ToyManager::enterBox(PetId pet) {
    Toy* box = toy(ToyKind::box);
    if (!box || box->occupants.size() >= 2)
        return false;
    // A pet already listed is not added again, or it would take up both places.
    if (std::find(box->occupants.begin(), box->occupants.end(), pet) == box->occupants.end())
        box->occupants.push_back(pet);
    return true;
}

void ToyManager::leaveBox(PetId pet) {
    if (Toy* box = toy(ToyKind::box))
        std::erase(box->occupants, pet);
}

void ToyManager::hitToy(ToyKind kind, double roll, std::optional<Vec> toss) {
    Toy* t = toy(kind);
    if (!t || t->heldBy || t->dragging)
        return;
    // Without a toss the support stays as it is and only the rolling speed changes.
    t->roll = roll;
    if (toss) {
        t->body.support = Support::air();
        t->body.supportFrame.reset();
        t->body.vel = *toss;
    }
}

} // namespace px
