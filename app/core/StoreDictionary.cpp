/*
 * Reads the JSON objects of the small stores and picks number lists out of them, replacing
 * unusable data with empty results instead of failing.
 */
#include "app/core/StoreDictionary.h"

#include "kit/core/StoredRecord.h"
#include "platform/Defaults.h"

#include <cmath>

namespace px::storeDictionary {

nlohmann::json read(const Defaults& defaults, const std::string& key) {
    auto v = defaults.value(key);
    if (v && v->is_object())
        return std::move(*v);
    // A missing value is normal and passes silently; only one of the wrong type is reported.
    if (v)
        storedRecord::startsAnew(key, "not a JSON object");
    return nlohmann::json::object();
}

std::optional<std::vector<std::optional<double>>> numbers(const nlohmann::json& dictionary,
                                                          const std::string& id) {
    auto it = dictionary.find(id);
    if (it == dictionary.end() || !it->is_array())
        return std::nullopt;
    std::vector<std::optional<double>> out;
    out.reserve(it->size());
    for (const auto& e : *it) {
        // Absent elements keep their place, so [0.4, null, 0.2] gives three slots and callers can
        // rely on positions.
        if (e.is_number() && std::isfinite(e.get<double>()))
            out.push_back(e.get<double>());
        else
            out.push_back(std::nullopt);
    }
    return out;
}

} // namespace px::storeDictionary
