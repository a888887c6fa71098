// What the whole household does at once: the welcome when the user is back, calming down for a
// call, sleep for all, jealousy of a petted pet, and the introduction parade.
#include "app/roster/CatManager.h"

#include "app/core/AppSettings.h"
#include "app/world/World.h"
#include "kit/core/Random.h"

#include <algorithm>
#include <cmath>

namespace px {

void CatManager::greet(double awayFor) {
    if (away_ || settings_->paused || quietForCall())
        return;
    // The absence becomes a factor from 0 to 1 that is full at 10800, so 5400 gives 0.5 and
    // anything longer than 10800 adds nothing.
    double a = std::min(awayFor / 10800, 1.0);
    // A NaN passes through std::min, and the negated test turns it into 0, as it does a negative
    // absence.
    if (!(a >= 0))
        a = 0;
    double delay = 0;
    for (Cat* c : shuffled(pets())) {
        if (c->isOutside)
            continue;
        bool asleep = c->anim == AnimKind::sleep;
        bool greets = c->isDog;
        if (!greets) {
            // With sociability 0.5, a at 0.5 and affection 0.4 the chance is 0.45 + 0.175 + 0.15 +
            // 0.1 = 0.875 when awake and 0.625 when asleep. Dogs skip this draw.
            double chance = 0.45 + 0.35 * c->profile.personality.sociability + 0.3 * a + 0.25 * c->affection -
                            (asleep ? 0.25 : 0);
            greets = chance > random_.rnd(0, 1);
        }
        if (greets) {
            c->greet(delay, a > 0.25 || c->affection > 0.6);
            // Only a pet that greets pushes the delay on: the first starts at 0 and the others
            // follow 0.4 to 1.6 apart, with no gap for those that stay put.
            delay += random_.rnd(0.4, 1.6);
        } else if (asleep) {
            // It looks up and sleeps on.
            double look = random_.rnd(1.5, 3);
            c->interrupt(
                {step::Pose{AnimKind::lookAround, look}, step::Pose{AnimKind::sleep, random_.rnd(60, 180)}});
        }
    }
}

void CatManager::calmDown() {
    for (auto& p : cats_) {
        Cat& c = *p;
        if (c.isOutside || c.support.kind == Support::Kind::held || c.inBrawl || c.usingProp)
            continue;
        const auto& cur = c.current;
        // Pets already loafing or sleeping are among those passed over, so a repeated call does
        // not restart their rest.
        if (step::is<step::ChaseMouse>(cur) || step::is<step::Eat>(cur) || step::is<step::ChaseLaser>(cur) ||
            step::is<step::ThroughFlap>(cur) || step::is<step::FadeIn>(cur) ||
            step::isPose(cur, {AnimKind::loaf, AnimKind::sleep}))
            continue;
        double look = random_.rnd(0.5, 1.5);
        AnimKind rest = random_.chance(0.5) ? AnimKind::loaf : AnimKind::sleep;
        c.interrupt({step::Pose{AnimKind::lookAround, look}, step::Pose{rest, random_.rnd(40, 120)}});
    }
}

void CatManager::sleepAll() {
    for (auto& c : cats_) {
        double knead = random_.rnd(1.5, 3);
        // Each pet draws its own durations, so the household does not wake in step.
        c->interrupt({step::Pose{AnimKind::knead, knead}, step::Pose{AnimKind::sleep, random_.rnd(90, 240)}});
    }
}

void CatManager::someonePetted(const Cat& petted) {
    if (quietForCall())
        return;
    for (auto& c : cats_) {
        // The comparisons are negated so that a NaN affection or distance also skips the pet. Only
        // the horizontal distance counts.
        if (c.get() == &petted || c->isOutside || !(c->affection > 0.35) ||
            !(std::fabs(c->pos.x - petted.pos.x) < 700))
            continue;
        if (random_.rnd(0, 1) < 0.3)
            c->jealous(petted.id);
    }
}

bool CatManager::introduce() {
    if (away_ || cats_.empty())
        return false;
    // This has to come before the pets are sent off below, so that a refused parade leaves them
    // where they were.
    if (hereIDs_ && std::none_of(cats_.begin(), cats_.end(), [&](const CatPtr& c) { return placedHere(*c); }))
        return false;
    world_.refresh();
    for (auto& c : cats_)
        c->leave(false);

    std::vector<std::string> order;
    for (const auto& p : settings_->cats)
        order.push_back(p.id);
    if (dogs_)
        for (const auto& p : dogs_())
            order.push_back(p.id);
    // Settings cats come first, then the dogs. An id in neither list gets 0 and ties with the
    // first entry; the stable sort below keeps such ties in the order of cats_.
    auto position = [&](const Cat& c) {
        auto it = std::find(order.begin(), order.end(), c.profile.id);
        return it == order.end() ? 0 : it - order.begin();
    };
    std::vector<Cat*> arriving;
    for (auto& c : cats_)
        if (placedHere(*c))
            arriving.push_back(c.get());
    std::stable_sort(arriving.begin(), arriving.end(),
                     [&](const Cat* a, const Cat* b) { return position(*a) < position(*b); });
    // The queue is rebuilt from scratch and holds ids rather than pointers, so an entry does not
    // dangle if its pet is removed.
    comingIn_.clear();
    for (Cat* c : arriving)
        comingIn_.push_back(c->id);
    introducing_ = true;
    introSlot_ = 0;
    flap_.show();
    nextIn_ = 1.6;
    return true;
}

} // namespace px
