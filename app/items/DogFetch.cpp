/*
 * Turns one throw into reactions across the roster. Pets that are indoors, not leaving and on the
 * floor or a platform are gathered first; the dogs among them are ranked, the top one fetches, and
 * the rest may trot part of the way.
 */
#include "app/items/DogFetch.h"

#include "app/items/Toy.h"
#include "app/pet/Cat.h"
#include "kit/core/Clamp.h"
#include "kit/core/Random.h"

#include <algorithm>

namespace px {

void DogFetch::thrown(const Toy& ball, PetRoster& roster, Random& random, bool silenced) {
    if (silenced)
        return;
    std::vector<Cat*> free;
    for (Cat* c : roster.pets()) {
        auto k = c->support.kind;
        if (!c->isOutside && !c->leavingSince && (k == Support::Kind::floor || k == Support::Kind::platform))
            free.push_back(c);
    }
    struct Candidate {
        Cat* dog;
        double score;
    };
    std::vector<Candidate> dogs;
    for (Cat* c : free) {
        if (!c->isDog || c->flapWaitSince || c->usingProp)
            continue;
        if (c->anim == AnimKind::sleep && !random.chance(0.3))
            continue;
        // The 0.3 bonus for a dog with a fetch phase is smaller than the random spread of 0.4, so
        // it favours that dog without guaranteeing the win.
        double score = c->energy + c->affection + random.rnd(0, 0.4) + (c->fetchPhase ? 0.3 : 0);
        dogs.push_back({c, score});
    }
    std::stable_sort(dogs.begin(), dogs.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    for (std::size_t i = 0; i < dogs.size(); ++i) {
        Cat& dog = *dogs[i].dog;
        if (i == 0) {
            dog.startFetch();
            continue;
        }
        if (!random.chance(0.6))
            continue;
        XRange range = dog.walkRange();
        double b = ball.body.pos.x;
        // With the dog at 100 and the ball at 600, x falls between 250 and 400, then is clamped to
        // the walk range.
        double x = clampInto(dog.pos.x + (b - dog.pos.x) * random.rnd(0.3, 0.6), range.lo, range.hi);
        Plan p{step::Pose{AnimKind::crouch, random.rnd(0.2, 0.5)}, step::Walk{x, true},
               step::Pose{AnimKind::idle, random.rnd(1, 2)}, step::Pose{AnimKind::wag, random.rnd(0.8, 1.5)}};
        dog.interrupt(std::move(p));
    }
    // A cat with energy 0.5 looks with a chance of 0.4.
    for (Cat* c : free)
        if (!c->isDog && random.unit() < c->energy * 0.4 + 0.2)
            c->noticeYarn(ToyKind::ball);
}

} // namespace px
