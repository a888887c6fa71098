#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace px {

// A stored document of a pet (its bytes are fetched on their own).
struct PetDocument {
    std::string id;
    std::string petId;
    std::optional<std::string> recordId;
    std::string name;
    std::string mime;
    std::int64_t size = 0;

    bool operator==(const PetDocument&) const = default;

    static std::optional<PetDocument> fromJson(const nlohmann::json& j);
};

} // namespace px
