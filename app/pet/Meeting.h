#pragma once
#include "kit/core/Geometry.h"
#include "kit/model/PetId.h"

#include <set>

namespace px {

// The scene two pets share while they meet or brawl; both pets' steps hold the same object, so
// each sees when the other has arrived and one brawl makes one fight cloud.
struct Meeting {
    // the pets that reached their meet or brawl step
    std::set<PetId> arrived;
    // the number of pets of the scene
    const int expected = 2;
    // the meeting point, where a brawl's cloud stands
    Point center;
    // set by the first pet whose brawl step runs
    bool cloudStarted = false;
};

} // namespace px
