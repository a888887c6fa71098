/*
 * Typed reads on top of value(): a missing key or a value of another JSON type gives false or
 * nothing, without conversion between types.
 */
#include "platform/Defaults.h"

namespace px {

bool Defaults::boolean(const std::string& key) const {
    auto v = value(key);
    return v && v->is_boolean() && v->get<bool>();
}

std::optional<std::string> Defaults::string(const std::string& key) const {
    auto v = value(key);
    if (v && v->is_string())
        return v->get<std::string>();
    return std::nullopt;
}

// Integers count too: 3 comes back as 3.0.
std::optional<double> Defaults::number(const std::string& key) const {
    auto v = value(key);
    if (v && v->is_number())
        return v->get<double>();
    return std::nullopt;
}

} // namespace px
