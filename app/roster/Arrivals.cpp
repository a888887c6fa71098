// The traffic through the cat flap: the arrival queue, pets sent away because they belong
// elsewhere, short outings coming back, the away state, and the visit to the active window.
#include "app/roster/CatManager.h"

#include "app/core/AppSettings.h"
#include "app/core/EventLog.h"
#include "app/senses/PetSounds.h"
#include "app/world/World.h"
#include "kit/core/Clamp.h"
#include "kit/core/Clock.h"
#include "kit/core/Random.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace px {

// No set at all means that every pet belongs here, while an empty set means that none does.
bool CatManager::placedHere(const Cat& pet) const {
    return !hereIDs_ || hereIDs_->count(pet.profile.id) > 0;
}

bool CatManager::inComingIn(const Cat& pet) const {
    return std::find(comingIn_.begin(), comingIn_.end(), pet.id) != comingIn_.end();
}

bool CatManager::quietForCall() const {
    return settings_->quietInCalls && context_.monitors.inCall();
}

std::vector<Cat*> CatManager::shuffled(std::vector<Cat*> pets) {
    // Works from the back: slot i - 1 trades places with a random slot from 0 to i - 1, possibly
    // itself. Three pets take two draws, and a list of none or one takes none.
    for (std::size_t i = pets.size(); i > 1; --i)
        std::swap(pets[i - 1], pets[std::size_t(random_.integer(0, std::int64_t(i) - 1))]);
    return pets;
}

void CatManager::departStaggered(std::vector<Cat*> pets, bool headOut) {
    double fx = flap_.x;
    std::stable_sort(pets.begin(), pets.end(), [fx](const Cat* a, const Cat* b) {
        return std::fabs(a->pos.x - fx) < std::fabs(b->pos.x - fx);
    });
    for (std::size_t i = 0; i < pets.size(); ++i) {
        pets[i]->goOut(double(i) * 0.3 + random_.rnd(0, 0.25));
        if (headOut)
            headingOut_[pets[i]->profile.id] = 0;
    }
}

// Calls off a departure. Clearing leavingSince also takes the pet out of reach of the time limit
// in followHeadingOut. The entry in headingOut_ is the caller's to remove.
void CatManager::stay(Cat& pet) {
    pet.leavingSince.reset();
    pet.window()->setAlpha(1);
    pet.interrupt({step::Pose{AnimKind::lookAround, random_.rnd(1, 2)}});
}

// ---------------------------------------------------------------- the arrival queue

void CatManager::arrivals(double dt) {
    // The countdown stands still while nobody waits, so whoever starts a new queue sets nextIn_ as
    // well.
    if (comingIn_.empty())
        return;
    nextIn_ -= dt;
    if (nextIn_ > 0)
        return;
    // Taken off the queue before the lookup, so an id whose pet is gone cannot block those behind
    // it.
    PetId next = comingIn_.front();
    comingIn_.erase(comingIn_.begin());
    Cat* pet = find(next);
    // A pet that came in some other way meanwhile is not let in twice.
    if (pet && pet->isOutside) {
        flap_.startSwing();
        if (sounds_)
            sounds_->system("Tink", 0.35f);
        if (introducing_) {
            // Spreads the pets over the longer side of the floor. With pixelScale 3, the flap at
            // 100 and a floor from 0 to 1000, slot 0 stands at 290 and slot 1 at 520; slot 4 would
            // be at 1210 and is held at 940.
            XRange floor = world_.floorSegment({flap_.x, flap_.floorY});
            double d = 190 + 230 * introSlot_;
            double dir = flap_.x < (floor.lo + floor.hi) / 2 ? 1 : -1;
            // raised to the lower bound first: on a stretch narrower than 120 the upper one wins
            double place = std::min(std::max(flap_.x + settings_->pixelScale() / 3 * d * dir, floor.lo + 60),
                                    floor.hi - 60);
            ++introSlot_;
            pet->comeIn(flap_.x, flap_.floorY, place);
        } else {
            pet->comeIn(flap_.x, flap_.floorY, std::nullopt);
        }
    }
    nextIn_ = introducing_ ? 4.2 : random_.rnd(0.7, 1.4);
    if (comingIn_.empty()) {
        if (!flap_.permanent)
            flap_.hideIn = 1.5;
        if (introducing_) {
            // Lowered before the callbacks run, so that pets they might queue are not treated as
            // part of the introduction.
            introducing_ = false;
            if (allIn_)
                allIn_();
            if (context_.intro)
                context_.intro->allIn();
        }
    }
}

