/*
 * Reads single members out of parsed JSON without converting between types. The readers share one
 * lookup that treats a missing key, a null and a non-object alike, then check the type before
 * copying the value out. A required reader fails on an absent member, while an optional one
 * succeeds with an empty result. Two writers go the other way and turn optional texts into a
 * string or null.
 */
#include "kit/api/JsonFields.h"

namespace px::jsonfield {

using nlohmann::json;

namespace {

// The member, or null when the key is missing or the value is null.
const json* member(const json& o, const char* key) {
    // An array or a plain value has no members, so required readers fail on it and optional ones
    // see an absent member.
    if (!o.is_object())
        return nullptr;
    auto it = o.find(key);
    if (it == o.end() || it->is_null())
        return nullptr;
    return &*it;
}

} // namespace

bool text(const json& o, const char* key, std::string& out) {
    auto* m = member(o, key);
    if (!m || !m->is_string())
        return false;
    out = m->get<std::string>();
    return true;
}

bool optionalText(const json& o, const char* key, std::optional<std::string>& out) {
    // Cleared before the lookup, so neither an absent member nor a wrong type leaves an earlier
    // value behind.
    out.reset();
    auto* m = member(o, key);
    if (!m)
        return true;
    if (!m->is_string())
        return false;
    out = m->get<std::string>();
    return true;
}

bool flag(const json& o, const char* key, bool& out) {
    auto* m = member(o, key);
    if (!m || !m->is_boolean())
        return false;
    out = m->get<bool>();
    return true;
}

bool optionalFlag(const json& o, const char* key, std::optional<bool>& out) {
    out.reset();
    auto* m = member(o, key);
    if (!m)
        return true;
    if (!m->is_boolean())
        return false;
    out = m->get<bool>();
    return true;
}

bool number(const json& o, const char* key, double& out) {
    auto* m = member(o, key);
    if (!m || !m->is_number())
        return false;
    out = m->get<double>();
    return true;
}

bool optionalNumber(const json& o, const char* key, std::optional<double>& out) {
    out.reset();
    auto* m = member(o, key);
    if (!m)
        return true;
    if (!m->is_number())
        return false;
    out = m->get<double>();
    return true;
}

bool integer(const json& o, const char* key, std::int64_t& out) {
    auto* m = member(o, key);
    if (!m)
        return false;
    if (m->is_number_integer()) {
        // 9223372036854775807 passes; one more still fits the unsigned form but not the signed
        // result, so it is refused before the conversion.
        if (m->is_number_unsigned() && m->get<std::uint64_t>() > std::uint64_t(INT64_MAX))
            return false;
        out = m->get<std::int64_t>();
        return true;
    }
    return false;
}

bool optionalInteger(const json& o, const char* key, std::optional<std::int64_t>& out) {
    out.reset();
    auto* m = member(o, key);
    if (!m)
        return true;
    // Reading through integer() applies the same range check here.
    std::int64_t v = 0;
    if (!integer(o, key, v))
        return false;
    out = v;
    return true;
}

json textOrNull(const std::optional<std::string>& s) {
    return s ? json(*s) : json(nullptr);
}

json nonEmptyOrNull(const std::optional<std::string>& s) {
    return s && !s->empty() ? json(*s) : json(nullptr);
}

} // namespace px::jsonfield
