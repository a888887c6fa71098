/*
 * Answers update questions from two sources: the signing team, read at construction, and the
 * defaults, read at each call. The team alone decides whether start() succeeds and whether an
 * explicit check returns the alert; the stored switch and feed address do not affect either.
 */
#include "app/core/Updater.h"

#include "app/core/Services.h"
#include "platform/AppIdentity.h"
#include "platform/Defaults.h"

#include <nlohmann/json.hpp>

namespace px {

Updater::Updater(const AppIdentity& identity, Defaults& defaults)
    : defaults_(defaults), team_(identity.teamIdentifier()) {}

Updater& Updater::shared() {
    static Updater updater(*services().appIdentity, *services().defaults);
    return updater;
}

bool Updater::start() {
    // Without a team the flag stays false; repeated calls give the same answer.
    if (team_)
        started_ = true;
    return started_;
}

UpdateAlert Updater::unsignedAlert() {
    return {
        "Updates nicht verfügbar",
        std::string(
            "Diese Version wurde selbst gebaut und nicht signiert. Updates gibt es für die Version von ") +
            website + "."};
}

std::optional<UpdateAlert> Updater::checkForUpdates() {
    if (!team_)
        return unsignedAlert();
    // A signed copy would ask its update channel here; none exists for this platform.
    return std::nullopt;
}

bool Updater::automaticChecks() const {
    const auto v = defaults_.value(automaticChecksKey);
    // A missing value or one that is no boolean counts as on, so only a stored false switches the
    // checks off.
    return !v || !v->is_boolean() || v->get<bool>();
}

void Updater::setAutomaticChecks(bool on) {
    defaults_.set(automaticChecksKey, on);
}

std::optional<std::string> Updater::feedURL() const {
    return defaults_.string(feedURLKey);
}

} // namespace px