void CatManager::followHeadingOut(double dt) {
    // Returning here also means that the flap's hiding time below is set once, by the call that
    // empties the map, and not started over by each later call.
    if (headingOut_.empty())
        return;
    for (auto it = headingOut_.begin(); it != headingOut_.end();) {
        auto pet = std::find_if(cats_.begin(), cats_.end(),
                                [&](const CatPtr& c) { return c->profile.id == it->first; });
        if (pet == cats_.end() || (*pet)->isOutside) {
            it = headingOut_.erase(it);
            continue;
        }
        Cat& c = **pet;
        // The limit runs on the pet's own clock from leavingSince, not on the time added up in the
        // map. A pet that has not got leavingSince set is not forced out.
        if (c.leavingSince && c.clock - *c.leavingSince > 60) {
            c.leave(true);
            it = headingOut_.erase(it);
            continue;
        }
        it->second += dt;
        ++it;
    }
    // The flap stays while pets still wait to come in; arrivals sets the hiding time after the
    // last of them.
    if (headingOut_.empty() && comingIn_.empty() && !flap_.permanent)
        flap_.hideIn = 1.2;
}

void CatManager::bringBackBriefOut() {
    if (away_)
        return;
    double now = context_.wall ? context_.wall->now() : 0;
    std::vector<PetId> back;
    // A pet stays outside while it queues, so without the inComingIn test the next call would
    // queue it again.
    for (auto& c : cats_)
        if (c->isOutside && c->briefOut && c->briefBackAt && *c->briefBackAt <= now && placedHere(*c) &&
            !inComingIn(*c))
            back.push_back(c->id);
    if (back.empty())
        return;
    flap_.show();
    // Tested before the insert, which makes the queue non-empty. Pets already waiting keep their
    // running countdown.
    if (comingIn_.empty())
        nextIn_ = 0.3;
    comingIn_.insert(comingIn_.end(), back.begin(), back.end());
}

// ---------------------------------------------------------------- presence and away

void CatManager::setHere(std::optional<std::set<std::string>> ids, bool animated) {
    hereIDs_ = std::move(ids);
    std::string list;
    if (!hereIDs_) {
        list = "all";
    } else {
        for (const auto& id : *hereIDs_)
            list += (list.empty() ? "" : ",") + id;
    }
    EventLog::note("home: here " + list);
    std::erase_if(comingIn_, [&](PetId id) {
        Cat* c = find(id);
        return !c || !placedHere(*c);
    });
    // While the household is away only the set and the queue are updated; updateAway sorts the
    // pets by the new set on return.
    if (away_)
        return;

    std::vector<Cat*> leaving;
    // Pets already heading out are skipped, or they would be sent off a second time and their
    // entry set back to 0.
    for (auto& c : cats_)
        if (!c->isOutside && !placedHere(*c) && !headingOut_.count(c->profile.id))
            leaving.push_back(c.get());
    if (animated && !leaving.empty()) {
        world_.refresh();
        flap_.show();
        departStaggered(leaving, true);
    } else {
        for (Cat* c : leaving)
            c->leave(false);
    }

    // erase returns how many entries it removed, so it tests and clears in one go. Only pets sent
    // away from here are stopped; one leaving for another reason has no entry and walks on.
    for (auto& c : cats_)
        if (!c->isOutside && placedHere(*c) && headingOut_.erase(c->profile.id))
            stay(*c);

    // A short outing turns into a real departure when the pet now belongs elsewhere: with the
    // outing cleared, bringBackBriefOut no longer considers it.
    for (auto& c : cats_)
        if (c->isOutside && c->briefOut && hereIDs_ && !hereIDs_->count(c->profile.id)) {
            c->briefOut = false;
            c->briefBackAt.reset();
            places_->wentOut(c->profile.id);
        }

    std::vector<Cat*> arriving;
    for (auto& c : cats_)
        if (c->isOutside && !c->briefOut && placedHere(*c) && !inComingIn(*c))
            arriving.push_back(c.get());
    if (arriving.empty())
        return;
    world_.refresh();
    flap_.show();
    if (comingIn_.empty())
        nextIn_ = 0.6;
    for (Cat* c : shuffled(arriving))
        comingIn_.push_back(c->id);
}

