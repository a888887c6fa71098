/*
 * Reads a pending deletion from JSON; a time written as a floating-point number, such as 5.0, is
 * refused like a missing one.
 */
#include "kit/api/DeletionRequest.h"

namespace px {

std::optional<DeletionRequest> DeletionRequest::fromJSON(const nlohmann::json& j) {
    if (!j.is_object())
        return std::nullopt;
    auto e = j.find("email");
    auto x = j.find("expiresAt");
    if (e == j.end() || !e->is_string() || x == j.end() || !x->is_number_integer())
        return std::nullopt;
    return DeletionRequest{e->get<std::string>(), x->get<std::int64_t>()};
}

} // namespace px
