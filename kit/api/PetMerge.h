#pragma once
#include "kit/api/PetSyncAnswer.h"
#include "kit/api/SyncState.h"
#include "kit/model/CatProfile.h"

#include <cstdint>
#include <vector>

namespace px {

// How the service's cats meet the local list. Newer stamps win, equal stamps keep the local
// version, a local deletion refuses any version not newer than itself, and only an explicit
// deletion from the service removes a local pet: a pet the answer does not mention stays.
struct PetMerge {
    // The list to keep: the merged one, or the local one unchanged.
    std::vector<CatProfile> list;
    // Whether `list` differs from the local list (and must be written).
    bool changed = false;
    // Whether pets were added that the service does not know by their local id yet, so the
    // result must be pushed once more.
    bool pushAgain = false;

    // Notes the local changes since the last scan or merge: a profile that is new or differs from
    // its snapshot is stamped with this scan's stamp (0 right after sign-in, so that every version
    // the service holds wins; else `nowMs`), and a profile that is gone becomes a tombstone with
    // that stamp (its stamp and service id stay). Ends the fresh state. Whether anything changed.
    static bool scan(const std::vector<CatProfile>& local, SyncState& state, std::int64_t nowMs);

    // Merges `cats` (answer order) into `local`, updating stamps, service ids, tombstones and the
    // snapshots of `state`. A merge that would leave no pet at all is not taken unless
    // `allowsEmpty`. `nowMs` stamps pets that arrive without a version of their own.
    static PetMerge apply(const std::vector<CatProfile>& local, const std::vector<ServerCat>& cats,
                          SyncState& state, std::int64_t nowMs, bool allowsEmpty = false);
};

} // namespace px
