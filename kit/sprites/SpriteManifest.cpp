/*
 * Converts sprite.json between text, JSON and the manifest struct. parse hands its text to
 * JsonText and passes the result to fromJson, which checks the type of each known member and stops
 * at the first wrong one; toJson goes the other way. Only types are checked, so a frame width of
 * zero or a negative rate gets through and the code using the values has to judge their range.
 */
#include "kit/sprites/SpriteManifest.h"

#include "kit/core/JsonText.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace px {

namespace {

std::unexpected<Error> unreadable(const std::string& what) {
    return fail("SpriteManifest", 1, "sprite.json: " + what);
}

// Gives the number as an int only when nothing is lost: 32 and 32.0 both give 32, while 32.5,
// 3000000000 and the string "32" give nothing.
std::optional<int> asInt(const nlohmann::json& v) {
    if (v.is_number_integer()) {
        // nlohmann::json reports unsigned numbers as integers too. They are read as unsigned
        // first, since a value above the int64 range would turn negative in the signed read below
        // and could pass for a valid one.
        if (v.is_number_unsigned()) {
            const auto u = v.get<std::uint64_t>();
            if (u > std::uint64_t(std::numeric_limits<int>::max()))
                return std::nullopt;
            return static_cast<int>(u);
        }
        const auto i = v.get<std::int64_t>();
        if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
            return std::nullopt;
        return static_cast<int>(i);
    }
    if (v.is_number_float()) {
        // 32.0 is still a whole number; 32.5 is not.
        const double d = v.get<double>();
        // The range is tested before the cast, because casting a double that does not fit into an
        // int is undefined behaviour.
        if (!std::isfinite(d) || d != std::trunc(d) || d < std::numeric_limits<int>::min() ||
            d > std::numeric_limits<int>::max())
            return std::nullopt;
        return static_cast<int>(d);
    }
    return std::nullopt;
}

} // namespace

Result<SpriteManifest> SpriteManifest::fromJson(const nlohmann::json& j) {
    if (!j.is_object())
        return unreadable("not an object");
    SpriteManifest m;
    // An explicit null counts as an absent member, here and for the two maps below. An empty
    // object is different: it leaves a map that is present but empty, and toJson writes it out
    // again.
    if (auto it = j.find("frameWidth"); it != j.end() && !it->is_null()) {
        auto w = asInt(*it);
        if (!w)
            return unreadable("\"frameWidth\" is not an integer");
        m.frameWidth = *w;
    }
    if (auto it = j.find("fps"); it != j.end() && !it->is_null()) {
        if (!it->is_object())
            return unreadable("\"fps\" is not an object");
        std::map<std::string, double> fps;
        for (const auto& [key, value] : it->items()) {
            if (!value.is_number())
                return unreadable("\"fps\" holds a value that is not a number");
            fps[key] = value.get<double>();
        }
        m.fps = std::move(fps);
    }
    if (auto it = j.find("durations"); it != j.end() && !it->is_null()) {
        if (!it->is_object())
            return unreadable("\"durations\" is not an object");
        std::map<std::string, std::vector<double>> durations;
        for (const auto& [key, value] : it->items()) {
            if (!value.is_array())
                return unreadable("\"durations\" holds a value that is not a list");
            std::vector<double> list;
            for (const auto& d : value) {
                if (!d.is_number())
                    return unreadable("\"durations\" holds a value that is not a number");
                list.push_back(d.get<double>());
            }
            durations[key] = std::move(list);
        }
        m.durations = std::move(durations);
    }
    return m;
}

Result<SpriteManifest> SpriteManifest::parse(std::string_view text) {
    auto j = JsonText::parse(text);
    if (!j)
        return unreadable(j.error().message);
    return fromJson(*j);
}

nlohmann::json SpriteManifest::toJson() const {
    nlohmann::json j = nlohmann::json::object();
    if (frameWidth)
        j["frameWidth"] = *frameWidth;
    if (fps)
        j["fps"] = *fps;
    if (durations)
        j["durations"] = *durations;
    return j;
}

} // namespace px
