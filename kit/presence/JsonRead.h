#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <string>

// Strict reading of JSON records: a missing required key or a value of the wrong type anywhere
// makes the whole record unreadable. Used inside one decoder at a time; the exception never leaves
// the decoder that throws it.
namespace px::jsonread {

struct Unreadable {};

inline const nlohmann::json& need(const nlohmann::json& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end())
        throw Unreadable{};
    return *it;
}

// An optional key: absent and null alike give nullptr.
inline const nlohmann::json* opt(const nlohmann::json& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end() || it->is_null())
        return nullptr;
    return &*it;
}

inline const nlohmann::json& object(const nlohmann::json& v) {
    if (!v.is_object())
        throw Unreadable{};
    return v;
}

inline const nlohmann::json& array(const nlohmann::json& v) {
    if (!v.is_array())
        throw Unreadable{};
    return v;
}

inline std::string string(const nlohmann::json& v) {
    if (!v.is_string())
        throw Unreadable{};
    return v.get<std::string>();
}

inline bool boolean(const nlohmann::json& v) {
    if (!v.is_boolean())
        throw Unreadable{};
    return v.get<bool>();
}

// A whole number that fits 64 signed bits (a fraction or a larger number is no instant).
inline std::int64_t instant(const nlohmann::json& v) {
    if (!v.is_number_integer())
        throw Unreadable{};
    if (v.is_number_unsigned() &&
        v.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
        throw Unreadable{};
    return v.get<std::int64_t>();
}

inline int count(const nlohmann::json& v) {
    auto n = instant(v);
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        throw Unreadable{};
    return int(n);
}

} // namespace px::jsonread
