/*
 * Turns saved needs into current ones and writes them back. restore() reads a pet's entry, grows
 * each need by its rate over the time since the save, falls back to random needs when the entry is
 * unusable, and applies the environment's overrides last. save() stamps the given pets with the
 * wall clock, which is what the next restore() measures from.
 */
#include "app/core/NeedsStore.h"

#include "app/core/Services.h"
#include "app/core/StoreDictionary.h"
#include "kit/core/Environment.h"
#include "kit/core/Numbers.h"
#include "kit/core/StoredRecord.h"
#include "platform/Defaults.h"

#include <algorithm>
#include <cmath>

namespace px {

namespace {

// A stored need as the pet keeps it: a value written by an older or broken build outside 0…1
// must not start a pet beyond "most urgent" or below "satisfied".
double storedNeed(double v) {
    return std::min(1.0, std::max(0.0, v));
}

// Stored 0.3 at a rate of 0.0001 over 3600 seconds gives 0.66; growth past 1 stops at 1. If the
// sum is not finite, the stored need stands without growth.
double grown(double stored, double rate, double elapsed) {
    double v = storedNeed(stored) + rate * elapsed;
    return std::isfinite(v) ? std::min(1.0, v) : storedNeed(stored);
}

} // namespace

NeedsStore::NeedsStore(Defaults& defaults, const WallClock& wall, const MediaClock& media, Random& random,
                       const Environment& environment)
    : defaults_(defaults), wall_(wall), media_(media), random_(random), environment_(environment) {}

NeedsStore& NeedsStore::shared() {
    auto& s = services();
    static NeedsStore store(*s.defaults, *s.wallClock, *s.mediaClock, *s.random, programEnvironment());
    return store;
}

Needs NeedsStore::restore(const std::string& petId, const NeedRates& rates) {
    Needs needs;
    auto dictionary = storeDictionary::read(defaults_, key);
    auto entry = storeDictionary::numbers(dictionary, petId);
    // Hunger and save time are both required, since without the time no growth can be worked out.
    // Entries of two or three numbers are accepted too: thirst and bladder then stay 0, as does
    // either one when its element is absent.
    if (entry && entry->size() >= 2 && (*entry)[0] && (*entry)[1]) {
        // A clock set back gives a negative absence, months away a huge one: both are held to
        // what the catch-up allows.
        double elapsed = wall_.now() - *(*entry)[1];
        elapsed = std::isfinite(elapsed) ? std::min(maxCatchUp, std::max(0.0, elapsed)) : 0.0;
        needs.hunger = grown(*(*entry)[0], rates.hunger, elapsed);
        if (entry->size() >= 4) {
            if ((*entry)[2])
                needs.thirst = grown(*(*entry)[2], rates.thirst, elapsed);
            if ((*entry)[3])
                needs.bladder = grown(*(*entry)[3], rates.bladder, elapsed);
        }
    } else {
        // Only an entry that exists but cannot be used is reported; a new pet gets its random
        // needs silently.
        if (dictionary.contains(petId))
            storedRecord::startsAnew(key, "the needs of pet " + petId);
        needs.hunger = random_.rnd(0.15, 0.5);
        needs.thirst = random_.rnd(0.1, 0.4);
        needs.bladder = random_.rnd(0.1, 0.5);
    }
    applyOverrides(needs);
    return needs;
}

void NeedsStore::applyOverrides(Needs& needs) const {
    // A set "PX_NEEDS" wins outright: "PX_HUNGER" is not looked at, even if the list holds no
    // number.
    if (auto list = environment_.value("PX_NEEDS")) {
        double* targets[] = {&needs.hunger, &needs.thirst, &needs.bladder};
        std::size_t next = 0;
        std::string_view rest = *list;
        while (next < 3) {
            auto comma = rest.find(',');
            auto piece = rest.substr(0, comma);
            // The target advances only on a finite number, so "0.2,x,0.4" sets hunger to 0.2 and
            // thirst to 0.4 and leaves bladder alone.
            if (auto v = num::parseDouble(piece); v && std::isfinite(*v))
                *targets[next++] = *v;
            if (comma == std::string_view::npos)
                break;
            rest.remove_prefix(comma + 1);
        }
        return;
    }
    if (auto hunger = environment_.number("PX_HUNGER"))
        needs.hunger = *hunger;
}

void NeedsStore::save(const std::vector<PetNeeds>& pets) {
    auto dictionary = storeDictionary::read(defaults_, key);
    const double now = wall_.now();
    for (const auto& p : pets)
        dictionary[p.petId] = nlohmann::json::array({p.needs.hunger, now, p.needs.thirst, p.needs.bladder});
    defaults_.set(key, std::move(dictionary));
    // Kept in media-clock time, unlike the stored stamp, so it is comparable only with other
    // media-clock times.
    lastSave_ = media_.now();
}

} // namespace px
