// Going for treats: which one, the way there, turning them down, and the reaction to a drop.
#include "app/core/AppSettings.h"
#include "app/pet/Cat.h"

#include <cmath>

namespace px {

// Picks the best treat and plans one leg toward it, ending in Eat or in another SeekTreat that
// comes back here. Every call counts as an attempt, waits included, and the eleventh gives up and
// frees the claims. Only treatsDropped resets the count in this file.
std::optional<Plan> Cat::seekTreatPlan() {
    auto& items = ctx_.items;
    ++seekAttempts;
    if (seekAttempts >= 11) {
        items.releaseTreats(id);
        return Plan{step::Once{AnimKind::meow}, step::Pose{AnimKind::idle, uniform(1.5, 3)}};
    }
    switch (support.kind) {
    case Support::Kind::hang:
        return Plan{step::LetGo{}, step::SeekTreat{}};
    case Support::Kind::wall:
    case Support::Kind::slide:
    case Support::Kind::air:
    case Support::Kind::held:
        // The pet can't set out from here, so it waits a moment and asks again.
        return Plan{step::Pose{AnimKind::idle, 0.3}, step::SeekTreat{}};
    case Support::Kind::platform:
    case Support::Kind::floor:
        break;
    }
    auto candidates = items.availableTreats(id, skipTreats);
    if (candidates.empty()) {
        // Nothing to go for yet, but something is still on its way down.
        if (items.treatsFalling())
            return Plan{step::Pose{AnimKind::lookAround, 0.4}, step::SeekTreat{}};
        return Plan{};
    }
    std::optional<int> best;
    PetItems::Item winner;
    double bestScore = 0;
    for (int tid : candidates) {
        auto t = items.treat(tid);
        if (!t)
            continue;
        // Height costs 2.5 times as much as distance along the ground, and other ground adds 300.
        // A treat 200 away on the level scores 200; one 50 away but 100 higher on another window
        // scores 50 + 250 + 300 = 600. The lowest score wins.
        double score = std::fabs(t->pos.x - pos.x) + 2.5 * std::fabs(t->pos.y - pos.y);
        if (!onSameGround(t->support, t->pos))
            score += 300;
        // Favouring its own claim keeps the pet from wavering between two treats of nearly equal
        // score.
        if (items.treatClaimedBy(tid) == id)
            score -= 150;
        if (!best || score < bestScore) {
            best = tid;
            winner = *t;
            bestScore = score;
        }
    }
    if (!best)
        return Plan{};
    // Claimed before the way is known, so a failed route must release it again below.
    items.claimTreat(*best, id);
    double s = scale();
    bool same = onSameGround(winner.support, winner.pos);
    if (same && std::fabs(winner.pos.x - pos.x) < 20 * s)
        return Plan{step::Eat{*best}};
    double dir = winner.pos.x >= pos.x ? 1 : -1;
    // Stops short of the treat on the side the pet comes from. If that spot lies off its ground,
    // it takes the other side.
    double target = winner.pos.x - 11 * s * dir;
    if (same) {
        XRange r = walkRange();
        if (target < r.lo - 2 || target > r.hi + 2)
            target = winner.pos.x + 11 * s * dir;
    }
    if (auto p = route(target, winner.pos.y, winner.support,
                       {step::Face{winner.pos.x >= target}, step::Eat{*best}}, step::SeekTreat{}))
        return p;
    // Skipping the unreachable treat lets the next search choose another instead of failing on the
    // same one.
    skipTreats.insert(*best);
    items.releaseTreats(id);
    return Plan{step::Face{winner.pos.x >= pos.x}, step::Once{AnimKind::meow}, step::SeekTreat{}};
}

double Cat::pickiness() const {
    if (ctx_.environment.picky)
        return *ctx_.environment.picky;
    if (ctx_.settings->hunger && hunger >= 0.7)
        return 0.04;
    return std::max(0.0, 0.45 - hunger) * 0.26 / 0.45 + 0.14;
}

// Turns down the treat and its neighbours within three body widths on the same ground, as
// otherwise the pet would go straight on to the next one in the heap.
Plan Cat::snubTreatsPlan(int treatId, Point at) {
    auto& items = ctx_.items;
    double reach = 3 * 26 * scale();
    std::vector<int> group;
    for (int tid : items.availableTreats(id, {})) {
        auto t = items.treat(tid);
        if (!t)
            continue;
        if (tid == treatId || (onSameGround(t->support, t->pos) && std::fabs(t->pos.x - at.x) < reach))
            group.push_back(tid);
    }
    skipTreats.insert(group.begin(), group.end());
    items.snubTreats(group, id);
    auto& r = ctx_.random;
    Plan p{step::Sniff{uniform(0.9, 1.6)}};
    if (r.chance(0.5)) {
        p.push_back(step::Pose{AnimKind::idle, uniform(0.4, 0.9)});
        p.push_back(step::Sniff{uniform(0.4, 0.8)});
    }
    p.push_back(step::Scratch{int(r.integer(2, 4))});
    if (r.chance(0.25)) {
        p.push_back(step::FaceMouse{});
        p.push_back(step::Once{AnimKind::meow});
    }
    Plan away = walkAwayPlan(at.x);
    p.insert(p.end(), away.begin(), away.end());
    return p;
}

void Cat::treatsDropped() {
    if (support.kind == Support::Kind::held || inBrawl)
        return;
    // Treats right after an obeyed command are the dog's reward, once.
    if (isDog && expectFrom <= clock && clock < expectUntil) {
        // Closes the window, so a second drop earns nothing more.
        expectUntil = 0;
        spawnHearts(4);
        changeAffection(0.02);
    }
    // Done before the early returns, so even a pet already eating gets fresh attempts and
    // reconsiders treats it had skipped.
    seekAttempts = 0;
    skipTreats.clear();
    if (step::is<step::Eat>(current))
        return;
    // A plan that already leads to treats will find the new ones by itself.
    for (const auto& s : plan)
        if (step::is<step::SeekTreat>(s) || step::is<step::Eat>(s))
            return;
    Plan p;
    if (anim == AnimKind::loaf || anim == AnimKind::sleep) {
        if (ctx_.settings->hunger && hunger >= 0.7)
            p.push_back(step::Pose{AnimKind::crouch, 0.3});
        else
            p.push_back(step::Once{AnimKind::stretch});
    } else {
        p.push_back(step::Pose{AnimKind::lookAround, uniform(0.2, 0.8)});
    }
    // A pet placed in a window's order comes to the front before it sets out.
    if (!zMode.isFront())
        p.push_back(step::Z{ZMode::front()});
    p.push_back(step::SeekTreat{});
    interrupt(std::move(p));
}

} // namespace px
