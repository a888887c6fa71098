/*
 * Finds which store owns a pet id and changes the shown flag there. toggle() only reads the
 * current flag, from the cats and then the dogs, and leaves the writing to set(), so both follow
 * the same order of lookup.
 */
#include "app/core/PetVisibility.h"

#include "app/core/AppSettings.h"
#include "app/core/DogStore.h"

#include <algorithm>

namespace px {

PetVisibility::PetVisibility(AppSettings& settings, DogStore& dogs) : settings_(settings), dogs_(dogs) {}

PetVisibility& PetVisibility::shared() {
    static PetVisibility visibility(AppSettings::shared(), DogStore::shared());
    return visibility;
}

void PetVisibility::set(const std::string& petId, bool shown) {
    const auto& cats = settings_->cats;
    auto cat = std::find_if(cats.begin(), cats.end(), [&](const CatProfile& p) { return p.id == petId; });
    // An id that is no cat's goes to the dog store unchecked, whereas toggle() first makes sure
    // the dog exists.
    if (cat == cats.end()) {
        dogs_.setShown(petId, shown);
        return;
    }
    // Written even when unchanged: the settings' save and change hook resync the roster.
    const auto index = std::size_t(cat - cats.begin());
    // The cat is addressed by its index because the iterator belongs to the read-only list, while
    // the update hands out the values to change.
    settings_.update([&](SettingsValues& v) { v.cats[index].enabled = shown; });
}

void PetVisibility::toggle(const std::string& petId) {
    const auto& cats = settings_->cats;
    if (auto cat = std::find_if(cats.begin(), cats.end(), [&](const CatProfile& p) { return p.id == petId; });
        cat != cats.end()) {
        set(petId, !cat->enabled);
        return;
    }
    const auto& dogs = dogs_.dogs();
    if (auto dog = std::find_if(dogs.begin(), dogs.end(), [&](const CatProfile& p) { return p.id == petId; });
        dog != dogs.end())
        set(petId, !dog->enabled);
}

} // namespace px
