/*
 * Converts a detail value between JSON, display text and number, working on the one variant that
 * holds it.
 */
#include "kit/api/JSONValue.h"

#include "kit/core/Numbers.h"

#include <cmath>

namespace px {

JSONValue JSONValue::fromJson(const nlohmann::json& j) {
    if (j.is_boolean())
        return boolean(j.get<bool>());
    // Integers become doubles as well, so whole numbers beyond 2^53 may lose their last digits.
    if (j.is_number())
        return number(j.get<double>());
    if (j.is_string())
        return string(j.get<std::string>());
    return string({});
}

nlohmann::json JSONValue::toJson() const {
    return std::visit([](const auto& v) { return nlohmann::json(v); }, v_);
}

std::string JSONValue::text() const {
    if (auto* s = std::get_if<std::string>(&v_))
        return *s;
    if (auto* b = std::get_if<bool>(&v_))
        return *b ? "ja" : "nein";
    double d = std::get<double>(v_);
    // Whole numbers inside the 64-bit range read without a fraction.
    if (std::isfinite(d) && d == std::trunc(d) && d >= -9.2233720368547758e18 && d < 9.2233720368547758e18)
        return num::format(static_cast<long long>(d));
    return num::format(d);
}

std::optional<double> JSONValue::asNumber() const {
    if (auto* d = std::get_if<double>(&v_))
        return *d;
    if (auto* s = std::get_if<std::string>(&v_)) {
        // Works on a copy, so the stored text keeps its comma: "4,5" is parsed as "4.5".
        std::string t = *s;
        for (char& c : t)
            if (c == ',')
                c = '.';
        return num::parseDouble(t);
    }
    return std::nullopt;
}

} // namespace px
