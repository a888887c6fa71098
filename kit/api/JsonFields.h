#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace px::jsonfield {

// Strict readers for the service's answers. Each returns false when the member breaks its rule,
// which makes the whole object (and the answer around it) unreadable. For optional members a
// missing key and null both count as absent; any other type is a fault.

bool text(const nlohmann::json& o, const char* key, std::string& out);
bool optionalText(const nlohmann::json& o, const char* key, std::optional<std::string>& out);
bool flag(const nlohmann::json& o, const char* key, bool& out);
bool optionalFlag(const nlohmann::json& o, const char* key, std::optional<bool>& out);
bool number(const nlohmann::json& o, const char* key, double& out);
bool optionalNumber(const nlohmann::json& o, const char* key, std::optional<double>& out);
// A whole JSON number within 64 bits (a fraction or a float form like 3.0 is refused).
bool integer(const nlohmann::json& o, const char* key, std::int64_t& out);
bool optionalInteger(const nlohmann::json& o, const char* key, std::optional<std::int64_t>& out);

// A required array whose every element T::fromJson reads.
template <class T> bool list(const nlohmann::json& o, const char* key, std::vector<T>& out) {
    out.clear();
    if (!o.is_object())
        return false;
    auto it = o.find(key);
    if (it == o.end() || !it->is_array())
        return false;
    for (const auto& e : *it) {
        auto v = T::fromJson(e);
        if (!v)
            return false;
        out.push_back(std::move(*v));
    }
    return true;
}

// A required object member that T::fromJson reads.
template <class T> std::optional<T> object(const nlohmann::json& o, const char* key) {
    if (!o.is_object())
        return std::nullopt;
    auto it = o.find(key);
    if (it == o.end())
        return std::nullopt;
    return T::fromJson(*it);
}

// A text or null, as request bodies write optional texts.
nlohmann::json textOrNull(const std::optional<std::string>& s);
nlohmann::json nonEmptyOrNull(const std::optional<std::string>& s);

} // namespace px::jsonfield
