/*
 * Keeps settings in ordered maps that last as long as their objects, and creates a named suite on
 * first use.
 */
#include "platform/fake/MemoryDefaults.h"

namespace px {

std::optional<nlohmann::json> MemoryDefaults::value(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end())
        return std::nullopt;
    return it->second;
}

void MemoryDefaults::set(const std::string& key, nlohmann::json value) {
    values_[key] = std::move(value);
    ++writes;
}

void MemoryDefaults::remove(const std::string& key) {
    values_.erase(key);
    // Counts even when the key was absent, unlike an erase that reports whether it found
    // something.
    ++writes;
}

std::vector<std::string> MemoryDefaults::keys() const {
    std::vector<std::string> k;
    for (auto& [key, v] : values_)
        k.push_back(key);
    return k;
}

Defaults& MemoryDefaultsDomains::suite(const std::string& name) {
    auto& d = suites_[name];
    // A new name starts with a null pointer; later calls with that name get the same object back.
    if (!d)
        d = std::make_unique<MemoryDefaults>();
    return *d;
}

std::vector<std::string> MemoryDefaultsDomains::domains() const {
    // The standard domain comes first even if unused; the suites follow in name order.
    std::vector<std::string> names{"standard"};
    for (auto& [n, d] : suites_)
        names.push_back(n);
    return names;
}

} // namespace px
