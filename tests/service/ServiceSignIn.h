#pragma once
// Signing in to a running px-service as a device of an account, by the code the service hands back.
#include "kit/api/APIClient.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace px::test {

// A session token of the account `email` on the service at `base`, for a device of the kind
// `client` ("mac", "ios", ...) named `device` (unnamed when empty); empty when the service refused.
inline std::string signInOnService(const std::string& base, const std::string& email,
                                   const std::string& client, const std::string& device = {}) {
    px::APIClient api(base, std::nullopt);
    auto started = api.call("POST", "auth/start", {}, nlohmann::json{{"email", email}}, false);
    if (!started)
        return {};
    auto field = [](const std::string& body, const char* name) {
        auto j = nlohmann::json::parse(body, nullptr, false);
        return j.is_object() ? j.value(name, "") : std::string();
    };
    const std::string code = field(*started, "devCode");
    nlohmann::json verify{{"email", email}, {"code", code}, {"client", client}};
    if (!device.empty())
        verify["device"] = device;
    auto verified = api.call("POST", "auth/verify", {}, verify, false);
    return verified ? field(*verified, "token") : std::string();
}

} // namespace px::test
