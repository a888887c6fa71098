/*
 * Builds the JSON sent to the service from the cats, the dogs and the SyncState lent to it. body
 * looks up each cat's stamp and service id by local id and asks petState for its state through
 * heldState, while stateObject layers the sources such a state is made of. keptDog stands apart:
 * it reads no member and needs no SyncState.
 */
#include "kit/api/PetSyncPush.h"

#include <cmath>

namespace px {

using nlohmann::json;

namespace {

std::optional<json> heldState(const PetSyncPush& push, const std::string& id) {
    if (!push.petState)
        return std::nullopt;
    auto s = push.petState(id);
    if (!s || !s->is_object() || s->empty())
        return std::nullopt;
    return s;
}

} // namespace

json PetSyncPush::body() const {
    // Stands in for a null state: cats then go out with stamp 0 and no petId, and no tombstones
    // are added.
    static const SyncState none;
    const SyncState& s = state ? *state : none;
    json pets = json::array();
    for (const auto& cat : cats) {
        json e = {{"id", cat.id}, {"species", "katze"}, {"profile", toJson(cat)}};
        auto stamp = s.updatedAt.find(cat.id);
        e["updatedAt"] = stamp == s.updatedAt.end() ? std::int64_t(0) : stamp->second;
        if (auto pid = s.petIds.find(cat.id); pid != s.petIds.end())
            e["petId"] = pid->second;
        if (auto st = heldState(*this, cat.id))
            e["state"] = std::move(*st);
        pets.push_back(std::move(e));
    }
    // A dog goes out only for its state, without a profile; one that has no state is skipped.
    for (const auto& dog : dogs)
        if (auto st = heldState(*this, dog.id))
            pets.push_back(
                {{"id", dog.id}, {"species", "hund"}, {"updatedAt", 0}, {"state", std::move(*st)}});
    for (const auto& [id, stamp] : s.tombstones)
        pets.push_back({{"id", id}, {"deleted", true}, {"updatedAt", stamp}});
    return {{"pets", std::move(pets)}};
}

json PetSyncPush::keptDog(const CatProfile& dog) {
    json profile = {{"name", dog.name}, {"species", "dog"}, {"personality", toJson(dog.personality)}};
    if (dog.sprite)
        profile["sprite"] = *dog.sprite;
    return {{"id", dog.id}, {"species", "hund"}, {"updatedAt", 0}, {"profile", std::move(profile)}};
}

json PetSyncPush::stateObject(const std::optional<json>& remote, const std::map<std::string, double>& live,
                              std::optional<double> affection) {
    json s = remote && remote->is_object() ? *remote : json::object();
    // A value that is no number (NaN, infinity) cannot be written as JSON; the remote one stays.
    for (const auto& [key, value] : live)
        if (std::isfinite(value))
            s[key] = value;
    // Written last, so it wins over live: with a live affection of 0.4 and a hook value of 0.6,
    // 0.6 is sent.
    if (affection && std::isfinite(*affection))
        s["affection"] = *affection;
    return s;
}

} // namespace px
