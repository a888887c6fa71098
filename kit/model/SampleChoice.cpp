/*
 * Keeps the picked sample keys in step with each new offer.
 */
#include "kit/model/SampleChoice.h"

#include <iterator>

namespace px {

void SampleChoice::offer(std::span<const SamplePet> samples) {
    std::set<std::string> keys;
    for (const auto& s : samples)
        keys.insert(s.key);
    std::erase_if(chosen, [&](const std::string& k) { return !keys.contains(k); });
    // With a and b offered and only a picked, offering b and c leaves c.
    for (const auto& k : keys)
        if (!offered_.contains(k))
            chosen.insert(k);
    offered_ = std::move(keys);
}

void SampleChoice::toggle(const std::string& key) {
    if (!chosen.erase(key))
        chosen.insert(key);
}

} // namespace px
