/*
 * Carries needs and affection between the pets and their two stores, with the profile id as the
 * key. Restoring needs writes straight into the pet, while loading affection only returns the
 * value and leaves it to the caller to apply.
 */
#include "app/roster/RosterStores.h"

#include "app/core/AffectionStore.h"
#include "app/core/NeedsStore.h"
#include "app/pet/Cat.h"

namespace px {

void RosterStores::restoreNeeds(Cat& pet) {
    Needs n =
        needs_.restore(pet.profile.id, NeedRates{pet.hungerRate(), pet.thirstRate(), pet.bladderRate()});
    pet.hunger = n.hunger;
    pet.thirst = n.thirst;
    pet.bladder = n.bladder;
}

double RosterStores::loadAffection(const Cat& pet) {
    return affection_.load(pet.profile.id, pet.profile.personality);
}

void RosterStores::saveAffection(const Cat& pet) {
    affection_.save(pet.profile.id, pet.affection);
}

// The needs of all given pets go to the store in a single call.
void RosterStores::saveNeeds(const std::vector<Cat*>& pets) {
    std::vector<NeedsStore::PetNeeds> all;
    all.reserve(pets.size());
    for (const Cat* p : pets)
        all.push_back({p->profile.id, Needs{p->hunger, p->thirst, p->bladder}});
    needs_.save(all);
}

} // namespace px
