#pragma once
// Signing in to a running px-service as a device of an account, by the code the service hands back.
#include "kit/api/APIClient.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace px::test {

// A session token of the account `email` on the service at `base`, for a device of the kind
// `client` ("mac", "ios", ...) named `device` (unnamed when empty); empty when the service refused,
// and then `why` (when given) tells which step failed and how.
inline std::string signInOnService(const std::string& base, const std::string& email,
                                   const std::string& client, const std::string& device = {},
                                   std::string* why = nullptr) {
    auto failed = [&](const char* step, const px::APIError& e) {
        if (why)
            *why = std::string(step) + ": " + e.message + " (status " + std::to_string(e.status) + ")";
        return std::string();
    };
    px::APIClient api(base, std::nullopt);
    auto started = api.call("POST", "auth/start", {}, nlohmann::json{{"email", email}}, false);
    if (!started)
        return failed("auth/start", started.error());
    auto field = [](const std::string& body, const char* name) {
        auto j = nlohmann::json::parse(body, nullptr, false);
        return j.is_object() ? j.value(name, "") : std::string();
    };
    const std::string code = field(*started, "devCode");
    nlohmann::json verify{{"email", email}, {"code", code}, {"client", client}};
    if (!device.empty())
        verify["device"] = device;
    auto verified = api.call("POST", "auth/verify", {}, verify, false);
    if (!verified)
        return failed("auth/verify", verified.error());
    return field(*verified, "token");
}

} // namespace px::test
