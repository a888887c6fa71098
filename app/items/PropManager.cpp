/*
 * Keeps the set of props in step with the settings and household, and holds what they share: bowl
 * levels, fountain state, dirt, reservations and positions. sync() creates, replaces or removes
 * props, and tick() then moves them, refills empty bowls, soils the fountain and writes delayed
 * positions. Clicks and menu choices come in from the props, change the stored state and pass on
 * to the pets through the roster. Reservations and delayed saves run on now_, which advances only
 * in tick().
 */
#include "app/items/PropManager.h"

#include "app/core/AppSettings.h"
#include "app/core/EventLog.h"
#include "app/pet/Cat.h"
#include "app/pet/PetContext.h"
#include "app/senses/PetSounds.h"
#include "app/world/World.h"
#include "kit/core/Clamp.h"
#include "kit/core/Environment.h"
#include "kit/core/Random.h"
#include "kit/core/StoredRecord.h"
#include "kit/props/PropSetup.h"
#include "kit/props/PropVariants.h"
#include "platform/ContextMenus.h"
#include "platform/Defaults.h"

#include <cmath>

namespace px {

namespace {

// A missing value quietly gives nothing, while one of the wrong type is reported first. The caller
// supplies the fallback in both cases.
std::optional<double> storedNumber(const Defaults& d, const char* key) {
    auto v = d.value(key);
    if (v && v->is_number())
        return v->get<double>();
    if (v)
        storedRecord::startsAnew(key, "not a number");
    return std::nullopt;
}

// Keeps affection between 0.05 and 1, so a reward of 0.03 on 0.99 gives 1.
double clampAffection(double a) {
    return std::min(1.0, std::max(0.05, a));
}

} // namespace

PropManager::PropManager(Collaborators c)
    : overlays_(c.overlays), world_(c.world), settings_(c.settings), defaults_(c.defaults), random_(c.random),
      env_(c.environment), sounds_(c.sounds), menus_(c.menus), onboarded_(std::move(c.onboarded)),
      dogs_(std::move(c.dogs)), hides_(std::move(c.hides)), syncBall_(std::move(c.syncBall)) {
    // Environment numbers win over stored ones, and PX_BOWL sets both bowls. They are not written
    // back here. With neither, the bowls start full, the fountain running and everything clean.
    auto bowl = env_.number("PX_BOWL");
    bowlLevel_ = bowl ? *bowl : storedNumber(defaults_, bowlLevelKey).value_or(1.0);
    dogBowlLevel_ = bowl ? *bowl : storedNumber(defaults_, dogBowlLevelKey).value_or(1.0);
    auto on = defaults_.value(fountainOnKey);
    fountainOn_ = on && on->is_boolean() ? on->get<bool>() : true;
    if (on && !on->is_boolean())
        storedRecord::startsAnew(fountainOnKey, "not a boolean");
    auto litter = env_.number("PX_LITTER_DIRT");
    litterDirt_ = litter ? *litter : storedNumber(defaults_, litterDirtKey).value_or(0.0);
    auto fountain = env_.number("PX_FOUNTAIN_DIRT");
    fountainDirt_ = fountain ? *fountain : storedNumber(defaults_, fountainDirtKey).value_or(0.0);
}

PropManager::~PropManager() = default;

// Both pointers are borrowed, not owned, and may be null: pets are then neither rewarded nor told
// of food, or their affection is not saved.
void PropManager::attach(PetRoster* roster, PetStores* stores) {
    roster_ = roster;
    stores_ = stores;
}

double PropManager::scale() const {
    return settings_->pixelScale();
}

bool PropManager::autoBowl() const {
    return settings_->autoBowl;
}

// ---------------------------------------------------------------- kinds

bool PropManager::enabled(PropKind kind) const {
    // The household is the cats from the settings plus the dogs, if a callback supplies them.
    // Bowls and litter box need both a household that calls for them and their own switch; the
    // fountain needs just its switch.
    std::vector<CatProfile> household = settings_->cats;
    if (dogs_) {
        auto dogs = dogs_();
        household.insert(household.end(), dogs.begin(), dogs.end());
    }
    auto setup = PropSetup::forProfiles(household);
    switch (kind) {
    case PropKind::bowl:
        return setup.catBowl && settings_->catBowl;
    case PropKind::dogBowl:
        return setup.dogBowl && settings_->dogBowl;
    case PropKind::fountain:
        return settings_->fountain;
    case PropKind::litter:
        return setup.litter && settings_->litterBox;
    }
    return false;
}

std::string PropManager::file(PropKind kind) const {
    switch (kind) {
    case PropKind::bowl:
        return PropVariants::file(PropVariantKind::catBowl, settings_->catBowlStyle);
    case PropKind::dogBowl:
        return PropVariants::file(PropVariantKind::dogBowl, settings_->dogBowlStyle);
    case PropKind::fountain:
        return PropVariants::file(PropVariantKind::fountain, settings_->fountainStyle);
    case PropKind::litter:
        return "litter";
    }
    return "litter";
}

Point PropManager::defaultPosition(PropKind kind) const {
    auto screen = world_.mainScreen();
    if (!screen) {
        // No display at all: somewhere harmless; the prop appears once a screen does.
        return {0, 2};
    }
    Rect f = screen->frame;
    double top = screen->visibleFrame.maxY();
    double w = f.width, right = f.maxX(), s = scale();
    // On a screen starting at 0 and 1000 wide, at scale 3, the cat bowl aims for 830, the dog bowl
    // 60 further left for 770, the fountain for 900 and the litter box for 100. freeFloorX() then
    // has the last word on x, and the prop starts 2 points above the floor.
    double x = 0;
    switch (kind) {
    case PropKind::bowl:
        x = right - 0.17 * w;
        break;
    case PropKind::dogBowl:
        x = right - 0.17 * w - 60 * s / 3;
        break;
    case PropKind::fountain:
        x = right - 0.1 * w;
        break;
    case PropKind::litter:
        x = f.minX() + 0.1 * w;
        break;
    }
    x = world_.freeFloorX(x, 45 * s / 3, *screen);
    return {x, world_.floorY(x, top) + 2};
}

// ---------------------------------------------------------------- queries

Prop* PropManager::prop(PropKind kind) {
    // The pointer holds until sync() or rebuild() replaces or removes the prop, so it should be
    // looked up again rather than kept.
    auto it = props_.find(kind);
    return it == props_.end() ? nullptr : it->second.get();
}

const Prop* PropManager::prop(PropKind kind) const {
    auto it = props_.find(kind);
    return it == props_.end() ? nullptr : it->second.get();
}

bool PropManager::hasFood(PropKind kind) const {
    // The same limit at which tick() regards a bowl as empty; the two have to agree, or the feeder
    // would wait on a bowl the pets consider empty.
    return level(kind) > 0.001;
}

bool PropManager::claim(PropKind kind, PetId pet) {
    Prop* p = prop(kind);
    if (!p)
        return false;
    // Another pet's reservation blocks only until claimSeconds have passed since it was last
    // renewed. The holder renews it by claiming again, so a pet that never releases the prop
    // cannot keep it for good.
    if (p->usedBy && *p->usedBy != pet && now_ - p->useTime < claimSeconds)
        return false;
    p->usedBy = pet;
    p->useTime = now_;
    return true;
}

bool PropManager::isBusy(PropKind kind, PetId pet) const {
    const Prop* p = prop(kind);
    // The same test as in claim(), but without taking the prop. A kind that is not on the desktop
    // is not busy.
    return p && p->usedBy && *p->usedBy != pet && now_ - p->useTime < claimSeconds;
}

void PropManager::release(PetId pet) {
    for (auto& [k, p] : props_)
        if (p->usedBy == pet)
            p->usedBy.reset();
}

void PropManager::setLevel(PropKind kind, double level) {
    // Every kind other than the dog bowl is treated as the cat bowl here, so callers should pass
    // one of the two bowls.
    if (kind == PropKind::dogBowl) {
        dogBowlLevel_ = level;
        defaults_.set(dogBowlLevelKey, level);
    } else {
        bowlLevel_ = level;
        defaults_.set(bowlLevelKey, level);
    }
}

void PropManager::setFountainDirt(double dirt) {
    // tick() calls this every frame, so the value is stored only when the whole percent changes:
    // 0.123 to 0.124 stays in memory, 0.129 to 0.131 is written.
    bool write = truncatedInt(dirt * 100) != truncatedInt(fountainDirt_ * 100);
    fountainDirt_ = dirt;
    if (write)
        defaults_.set(fountainDirtKey, dirt);
}

void PropManager::setFountainOn(bool on) {
    fountainOn_ = on;
    defaults_.set(fountainOnKey, on);
}

void PropManager::setLitterDirt(double dirt) {
    litterDirt_ = dirt;
    defaults_.set(litterDirtKey, dirt);
}

void PropManager::moveProp(PropKind kind, double x) {
    if (Prop* p = prop(kind)) {
        p->body.pos.x = x;
        p->place();
    }
}

// ---------------------------------------------------------------- pets

void PropManager::rewardPets(double amount, const std::function<bool(Cat&)>& which) {
    if (!roster_)
        return;
    for (Cat* c : roster_->pets()) {
        if (!which(*c))
            continue;
        // Affection is clamped and saved pet by pet, so a reward is not lost if the program ends
        // soon after.
        c->affection = clampAffection(c->affection + amount);
        if (stores_)
            stores_->saveAffection(*c);
    }
}

void PropManager::refill(PropKind kind, std::string_view sound, float volume) {
    // The sound also tells who filled the bowl: "Pop" comes from a click or menu and earns
    // affection from hungry pets of the matching kind, while the feeder's "Morse" earns none.
    // Hunger is checked before the pets are told of the food.
    if (sound == "Pop")
        rewardPets(0.015, [&](Cat& c) { return c.hunger > 0.5 && c.isDog == (kind == PropKind::dogBowl); });
    setLevel(kind, 1);
    emptyFor_[kind] = 0;
    if (sounds_)
        sounds_->system(sound, volume);
    if (!roster_)
        return;
    // All snubs are cleared before the first pet is told, so no pet hears of the food with an old
    // one still set.
    for (Cat* c : roster_->pets())
        c->bowlSnubUntil = 0;
    for (Cat* c : roster_->pets())
        c->noticeFood();
}

void PropManager::clicked(Prop& p) {
    switch (p.kind) {
    case PropKind::bowl:
    case PropKind::dogBowl:
        refill(p.kind, "Pop", 1.0f);
        break;
    case PropKind::fountain:
        // Checked before the toggle, while the waiting pets are still in their waiting step:
        // switching on calls noticeFood(), which may change what they do. A click also cleans the
        // fountain, in whichever direction it switches.
        if (!fountainOn_)
            rewardPets(0.03, [](Cat& c) { return c.current && step::is<step::WaitFountain>(*c.current); });
        setFountainDirt(0);
        toggleFountain();
        break;
    case PropKind::litter:
        cleanLitter();
        break;
    }
}

// ---------------------------------------------------------------- actions

void PropManager::refillBowl() {
    // Bowls that are not on the desktop keep their level.
    for (auto kind : {PropKind::bowl, PropKind::dogBowl})
        if (prop(kind))
            refill(kind, "Pop", 1.0f);
}

void PropManager::refillFromMenu(std::string_view raw) {
    if (auto kind = propKind::fromString(raw))
        refill(*kind, "Pop", 1.0f);
}

void PropManager::toggleAutoBowl() {
    settings_.set(&SettingsValues::autoBowl, !settings_->autoBowl);
}

void PropManager::cleanFountain() {
    rewardPets(0.03, [](Cat& c) { return c.current && step::is<step::WaitFountain>(*c.current); });
    // Remembered for the choice of sound, since the next call clears it. Unlike a click, this
    // leaves the fountain running whatever its state was.
    double before = fountainDirt_;
    setFountainDirt(0);
    setFountainOn(true);
    if (sounds_)
        sounds_->system(before >= 0.3 ? "Bottle" : "Tink", 1.0f);
    if (roster_)
        for (Cat* c : roster_->pets())
            c->noticeFood();
}

void PropManager::toggleFountain() {
    setFountainOn(!fountainOn_);
    if (sounds_)
        sounds_->system(fountainOn_ ? "Bottle" : "Tink", 1.0f);
    if (fountainOn_ && roster_)
        for (Cat* c : roster_->pets())
            c->noticeFood();
}

void PropManager::cleanLitter() {
    double before = litterDirt_;
    // Cats are rewarded only when the box was noticeably dirty and they urgently need it, with a
    // bladder of 0.8 or more. Cleaning a box at 0.1 brings the "Purr" but no affection.
    if (before >= 0.25 && settings_->litterBox)
        rewardPets(0.01, [](Cat& c) { return !c.isDog && c.bladder >= 0.8; });
    setLitterDirt(0);
    if (sounds_)
        sounds_->system(before > 0.01 ? "Purr" : "Frog", 1.0f);
    if (roster_)
        for (Cat* c : roster_->pets())
            c->litterSnubUntil = 0;
}

void PropManager::removeFromMenu(std::string_view raw) {
    auto kind = propKind::fromString(raw);
    if (!kind)
        return;
    // Only the setting changes here; the prop itself goes when sync() next finds its kind
    // disabled.
    switch (*kind) {
    case PropKind::bowl:
        settings_.set(&SettingsValues::catBowl, false);
        break;
    case PropKind::dogBowl:
        settings_.set(&SettingsValues::dogBowl, false);
        break;
    case PropKind::fountain:
        settings_.set(&SettingsValues::fountain, false);
        break;
    case PropKind::litter:
        settings_.set(&SettingsValues::litterBox, false);
        break;
    }
}

void PropManager::resetPositions() {
    defaults_.remove(positionsKey);
    for (auto& [kind, p] : props_) {
        // A fresh body also drops any speed, support or drag state it carried. The windows catch
        // up at the next place() in tick().
        p->body = Body{};
        p->body.pos = defaultPosition(kind);
    }
}

void PropManager::popUpMenu(Prop& p, Point at) {
    if (menus_)
        menus_->popUp(p.contextMenu(), at);
}

// ---------------------------------------------------------------- positions

void PropManager::savePositions(bool soon) {
    if (soon) {
        // Each further request pushes the time back again, so several drops in a row lead to one
        // write, 1.5 seconds after the last. tick() carries it out.
        saveAt_ = now_ + 1.5;
        return;
    }
    saveAt_.reset();
    // The whole record is replaced by the props now on the desktop, so a kind that is absent loses
    // its stored place.
    nlohmann::json out = nlohmann::json::object();
    for (auto& [kind, p] : props_)
        out[std::string(propKind::toString(kind))] = nlohmann::json::array({p->body.pos.x, p->body.pos.y});
    defaults_.set(positionsKey, out);
}

void PropManager::flushPendingSave() {
    // Writes only if a delayed save is waiting; meant for the moment of quitting, when no further
    // tick() would do it.
    if (saveAt_)
        savePositions(false);
}

std::optional<Point> PropManager::storedPosition(PropKind kind) const {
    auto all = defaults_.value(positionsKey);
    if (!all)
        return std::nullopt;
    if (!all->is_object()) {
        storedRecord::startsAnew(positionsKey, "not a JSON object");
        return std::nullopt;
    }
    // One malformed entry rejects the whole record, so this runs before the wanted kind is looked
    // up.
    for (const auto& [k, v] : all->items())
        if (!v.is_array() || !std::all_of(v.begin(), v.end(), [](const auto& n) { return n.is_number(); })) {
            storedRecord::startsAnew(positionsKey, "the position of " + k + " is no list of numbers");
            return std::nullopt;
        }
    auto it = all->find(std::string(propKind::toString(kind)));
    if (it == all->end() || it->size() != 2)
        return std::nullopt;
    // Raised by 2 points so that the prop starts just above its surface and settles onto it.
    Point p{(*it)[0].get<double>(), (*it)[1].get<double>() + 2};
    if (!std::isfinite(p.x) || !std::isfinite(p.y))
        return std::nullopt;
    for (const auto& s : world_.allScreens()) {
        // Two points of tolerance on each side keep a prop resting right at a screen's edge. A
        // place on a screen that is no longer connected fails the test, and the caller falls back
        // to the default position.
        Rect grown{s.frame.x - 2, s.frame.y - 2, s.frame.width + 4, s.frame.height + 4};
        if (grown.contains(p))
            return p;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- synchronisation

void PropManager::migrateBowls() {
    if (defaults_.boolean(migratedKey))
        return;
    if (onboarded_ && !onboarded_()) {
        defaults_.set(migratedKey, true);
        return;
    }
    if (!settings_->cats.empty()) {
        defaults_.set(migratedKey, true);
        return;
    }
    // Returns without setting the mark, so the question is asked again at each sync() until there
    // is a dog, a cat or a reason to skip.
    if (!dogs_ || dogs_().empty())
        return;
    defaults_.set(migratedKey, true);
    auto positions = defaults_.value(positionsKey);
    bool hadBowl = positions && positions->is_object() && positions->contains("bowl");
    // Nothing was ever stored for the old bowl, so there is nothing to hand over.
    if (!defaults_.contains(bowlLevelKey) && !hadBowl)
        return;
    // In a household with dogs only, the old bowl's level and place pass to the dog bowl, and the
    // cat bowl starts full again. Dropping the old prop lets sync(), which runs this first, create
    // whatever is needed afresh.
    dogBowlLevel_ = bowlLevel_;
    defaults_.set(dogBowlLevelKey, dogBowlLevel_);
    bowlLevel_ = 1.0;
    defaults_.set(bowlLevelKey, 1.0);
    if (hadBowl) {
        (*positions)["dogBowl"] = (*positions)["bowl"];
        positions->erase("bowl");
        defaults_.set(positionsKey, *positions);
    }
    props_.erase(PropKind::bowl);
    EventLog::note("bowls: the old bowl is now the dog bowl");
}

void PropManager::create(PropKind kind, Point at) {
    auto p = std::make_unique<Prop>(*this, kind, at, file(kind));
    // A new prop brings its window to the front by itself, so while the props are hidden it has to
    // be taken away again.
    if (hidden_)
        p->window().orderOut();
    props_[kind] = std::move(p);
}

void PropManager::sync() {
    migrateBowls();
    for (auto kind : propKind::allCases) {
        Prop* p = prop(kind);
        bool on = enabled(kind);
        if (p && on) {
            if (p->file != file(kind)) {
                // Copied before the erase, which destroys the prop p points to. The file is fixed
                // for a prop's lifetime, so a new style means a new prop at the same place.
                Point at = p->body.pos;
                props_.erase(kind);
                create(kind, at);
            }
        } else if (p) {
            props_.erase(kind);
        } else if (on) {
            create(kind, storedPosition(kind).value_or(defaultPosition(kind)));
        }
    }
    if (syncBall_)
        syncBall_();
}

void PropManager::rebuild() {
    // Positions are gathered first because clear() destroys the bodies that hold them. The closing
    // sync() removes kinds that have been disabled meanwhile and adds new ones.
    std::vector<std::pair<PropKind, Point>> places;
    for (auto& [kind, p] : props_)
        places.emplace_back(kind, p->body.pos);
    props_.clear();
    for (auto& [kind, at] : places)
        create(kind, at);
    sync();
}

void PropManager::applyScale() {
    for (auto& [kind, p] : props_)
        p->applyScale();
}

void PropManager::setHidden(bool hidden) {
    // Remembered for props created later, which create() then keeps off the screen too.
    hidden_ = hidden;
    for (auto& [kind, p] : props_) {
        if (hidden)
            p->window().orderOut();
        else
            p->window().orderFront();
    }
}

// ---------------------------------------------------------------- frame

double PropManager::feederDelay() {
    if (auto v = env_.number("PX_AUTO_BOWL"))
        return *v;
    // Between 15 and 40 minutes, unless the environment fixes the delay.
    return random_.rnd(900, 2400);
}

void PropManager::screensChanged() {
    double k = scale() / 3;
    bool moved = false;
    for (auto& [kind, p] : props_) {
        // Half the prop's width on screen: 15 points for a 30 pixel frame at scale 3. Only props
        // that really had to move lead to a save.
        double half = k * (p->frames.empty() ? 30 : p->frames.front()->width()) * 0.5;
        if (p->body.bringOnScreen(half, world_)) {
            p->place();
            moved = true;
        }
    }
    if (moved)
        savePositions(true);
}

void PropManager::tick(double dt) {
    now_ += dt;
    double k = scale() / 3;
    for (auto& [kind, p] : props_) {
        // This hides the picture in the view and leaves the window in place, separately from
        // setHidden(), which takes the windows away.
        bool hide = settings_->hideInFullscreen && hides_ && hides_(p->body.pos);
        p->view().setHidden(hide);
        p->animTime += dt;
        double half = k * (p->frames.empty() ? 30 : p->frames.front()->width()) * 0.5;
        // The body moves first, then the window follows, and the frame is chosen last from the
        // current state.
        p->body.step(dt, half, world_);
        p->place();
        p->view().show(p->currentFrame(), kind == PropKind::litter ? litterDirt_ : 0);
    }
    for (auto kind : {PropKind::bowl, PropKind::dogBowl}) {
        if (settings_->autoBowl && prop(kind) && level(kind) <= 0.001) {
            emptyFor_[kind] += dt;
            // The delay is drawn once when a bowl is first found empty, not every frame. With a
            // delay of 1200, the bowl must stay empty for 1200 seconds; filling it earlier resets
            // the count but keeps the drawn delay for next time.
            if (!autoRefillAfter_.contains(kind))
                autoRefillAfter_[kind] = feederDelay();
            if (emptyFor_[kind] >= autoRefillAfter_[kind]) {
                emptyFor_[kind] = 0;
                autoRefillAfter_[kind] = feederDelay();
                EventLog::note("auto feeder refills the " + std::string(propKind::toString(kind)));
                refill(kind, "Morse", 0.4f);
            }
        } else {
            emptyFor_[kind] = 0;
        }
    }
    if (prop(PropKind::fountain) && fountainOn_)
        setFountainDirt(std::min(1.0, fountainDirt_ + dt / 108000));
    if (saveAt_ && now_ >= *saveAt_)
        savePositions(false);
}

} // namespace px
