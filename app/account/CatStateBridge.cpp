/*
 * Carries needs and affection between the live pets and maps keyed by profile id: one function
 * reads the values out, the other writes received values into pets that are outside and has them
 * saved.
 */
#include "app/account/CatStateBridge.h"

#include "app/pet/Cat.h"
#include "app/pet/PetContext.h"

namespace px {

PetState::Map CatStateBridge::current(const std::vector<Cat*>& pets) {
    PetState::Map map;
    for (const Cat* pet : pets)
        map[pet->profile.id] = PetState{pet->affection, pet->hunger, pet->thirst, pet->bladder}.values();
    return map;
}

void CatStateBridge::adopt(const PetState::Map& map, const std::vector<Cat*>& pets, PetStores& stores) {
    for (Cat* pet : pets) {
        if (map.empty() || !pet->isOutside)
            continue;
        auto entry = map.find(pet->profile.id);
        if (entry == map.end())
            continue;
        PetState state{pet->affection, pet->hunger, pet->thirst, pet->bladder};
        bool affection = state.adopt(entry->second);
        pet->hunger = state.hunger;
        pet->thirst = state.thirst;
        pet->bladder = state.bladder;
        // Affection is written and saved pet by pet, only when the merge reports that it changed;
        // the needs are copied back either way and saved together after the loop.
        if (affection) {
            pet->affection = state.affection;
            stores.saveAffection(*pet);
        }
    }
    stores.saveNeeds(pets);
}

} // namespace px
