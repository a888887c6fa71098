/*
 * Reads and writes one dictionary entry per pet. The passing of time is applied when an entry is
 * loaded, from the save time stored with it, so nothing has to run in between.
 */
#include "app/core/AffectionStore.h"

#include "app/core/Services.h"
#include "app/core/StoreDictionary.h"
#include "kit/core/Environment.h"
#include "kit/model/CatProfile.h"
#include "platform/Defaults.h"

#include <algorithm>
#include <cmath>

namespace px {

AffectionStore::AffectionStore(Defaults& defaults, const WallClock& wall, const Environment& environment)
    : defaults_(defaults), wall_(wall), environment_(environment) {}

AffectionStore& AffectionStore::shared() {
    auto& s = services();
    static AffectionStore store(*s.defaults, *s.wallClock,
                                programEnvironment());
    return store;
}

// Sociability 1 with shyness 0 gives 0.52, cut to 0.5; the reverse gives 0.07, raised to 0.1.
double AffectionStore::baseline(const Personality& p) {
    double b = 0.22 + 0.3 * p.sociability - 0.15 * p.shyness;
    return std::min(0.5, std::max(0.1, b));
}

double AffectionStore::load(const std::string& petId, const Personality& personality) const {
    if (auto forced = environment_.number("PX_AFFECTION"))
        return *forced;
    const double base = baseline(personality);
    auto dictionary = storeDictionary::read(defaults_, key);
    auto entry = storeDictionary::numbers(dictionary, petId);
    if (!entry || entry->size() != 2 || !(*entry)[0] || !(*entry)[1])
        return base;
    // The pet keeps its affection within 0.05…1; a stored value outside came from elsewhere.
    const double saved = std::min(1.0, std::max(0.05, *(*entry)[0]));
    // A save time in the future, after the clock was set back, counts as no days away.
    double days = (wall_.now() - *(*entry)[1]) / 86400;
    days = std::isfinite(days) ? std::max(0.0, days) : 0.0;
    // Saved 0.9 with baseline 0.4 gives 0.7 after 10 days; after 40 the step is capped at 0.5 and
    // ends on the baseline.
    const double step = std::min(days * driftPerDay, std::abs(saved - base));
    return saved > base ? saved - step : saved + step;
}

void AffectionStore::save(const std::string& petId, double affection) {
    // The whole dictionary is read first so that the other pets' entries survive the write.
    auto dictionary = storeDictionary::read(defaults_, key);
    dictionary[petId] = nlohmann::json::array({affection, wall_.now()});
    defaults_.set(key, std::move(dictionary));
}

} // namespace px
