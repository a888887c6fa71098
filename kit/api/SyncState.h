#pragma once
#include "kit/model/CatProfile.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace px {

// The profile sync's bookkeeping, kept across restarts as one JSON document: what each local
// profile looked like at the last scan or merge, when it last changed, which service id belongs to
// it, which profiles were removed here and not yet confirmed, whether the bookkeeping was just
// started by a sign-in, and the account's dogs.
struct SyncState {
    // local profile id -> the profile's JSON text with sorted keys ("" when it cannot be encoded)
    std::map<std::string, std::string> snapshot;
    // local profile id -> stamp of its last change in ms since 1970; 0 right after sign-in
    std::map<std::string, std::int64_t> updatedAt;
    // local profile id -> the service's pet id
    std::map<std::string, std::string> petIds;
    // id of a locally removed profile -> stamp of the removal in ms
    std::map<std::string, std::int64_t> tombstones;
    // true from sign-in until the next local change scan; false is never written
    std::optional<bool> fresh;
    // the account's dogs as last read from the service; absent when there are none
    std::optional<std::vector<CatProfile>> dogs;

    bool operator==(const SyncState&) const = default;

    // The state a sign-in starts with: empty and fresh.
    static SyncState signedIn() {
        SyncState s;
        s.fresh = true;
        return s;
    }

    // A profile's snapshot text: its JSON with sorted keys.
    static std::string snapshotText(const CatProfile& profile);

    // "fresh" and "dogs" are left out when absent.
    nlohmann::json toJson() const;
    // The four maps are required, "fresh" and "dogs" may be missing; anything else mistyped makes
    // the whole document unreadable.
    static std::optional<SyncState> fromJson(const nlohmann::json& j);
    // A stored value: the document itself, or the bytes of its JSON text. Unreadable or missing
    // data gives the empty state.
    static SyncState fromStored(const std::optional<nlohmann::json>& stored);
    // The same for data that is there; absent when it does not decode.
    static std::optional<SyncState> decodeStored(const nlohmann::json& stored);
};

} // namespace px
