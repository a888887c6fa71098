#pragma once
#include "kit/core/Geometry.h"
#include "kit/model/PetId.h"

#include <array>
#include <set>

namespace px {

// The scene two pets share while they meet or brawl; both pets' steps hold the same object, so
// each sees when the other has arrived and one brawl makes one fight cloud. It names the pets by
// id only: it never keeps a pet alive or points at one that is gone.
struct Meeting {
    // the two pets of the scene; each looks the other up every frame, and a pet that has gone or
    // is on its way out ends the scene for the one left behind
    std::array<PetId, 2> pets{};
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
