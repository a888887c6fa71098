/*
 * Saves the sync bookkeeping as JSON and restores it. fromStored calls decodeStored, which unwraps
 * the document for fromJson; a document that does not fit gives nullopt, which fromStored turns
 * into an empty state, so a half-read one is not used. toJson and fromJson must agree on keys and
 * types, or a saved state is lost on the next load.
 */
#include "kit/api/SyncState.h"

namespace px {

using nlohmann::json;

namespace {

// Copies the object under key into out; false when it is missing or a value fails check. out may
// be partly filled by then, so the caller must drop it.
template <class V, class Check>
bool readMap(const json& j, const char* key, std::map<std::string, V>& out, Check check) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_object())
        return false;
    for (const auto& [k, v] : it->items()) {
        if (!check(v))
            return false;
        out.emplace(k, v.template get<V>());
    }
    return true;
}

} // namespace

std::string SyncState::snapshotText(const CatProfile& profile) {
    // nlohmann's objects keep their keys sorted; text that is no UTF-8 is replaced, not refused.
    return px::toJson(profile).dump(-1, ' ', false, json::error_handler_t::replace);
}

json SyncState::toJson() const {
    // Empty maps are written too, as {}, because fromJson refuses a document that lacks one of
    // these four.
    json j = {
        {"snapshot", snapshot}, {"updatedAt", updatedAt}, {"petIds", petIds}, {"tombstones", tombstones}};
    if (fresh)
        j["fresh"] = *fresh;
    if (dogs) {
        json list = json::array();
        for (const auto& d : *dogs)
            list.push_back(px::toJson(d));
        j["dogs"] = std::move(list);
    }
    return j;
}

std::optional<SyncState> SyncState::fromJson(const json& j) {
    if (!j.is_object())
        return std::nullopt;
    SyncState s;
    auto isString = [](const json& v) { return v.is_string(); };
    auto isInteger = [](const json& v) { return v.is_number_integer(); };
    if (!readMap(j, "snapshot", s.snapshot, isString) || !readMap(j, "updatedAt", s.updatedAt, isInteger) ||
        !readMap(j, "petIds", s.petIds, isString) || !readMap(j, "tombstones", s.tombstones, isInteger))
        return std::nullopt;
    if (auto f = j.find("fresh"); f != j.end() && !f->is_null()) {
        if (!f->is_boolean())
            return std::nullopt;
        // A stored false comes back as unset, so after a load fresh is either true or empty.
        if (f->get<bool>())
            s.fresh = true;
    }
    if (auto d = j.find("dogs"); d != j.end() && !d->is_null()) {
        if (!d->is_array())
            return std::nullopt;
        std::vector<CatProfile> dogs;
        for (const auto& e : *d) {
            auto p = profileFromJson(e);
            if (!p)
                return std::nullopt;
            dogs.push_back(std::move(*p));
        }
        s.dogs = std::move(dogs);
    }
    return s;
}

SyncState SyncState::fromStored(const std::optional<json>& stored) {
    if (!stored)
        return {};
    return decodeStored(*stored).value_or(SyncState{});
}

std::optional<SyncState> SyncState::decodeStored(const json& stored) {
    json doc = stored;
    // The document may be stored as an object or as text holding one; this parse throws nothing
    // and marks bad text as discarded.
    if (doc.is_string())
        doc = json::parse(doc.get<std::string>(), nullptr, false);
    if (doc.is_discarded())
        return std::nullopt;
    return fromJson(doc);
}

} // namespace px
