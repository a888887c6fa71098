/*
 * Turns the onboarding operations into requests on "me" and reads the account out of the answers.
 * The three operations differ in method and body and share send(), which passes a transport error
 * on unchanged and hands a successful body to decode().
 */
#include "kit/onboarding/OnboardingAPI.h"

namespace px {

APIResult<OnboardingStatus> OnboardingAPI::decode(const std::string& body) {
    return APIClient::decode<OnboardingStatus>(
        body, [](const nlohmann::json& j) -> std::optional<OnboardingStatus> {
            if (!j.is_object())
                return std::nullopt;
            auto user = j.find("user");
            if (user == j.end() || !user->is_object())
                return std::nullopt;
            OnboardingStatus status;
            // A missing or null household leaves the field unset, while a number there makes the
            // whole answer unreadable.
            if (auto h = user->find("household"); h != user->end() && !h->is_null()) {
                if (!h->is_string())
                    return std::nullopt;
                // A word this client does not know is no household, not an error.
                status.household = household::fromServer(h->get<std::string>());
            }
            // A missing or null flag counts as not completed.
            if (auto o = user->find("onboarded"); o != user->end() && !o->is_null()) {
                if (!o->is_boolean())
                    return std::nullopt;
                status.completed = o->get<bool>();
            }
            return status;
        });
}

void OnboardingAPI::send(const std::string& method, std::optional<nlohmann::json> body, Done done) {
    APIClient::start(client_.prepare(method, "me", {}, body, true), background_, queue_,
                     [done = std::move(done)](APIResult<std::string> r) {
                         if (!r)
                             return done(std::unexpected(r.error()));
                         done(decode(*r));
                     });
}

void OnboardingAPI::status(Done done) {
    send("GET", std::nullopt, std::move(done));
}

void OnboardingAPI::setHousehold(Household household, Done done) {
    // The service expects its own words, so Household::dogs goes out as "hunde" and not as the
    // stored "dogs". Each PATCH names just the field it changes.
    send("PATCH", nlohmann::json{{"household", std::string(household::serverValue(household))}},
         std::move(done));
}

void OnboardingAPI::complete(Done done) {
    send("PATCH", nlohmann::json{{"onboarded", true}}, std::move(done));
}

} // namespace px
