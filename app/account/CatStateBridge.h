#pragma once
#include "kit/api/PetState.h"

#include <vector>

namespace px {

class Cat;
class PetStores;

// The link between the pets on the roster and the state the account sync carries for them, so a
// pet keeps its needs and its affection when it moves between devices.
struct CatStateBridge {
    // Affection, hunger, thirst and bladder of every pet, by profile id (a later pet with the same
    // id wins).
    static PetState::Map current(const std::vector<Cat*>& pets);
    // Gives the pets that are away from this computer the values the sync received (a pet that is
    // here keeps its own), saves the affection of each pet that took one, then the needs of all.
    static void adopt(const PetState::Map& map, const std::vector<Cat*>& pets, PetStores& stores);
};

} // namespace px
