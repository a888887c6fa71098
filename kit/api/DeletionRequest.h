#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace px {

// A pending request to delete the account: the address the confirmation mail went to and when
// its link expires (milliseconds since 1970).
struct DeletionRequest {
    std::string email;
    std::int64_t expiresAt = 0;

    bool operator==(const DeletionRequest&) const = default;

    nlohmann::json toJSON() const { return {{"email", email}, {"expiresAt", expiresAt}}; }
    // Both keys are required.
    static std::optional<DeletionRequest> fromJSON(const nlohmann::json& j);
};

} // namespace px