void CatManager::updateAway(bool animated) {
    bool locked = locked_ && locked_();
    if (flap_.permanent != !locked) {
        flap_.permanent = !locked;
        if (flap_.permanent)
            flap_.show();
        else
            flap_.hideIn = 0.5;
    }

    // The lock and away mode win over the places. Those count only when a status lists at least
    // one, so a household without places is not away on their account.
    bool wanted;
    if (locked || (awayMode_ && awayMode_()))
        wanted = true;
    else if (auto status = places_->status(); status && !status->places.empty())
        wanted = status->here().empty();
    else
        wanted = false;
    if (wanted == away_)
        return;
    away_ = wanted;

    if (away_) {
        // Both lists go first, so that nobody is let in during the departure; departStaggered gets
        // false below and adds no new entries.
        comingIn_.clear();
        headingOut_.clear();
        introducing_ = false;
        std::vector<Cat*> inside;
        for (auto& c : cats_)
            if (!c->isOutside)
                inside.push_back(c.get());
        if (animated && !inside.empty()) {
            world_.refresh();
            flap_.show();
            departStaggered(inside, false);
        } else {
            for (auto& c : cats_)
                c->leave(false);
        }
        for (auto& m : claws_)
            m->window().orderOut();
        claws_.clear();
        for (auto& c : clouds_)
            c->window().orderOut();
        clouds_.clear();
        hooks_->awayItems(true);
    } else {
        world_.refresh();
        hooks_->awayItems(false);
        last_ = clock_.now();
        for (auto& c : cats_) {
            if (c->isOutside)
                continue;
            if (hereIDs_ && !hereIDs_->count(c->profile.id)) {
                c->goOut(0);
                headingOut_[c->profile.id] = 0;
            } else if (c->leavingSince) {
                // Still on its way out when the household is back: it stops and stays, rather
                // than walk out later with nobody to let it in again.
                stay(*c);
            }
        }
        // Unlike setHere, this also takes pets on a short outing, whether or not their time is up.
        std::vector<Cat*> arriving;
        for (auto& c : cats_)
            if (c->isOutside && placedHere(*c))
                arriving.push_back(c.get());
        comingIn_.clear();
        for (Cat* c : shuffled(arriving))
            comingIn_.push_back(c->id);
        if (!comingIn_.empty())
            flap_.show();
        nextIn_ = 0.6;
    }
    if (refreshStatusIcon_)
        refreshStatusIcon_();
}

// ---------------------------------------------------------------- the visit to the active window

void CatManager::windowVisit(double now) {
    auto w = world_.activeWindowID;
    // Losing the active window cancels a planned visit, and a change of window draws a new time 25
    // to 120 from now. A forced visit keeps its time in both cases.
    if (!w && lastActive_) {
        lastActive_.reset();
        if (!windowVisitForced_)
            windowVisitAt_ = std::numeric_limits<double>::infinity();
    } else if (w && w != lastActive_) {
        lastActive_ = w;
        if (!windowVisitForced_)
            windowVisitAt_ = now + random_.rnd(25, 120);
    }
    if (now < windowVisitAt_)
        return;
    // Used up before the checks below, so a refused visit is not tried again on the next call but
    // waits for a new time to be set.
    windowVisitAt_ = std::numeric_limits<double>::infinity();
    bool forced = std::exchange(windowVisitForced_, false);
    if (!w || !settings_->allowClimbing || settings_->paused)
        return;
    if (!forced && (quietForCall() || !random_.chance(0.3)))
        return;
    for (auto& c : cats_)
        if (!c->isOutside && c->support == Support::platform(*w))
            return;

    Cat* leader = nullptr;
    for (auto& p : cats_) {
        Cat& c = *p;
        bool ground = c.support.kind == Support::Kind::floor || c.support.kind == Support::Kind::platform;
        // Forcing a visit waives only the energy limit; a pet that sleeps, carries something or is
        // otherwise busy is still passed over.
        if (c.isOutside || !ground || c.anim == AnimKind::sleep || c.usingProp || c.inBox || c.inBrawl ||
            c.carrying || (!forced && c.energy <= 0.25))
            continue;
        // Steps that must not be cut short; a meeting or brawl, for one, is shared with a second
        // pet.
        const auto& cur = c.current;
        if (step::is<step::Eat>(cur) || step::is<step::Meet>(cur) || step::is<step::Brawl>(cur) ||
            step::is<step::ChaseYarn>(cur) || step::is<step::SeekWindow>(cur) ||
            step::is<step::ChaseLaser>(cur) || step::is<step::ThroughFlap>(cur) ||
            step::is<step::FadeIn>(cur) || step::is<step::PushCup>(cur))
            continue;
        if (!leader) {
            leader = &c;
            continue;
        }
        // Both sides draw fresh luck at each comparison. A leader at 1.3 can lose to a challenger
        // at 1.0, but a lead of 0.5 or more holds, and a tie keeps the leader.
        double held = leader->profile.personality.curiosity + leader->affection + random_.rnd(0, 0.5);
        double challenger = c.profile.personality.curiosity + c.affection + random_.rnd(0, 0.5);
        if (challenger > held)
            leader = &c;
    }
    if (!leader)
        return;
    // When the chosen pet has no way up, the visit is dropped; no other pet is asked.
    auto sit = leader->windowSitPlan(*w, std::nullopt, 0);
    if (!sit)
        return;
    EventLog::note(leader->profile.name + " goes to sit on the active window");
    Plan p{step::Pose{AnimKind::lookAround, random_.rnd(0.6, 1.4)}};
    p.insert(p.end(), sit->begin(), sit->end());
    leader->interrupt(std::move(p));
}

} // namespace px
