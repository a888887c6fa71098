#include "app/roster/CatManager.h"

#include "app/core/AppSettings.h"
#include "app/core/DebugLog.h"
#include "app/core/EventLog.h"
#include "app/senses/Power.h"
#include "app/world/SunSpot.h"
#include "app/world/World.h"
#include "kit/core/Clamp.h"
#include "kit/core/Clock.h"
#include "kit/core/Numbers.h"
#include "kit/props/FlapArt.h"
#include "kit/props/PropArt.h"
#include "kit/sprites/Dogs.h"
#include "kit/sprites/SpriteFactory.h"
#include "platform/OverlayHost.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>

namespace px {

void CatManager::noteEvent(std::string_view text) {
    if (!debugLog_) {
        EventLog::note(text);
        return;
    }
    std::string line = "EVENT ";
    line += text;
    debugLog_->line(line);
}

CatManager::CatManager(Collaborators c)
    : world_(c.world), settings_(c.settings), queue_(c.queue), clock_(c.clock), overlays_(c.overlays),
      pointer_(c.pointer), power_(c.power), hooks_(c.hooks ? c.hooks : &ownHooks_), dogs_(std::move(c.dogs)),
      spritesFor_(std::move(c.spritesFor)), debugLog_(c.debugLog),
      items_(c.items ? c.items : &ownItems_), context_{c.world,
                                                       c.settings,
                                                       c.random,
                                                       c.overlays,
                                                       *this,
                                                       c.monitors ? *c.monitors : ownMonitors_,
                                                       c.stores ? *c.stores : ownStores_,
                                                       *this,
                                                       c.text,
                                                       c.menus,
                                                       c.environment,
                                                       {},
                                                       c.sounds,
                                                       c.wall,
                                                       nullptr,
                                                       &c.clock},
      random_(c.random), sounds_(c.sounds), sun_(c.sun), places_(c.places ? c.places : &ownPlaces_),
      locked_(std::move(c.locked)), awayMode_(std::move(c.awayMode)), awayCheck_(std::move(c.awayCheck)),
      refreshStatusIcon_(std::move(c.refreshStatusIcon)), allIn_(std::move(c.allIn)),
      testAt_(std::move(c.testAt)), scenarios_(std::move(c.scenarios)),
      flap_(CatFlap::Collaborators{c.overlays, c.world, c.settings,
                                   c.flapArt ? *c.flapArt : FlapArt::shared(),
                                   [this] {
                                       return std::any_of(cats_.begin(), cats_.end(), [](const CatPtr& p) {
                                           return p->flapWaitSince.has_value();
                                       });
                                   },
                                   [this] {
                                       // Only the first waiting pet counts, and only a dog inside.
                                       for (auto& p : cats_)
                                           if (p->flapWaitSince) {
                                               p->letOut();
                                               return;
                                           }
                                   },
                                   [this](Point at) { return context_.monitors.hides(at); }}),
      lastNeedsSave_(c.clock.now()) {
    if (!spritesFor_)
        spritesFor_ = [](const CatProfile& p) { return SpriteFactory::build(p, true); };
}

CatManager::~CatManager() {
    if (timer_)
        queue_.cancel(*timer_);
    if (screensTimer_)
        queue_.cancel(*screensTimer_);
}

std::vector<Cat*> CatManager::pets() {
    std::vector<Cat*> out;
    out.reserve(cats_.size());
    for (auto& c : cats_)
        out.push_back(c.get());
    return out;
}

Cat* CatManager::find(PetId id) {
    for (auto& c : cats_)
        if (c->id == id)
            return c.get();
    return nullptr;
}

// ---------------------------------------------------------------- roster

void CatManager::sync() {
    std::vector<CatProfile> wanted;
    std::set<std::string> ids;
    auto want = [&](const CatProfile& p) {
        if (!p.enabled)
            return;
        // Two profiles with one id would make a pet flip between them: the first one wins.
        if (!ids.insert(p.id).second) {
            if (clashNoted_.insert(p.id).second) {
                auto kept = std::find_if(wanted.begin(), wanted.end(),
                                         [&](const CatProfile& w) { return w.id == p.id; });
                EventLog::note("roster: two pets with the id " + p.id + "; " +
                               (kept != wanted.end() ? kept->name : p.id) + " keeps it, " + p.name +
                               " is left out");
            }
            return;
        }
        wanted.push_back(p);
    };
    for (const auto& p : settings_->cats)
        want(p);
    if (dogs_)
        for (const auto& p : dogs_())
            want(p);

    std::erase_if(cats_, [&](const CatPtr& c) {
        if (ids.count(c->profile.id))
            return false;
        c->remove();
        return true;
    });

    double scale = settings_->pixelScale();
    bool scaleChanged = scale != appliedScale_;
    if (scale != appliedScale_) {
        appliedScale_ = scale;
        for (auto& c : cats_) {
            c->window().setScale(scale);
            c->view().setPixelScale(scale);
            c->view().setScreenScale(settings_->screenScale);
        }
        if (flap_.window() && flap_.window()->isVisible())
            flap_.show();
    }

    for (const auto& p : wanted) {
        auto it =
            std::find_if(cats_.begin(), cats_.end(), [&](const CatPtr& c) { return c->profile.id == p.id; });
        if (it != cats_.end()) {
            Cat& c = **it;
            bool newLook = c.profile.appearance != p.appearance;
            c.profile = p;
            if (newLook) {
                c.sprites = spritesFor_(p);
                c.frameIndex = 0;
                c.frameTime = 0;
            }
            continue;
        }
        auto pet = std::make_shared<Cat>(context_, PetId{nextId_++}, p, spritesFor_(p));
        pet->view().cat = pet;
        cats_.push_back(pet);
        pet->spawn();
        if (!synced_) {
            // At the start the household drops in, apart from the pets that belong elsewhere.
            if (!placedHere(*pet))
                pet->leave(false);
            continue;
        }
        // Later a new pet comes in through the flap, when it belongs here and the household is in.
        pet->leave(false);
        if (away_ || !placedHere(*pet))
            continue;
        world_.refresh();
        flap_.show();
        if (comingIn_.empty())
            nextIn_ = 0.6;
        comingIn_.push_back(pet->id);
    }
    synced_ = true;
    hooks_->itemsSync(scaleChanged);
}

void CatManager::reloadSprites() {
    // The breeds' strips are read once and shared; changed files show only once they are read again.
    Dogs::forgetSprites();
    for (auto& c : cats_) {
        c->sprites = spritesFor_(c->profile);
        c->frameIndex = 0;
        c->frameTime = 0;
    }
    hooks_->itemsReload();
}

void CatManager::screensChanged() {
    world_.refresh();
    for (auto& c : cats_)
        if (c->support.kind == Support::Kind::platform) {
            c->startFalling();
            // Unlike a drop through a window, any window may catch it here, also the top it stood
            // on: a window the change left where it was takes the pet back at once.
            c->noCatch.reset();
            c->takeoff.reset();
        }
    // The things on the floor and the flap, too, stand where they can be seen and reached.
    hooks_->itemsScreensChanged();
    flap_.moveToPlace();
}

void CatManager::saveNeeds() {
    lastNeedsSave_ = clock_.now();
    context_.stores.saveNeeds(pets());
}

// ---------------------------------------------------------------- frame loop

void CatManager::start() {
    sync();
    reschedule();
    // A change of the displays comes as a burst of events: the pets fall once, on the next turn,
    // when the new layout can be read.
    connections_.push_back(world_.displaysChanged().connect([this] {
        if (screensTimer_)
            return;
        screensTimer_ = queue_.after(0, [this] {
            screensTimer_.reset();
            screensChanged();
        });
    }));
}

void CatManager::reschedule() {
    double interval = 1 / rate_;
    if (timer_)
        queue_.reschedule(*timer_, interval);
    else
        timer_ = queue_.every(interval, [this] { tick(); });
}

bool CatManager::somethingRidesWindow() const {
    for (auto& c : cats_) {
        if (c->isOutside)
            continue;
        switch (c->support.kind) {
        case Support::Kind::platform:
            if (c->support.windowID != World::dockWindowID)
                return true;
            break;
        case Support::Kind::wall:
        case Support::Kind::slide:
        case Support::Kind::hang:
            return true;
        case Support::Kind::floor:
        case Support::Kind::air:
        case Support::Kind::held:
            if (!c->zMode.isFront())
                return true;
            break;
        }
    }
    return hooks_->itemsRideWindow();
}

bool CatManager::petsMove() {
    // A pet between two steps (its last one ended, the next starts in its own tick of this frame)
    // has no current step for that one frame. It does not move then: on a window top or the floor
    // it counts as it did in the frame before, so the gap between two poses does not keep the
    // desktop at the active rate.
    // (A household is a few pets: a list kept from frame to frame, no allocation per frame.)
    stillNow_.clear();
    bool moves = false;
    for (const auto& c : cats_) {
        if (c->isOutside)
            continue;
        bool between = !c->current && (c->support.kind == Support::Kind::platform ||
                                       c->support.kind == Support::Kind::floor);
        if (between ? std::find(stillBefore_.begin(), stillBefore_.end(), c->id) != stillBefore_.end()
                    : c->isStill())
            stillNow_.push_back(c->id);
        else
            moves = true;
    }
    stillBefore_.swap(stillNow_);
    return moves;
}

double CatManager::chooseRate(double now, double dt) {
    bool saving = power_ && power_->onBattery() && settings_->saveBattery;
    bool low = power_ && power_->lowPower();
    double active = low ? 20 : saving ? 24 : 30;
    double idle = (low || saving) ? 6 : 10;
    const bool petMoves = petsMove();

    bool allOutside = std::all_of(cats_.begin(), cats_.end(), [](const CatPtr& c) { return c->isOutside; });
    if (away_ && allOutside)
        return 5;

    if ((now - world_.lastMove < 0.8 || (context_.pointer.buttons & 1)) && somethingRidesWindow()) {
        stillFor_ = 0;
        auto main = world_.mainScreen();
        double hz = main ? main->maxRefreshRate : 60;
        return std::isfinite(hz) ? clampInto(hz, 60, 120) : 60;
    }

    bool busy =
        hooks_->itemsActive() || !clouds_.empty() || !claws_.empty() || !comingIn_.empty() || petMoves;
    if (busy) {
        stillFor_ = 0;
        return active;
    }
    stillFor_ += dt;
    return stillFor_ > 1.5 ? idle : active;
}

void CatManager::tick() {
    double now = clock_.now();
    // The first frame moves nothing: however long the rest of the start took, the household is
    // first shown where it appeared. A clock that went back or a stall (sleep, a blocked main
    // thread) never makes a big step.
    double dt = last_ ? now - *last_ : 0;
    dt = std::isfinite(dt) ? clampInto(dt, 0, 0.22) : 0;
    last_ = now;

    context_.pointer = pointer_ ? pointer_->state() : PointerState{overlays_.mouseLocation(), 0};

    double r = chooseRate(now, dt);
    if (r != rate_) {
        rate_ = r;
        reschedule();
        rateChanged.emit(r);
    }

    if (world_.inExpose || world_.frozenUntil > clock_.now()) {
        if (now - world_.lastRefresh >= 0.1) {
            world_.lastRefresh = now;
            world_.refresh();
        }
        overlays_.flush();
        return;
    }

    if (awayCheck_)
        awayCheck_();
    flap_.tick(dt);
    if (testAt_)
        testAt_(now);
    if (away_)
        awayBranch(now, dt);
    else
        normalBranch(now, dt);
    // The next frame's pointer is asked for now and sent with this frame's changes.
    if (pointer_)
        pointer_->askAhead();
    overlays_.flush();
}

void CatManager::awayBranch(double now, double dt) {
    std::vector<Cat*> inside;
    for (auto& c : cats_)
        if (!c->isOutside)
            inside.push_back(c.get());
    if (inside.empty()) {
        if (now > lastLog_ + 2) {
            lastLog_ = now;
            DebugLog* log = debugLog_ ? debugLog_ : EventLog::debugHandle();
            if (log)
                log->line("t=" + std::to_string(truncatedInt(now)) + " AWAY");
        }
        return;
    }
    if (now - world_.lastRefresh >= 0.2) {
        world_.lastRefresh = now;
        world_.refresh();
    }
    for (Cat* c : inside)
        c->tick(dt, now);
    // A pet that was never sent on its way goes at once; one that does not get to the flap in a
    // minute goes where it stands.
    for (Cat* c : inside) {
        if (c->isOutside)
            continue;
        if (!c->leavingSince)
            c->leave(false);
        else if (c->clock - *c->leavingSince > 60)
            c->leave(true);
    }
    // While the pets are on their way out the log stays quiet: no state line, and no away line
    // until the last one is gone.
    if (!flap_.permanent &&
        std::all_of(cats_.begin(), cats_.end(), [](const CatPtr& c) { return c->isOutside; }))
        flap_.hideIn = 1.2;
}

void CatManager::normalBranch(double now, double dt) {
    arrivals(dt);
    followHeadingOut(dt);

    bool busy = false;
    for (auto& c : cats_) {
        bool frontOnFloor = c->support.kind == Support::Kind::floor && c->zMode.isFront();
        if (c->support.kind != Support::Kind::floor || !c->zMode.isFront()) {
            busy = true;
            break;
        }
        if (frontOnFloor && std::any_of(c->plan.begin(), c->plan.end(), [](const Step& s) {
                return step::is<step::Climb>(s) || step::is<step::Jump>(s);
            })) {
            busy = true;
            break;
        }
    }
    double interval = busy ? 0.1 : rate_ < 15 ? 1.0 : 0.5;
    if (rate_ > 40)
        interval = 0;
    if (now - world_.lastRefresh >= interval) {
        world_.lastRefresh = now;
        world_.refresh();
    }

    hooks_->itemsTick(dt, settings_->paused);
    if (context_.intro)
        context_.intro->tick(dt);
    if (sun_)
        sun_->tick(dt);
    windowVisit(now);

    // A pet may leave the roster while another ticks (never yet); hold them for the frame.
    auto frame = cats_;
    for (auto& c : frame)
        if (!c->isOutside)
            c->tick(dt, now);

    bringBackBriefOut();
    hooks_->afterPets(dt);
    effectsTick(dt);

    if (now - lastNeedsSave_ > 30)
        saveNeeds();

    if (scenarios_)
        scenarios_(now);
    debugDump(now);
}

// ---------------------------------------------------------------- places

std::optional<double> CatManager::sunSpotFor(PetId id) {
    const Cat* pet = find(id);
    if (!sun_ || !pet)
        return std::nullopt;
    std::vector<Point> others;
    for (const auto& c : cats_)
        // A pet outside lies in no patch on this desktop, wherever it was last.
        if (c.get() != pet && !c->isOutside)
            others.push_back(c->pos);
    return sun_->spot(pet->pos, pet->support, others);
}

// ---------------------------------------------------------------- fight clouds and claw marks

void CatManager::showFightCloud(Point center, double seconds) {
    // The cloud's frames are prop art: drawn ones, or the user's own "cloud" strip.
    std::vector<PixelImagePtr> frames;
    for (const auto& f : PropArt::frames("cloud"))
        if (f)
            frames.push_back(f->image(true));
    clouds_.push_back(std::make_unique<FightCloud>(overlays_, random_, sounds_, settings_->pixelScale(),
                                                   center, seconds, std::move(frames)));
}

void CatManager::startClaws(PetId pet, double x, double top) {
    for (auto& m : claws_)
        if (m->pet() == pet)
            m->release();
    claws_.push_back(std::make_unique<ClawMarks>(overlays_, pet, x, top, settings_->pixelScale()));
}

void CatManager::clawsFollow(PetId pet, double bottom) {
    for (auto& m : claws_)
        if (m->pet() == pet && m->growing())
            m->update(bottom);
}

void CatManager::clawsLeft(PetId pet) {
    for (auto& m : claws_)
        if (m->pet() == pet)
            m->release();
}

void CatManager::clawsRemoved(PetId pet) {
    std::erase_if(claws_, [&](const auto& m) { return m->pet() == pet; });
}

void CatManager::effectsTick(double dt) {
    for (auto& m : claws_)
        m->setHidden(context_.monitors.hides(m->foot()));
    std::erase_if(claws_, [&](const auto& m) { return !m->fade(dt); });
    std::erase_if(clouds_, [&](const auto& c) { return !c->tick(dt); });
}

void CatManager::wentOut(const std::string& profileId) {
    places_->wentOut(profileId);
}

std::optional<PetItems::Flap> CatManager::flap() const {
    const FlapArt& art = flap_.art();
    return Flap{flap_.x, flap_.floorY, flap_.targetAlpha, flap_.swing, art.swingTime(), art.openingTime()};
}

// ---------------------------------------------------------------- debug log

namespace {

std::string supportText(const Support& s) {
    switch (s.kind) {
    case Support::Kind::platform:
        return "platform(" + std::to_string(s.windowID) + ")";
    case Support::Kind::wall:
        return "wall(" + std::to_string(s.windowID) + ", " + (s.side == WallSide::left ? "left" : "right") +
               ")";
    case Support::Kind::slide:
        return "slide(" + std::to_string(s.windowID) + ")";
    case Support::Kind::hang:
        return "hang(" + std::to_string(s.windowID) + ")";
    case Support::Kind::floor:
        return "floor";
    case Support::Kind::air:
        return "air";
    case Support::Kind::held:
        return "held";
    }
    return "air";
}

std::string whole(double v) {
    return std::to_string(truncatedInt(v));
}

std::string_view tailName(TailMood m) {
    switch (m) {
    case TailMood::up:
        return "up";
    case TailMood::swish:
        return "swish";
    case TailMood::puffed:
        return "puffed";
    case TailMood::none:
        break;
    }
    return "none";
}

} // namespace

std::string CatManager::stateLine(double now) const {
    std::string out = "t=" + num::fixed(now, 1) + " hz=" + num::fixed(rate_, 0) +
                      " windows=" + std::to_string(world_.windows.size()) +
                      " platforms=" + std::to_string(world_.platforms.size()) +
                      " hangs=" + std::to_string(world_.hangs.size());

    // Our own overlays are not among the listed windows, so a pet's own place there is unknown.
    auto indexOf = [&](std::uint32_t id) -> long {
        for (std::size_t i = 0; i < world_.windows.size(); ++i)
            if (world_.windows[i].id == id)
                return long(i);
        return -1;
    };

    for (const auto& c : cats_) {
        std::string depth = toString(c->zMode);
        if (!c->zMode.isFront())
            depth += " myIdx=-1 targetIdx=" + std::to_string(indexOf(c->zMode.windowID));
        if (step::is<step::Eat>(c->current))
            depth += " EATING";
        if (c->sniffing)
            depth += " SNIFF";
        if (c->scratching)
            depth += " SCRATCH";
        if (c->view().isHidden())
            depth += " HIDDEN";
        if (c->inBox)
            depth += " INBOX";
        if (c->purrUntil > c->clock)
            depth += " PURR";
        if (sun_ && sun_->covers(c->pos))
            depth += " SUN";
        if (TailMood m = c->tailMood(); m != TailMood::none)
            depth += " TAIL=" + std::string(tailName(m));
        if (c->support.kind == Support::Kind::platform) {
            if (world_.activeWindowID && *world_.activeWindowID == c->support.windowID)
                depth += " ONACTIVE";
            if (auto w = world_.window(c->support.windowID))
                depth += " rel=" + whole(c->pos.x - w->frame.minX());
        }
        depth += " aff=" + num::fixed(c->affection, 2);

        out += " | " + c->profile.name + " " + supportText(c->support) + " " +
               std::string(anim::toString(c->anim)) + " x=" + whole(c->pos.x) + " y=" + whole(c->pos.y) +
               " e=" + num::fixed(c->energy, 2) + " h=" + num::fixed(c->hunger, 2) +
               " th=" + num::fixed(c->thirst, 2) + " b=" + num::fixed(c->bladder, 2) + " z=" + depth +
               " plan=" + std::to_string(c->plan.size());
    }
    out += hooks_->careState();
    out += hooks_->toys();
    if (world_.dock) {
        const Rect& d = world_.dock->rect;
        out += " dock=" + whole(d.minX()) + ".." + whole(d.maxX()) + "x" + whole(d.minY()) + ".." +
               whole(d.maxY());
    }
    out += hooks_->propsAndTreats();
    return out;
}

void CatManager::debugDump(double now) {
    DebugLog* log = debugLog_ ? debugLog_ : EventLog::debugHandle();
    if (!log)
        return;
    if (now - lastLog_ < 0.5)
        return;
    lastLog_ = now;
    log->line(stateLine(now));
}

// ---------------------------------------------------------------- household reactions

void CatManager::startle(double fromX) {
    for (auto* c : pets())
        if (!c->isOutside)
            c->startle(fromX);
}

} // namespace px
