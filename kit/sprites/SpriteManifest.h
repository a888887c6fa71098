#pragma once
#include "kit/core/Error.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace px {

// The optional "sprite.json" of a custom sprite folder: how wide the frames are and how fast each
// strip plays. Keys of `fps` and `durations` are animation raw values.
struct SpriteManifest {
    // A manifest is a few lines; a larger file is not read.
    static constexpr std::uint64_t maxFileBytes = 1u << 20;

    std::optional<int> frameWidth;
    std::optional<std::map<std::string, double>> fps;
    std::optional<std::map<std::string, std::vector<double>>> durations;

    bool operator==(const SpriteManifest&) const = default;

    // A member of the wrong type makes the whole file unreadable; unknown members are ignored.
    static Result<SpriteManifest> fromJson(const nlohmann::json& j);
    static Result<SpriteManifest> parse(std::string_view text);
    // Absent members are left out.
    nlohmann::json toJson() const;
};

} // namespace px
