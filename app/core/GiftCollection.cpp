/*
 * Adds to and reads back a stored tally per gift kind. Nothing is cached: both methods read the
 * whole dictionary through storeDictionary::read, and add() writes it back whole, so its other
 * entries survive.
 */
#include "app/core/GiftCollection.h"

#include "app/core/Services.h"
#include "app/core/StoreDictionary.h"
#include "platform/Defaults.h"

#include <limits>
#include <string>

namespace px {

namespace {

// Unsigned is tested first because nlohmann::json also reports unsigned values as integers; one
// above the int64 maximum is held to that maximum. Fractions and other types give nothing.
std::optional<std::int64_t> count(const nlohmann::json& v) {
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        return u > std::uint64_t(std::numeric_limits<std::int64_t>::max())
                   ? std::numeric_limits<std::int64_t>::max()
                   : std::int64_t(u);
    }
    if (v.is_number_integer())
        return v.get<std::int64_t>();
    return std::nullopt;
}

} // namespace

GiftCollection::GiftCollection(Defaults& defaults) : defaults_(defaults) {}

GiftCollection& GiftCollection::shared() {
    static GiftCollection store(*services().defaults);
    return store;
}

void GiftCollection::add(GiftKind kind) {
    auto dictionary = storeDictionary::read(defaults_, key);
    const std::string name(giftKind::toString(kind));
    std::int64_t n = 0;
    // An entry that is no integer counts as 0, so this gift makes it 1.
    if (auto it = dictionary.find(name); it != dictionary.end())
        n = count(*it).value_or(0);
    if (n < std::numeric_limits<std::int64_t>::max())
        ++n;
    dictionary[name] = n;
    defaults_.set(key, std::move(dictionary));
}

std::map<GiftKind, std::int64_t> GiftCollection::counts() const {
    std::map<GiftKind, std::int64_t> out;
    auto dictionary = storeDictionary::read(defaults_, key);
    for (auto& [name, value] : dictionary.items()) {
        auto kind = giftKind::fromString(name);
        auto n = count(value);
        if (kind && n)
            out[*kind] = *n;
    }
    return out;
}

} // namespace px
