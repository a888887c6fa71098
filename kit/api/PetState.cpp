/*
 * Reads pet states out of the service's JSON and moves them in and out of a PetState. numbers
 * reduces the raw objects to plain maps of numbers, the form in which adopt takes one pet's entry;
 * unit bounds each value on the way in.
 */
#include "kit/api/PetState.h"

#include <cmath>

namespace px {

namespace {

// NaN and anything below 0 become 0, anything above 1 becomes 1.
double unit(double v) {
    // A comparison with NaN is false, so the negated test catches it; v < 0 would let it through.
    if (!(v >= 0))
        return 0;
    return v > 1 ? 1 : v;
}

} // namespace

PetState::Map PetState::numbers(const std::map<std::string, nlohmann::json>& states) {
    Map out;
    for (const auto& [id, object] : states) {
        auto& entry = out[id];
        if (object.is_object())
            for (const auto& [key, value] : object.items())
                if (value.is_number())
                    entry[key] = value.get<double>();
    }
    return out;
}

std::map<std::string, double> PetState::values() const {
    return {{affectionKey, affection}, {hungerKey, hunger}, {thirstKey, thirst}, {bladderKey, bladder}};
}

bool PetState::adopt(const std::map<std::string, double>& entry) {
    auto take = [&](const char* key, double& field) {
        auto it = entry.find(key);
        if (it == entry.end())
            return false;
        field = unit(it->second);
        return true;
    };
    take(hungerKey, hunger);
    take(thirstKey, thirst);
    take(bladderKey, bladder);
    // Affection comes last, so the needs found are stored even when false is returned.
    if (!take(affectionKey, affection))
        return false;
    if (affection < leastAffection)
        affection = leastAffection;
    return true;
}

} // namespace px
