/*
 * Brings the local cats and the service's answer together by comparing times per id. scan() comes
 * first: it holds the list against the last snapshot and stamps edits and deletions in the state.
 * apply() then lets the newer side win for each cat and rebuilds the snapshot from the result, so
 * an edit not scanned before would no longer be noticed as one. Deletions wait as tombstones until
 * an answer settles them.
 */
#include "kit/api/PetMerge.h"

#include <algorithm>
#include <set>

namespace px {

bool PetMerge::scan(const std::vector<CatProfile>& local, SyncState& state, std::int64_t nowMs) {
    // When fresh holds true the stamp is 0, so in apply() a service copy with any later time wins
    // over the local one; otherwise the edits count as made now.
    std::int64_t stamp = state.fresh.value_or(false) ? 0 : nowMs;
    // Even a fresh of false counts as a change, since resetting it alters the state.
    bool changed = state.fresh.has_value();
    state.fresh.reset();
    std::set<std::string> present;
    for (const auto& p : local) {
        present.insert(p.id);
        auto text = SyncState::snapshotText(p);
        auto it = state.snapshot.find(p.id);
        if (it != state.snapshot.end() && it->second == text)
            continue;
        state.updatedAt[p.id] = stamp;
        state.snapshot[p.id] = std::move(text);
        changed = true;
    }
    for (auto it = state.snapshot.begin(); it != state.snapshot.end();) {
        if (present.contains(it->first)) {
            ++it;
            continue;
        }
        state.tombstones[it->first] = stamp;
        it = state.snapshot.erase(it);
        changed = true;
    }
    return changed;
}

PetMerge PetMerge::apply(const std::vector<CatProfile>& local, const std::vector<ServerCat>& cats,
                         SyncState& state, std::int64_t nowMs, bool allowsEmpty) {
    std::vector<CatProfile> working = local;
    std::set<std::string> knownPetIds;
    for (const auto& [id, petId] : state.petIds)
        knownPetIds.insert(petId);
    std::set<std::string> mentioned;
    bool pushAgain = false;

    auto position = [&](const std::string& id) {
        return std::find_if(working.begin(), working.end(), [&](const CatProfile& p) { return p.id == id; });
    };

    for (const auto& cat : cats) {
        if (!cat.id) {
            // A pet made elsewhere.
            if (cat.deleted || knownPetIds.contains(cat.petId))
                continue;
            // A pet adopted or made on another device keeps the look it was chosen by, when the
            // service has one for it; else it starts as a new cat of its name.
            CatProfile p = cat.profile ? *cat.profile : CatProfile::makeNew(working);
            p.id = PetSyncAnswer::localIdForPet(cat.petId);
            p.name = cat.name;
            state.petIds[p.id] = cat.petId;
            state.updatedAt[p.id] = nowMs;
            // Keeps a second entry with the same petId in this answer from being added again.
            knownPetIds.insert(cat.petId);
            working.push_back(std::move(p));
            pushAgain = true;
            continue;
        }
        const std::string& id = *cat.id;
        mentioned.insert(id);
        state.petIds[id] = cat.petId;
        // Looked up anew for each cat, because push_back and erase make earlier iterators invalid.
        auto match = position(id);
        auto stamp = state.updatedAt.find(id);
        bool hasStamp = stamp != state.updatedAt.end();

        if (cat.deleted) {
            state.tombstones.erase(id);
            if (match == working.end()) {
                state.updatedAt.erase(id);
                continue;
            }
            // The cat stays when it was edited after the deletion: a stamp of 200 against 100
            // keeps it, 100 against 100 removes it.
            if ((hasStamp && stamp->second > cat.updatedAt) || (!hasStamp && cat.updatedAt < 0))
                continue;
            working.erase(match);
            state.updatedAt.erase(id);
            continue;
        }

        // The service has to be strictly newer: at 100 against 100 the local cat stays. Without a
        // local stamp, a service time of 0 or later is enough.
        bool taken = match == working.end() || (hasStamp && stamp->second < cat.updatedAt) ||
                     (!hasStamp && cat.updatedAt >= 0);
        if (!taken)
            continue;
        if (auto t = state.tombstones.find(id); t != state.tombstones.end()) {
            // A tombstone of 500 beats an update of 500; one of 501 brings the pet back.
            if (t->second >= cat.updatedAt)
                continue; // the local deletion wins and goes out again
            // Edited elsewhere after it was deleted here: the pet is back, its deletion void.
            state.tombstones.erase(t);
        }
        if (cat.profile) {
            CatProfile p = *cat.profile;
            p.id = id;
            if (match != working.end())
                *match = std::move(p);
            else
                working.push_back(std::move(p));
            state.updatedAt[id] = cat.updatedAt;
        } else if (match != working.end()) {
            match->name = cat.name;
            state.updatedAt[id] = cat.updatedAt;
        } else {
            CatProfile p = CatProfile::makeNew(working);
            p.id = id;
            p.name = cat.name;
            working.push_back(std::move(p));
            // Stamped with the present time instead of the service's, as the look was made up
            // here.
            state.updatedAt[id] = nowMs;
            pushAgain = true;
        }
    }

    // A tombstone lasts only while the answer still names its id.
    std::erase_if(state.tombstones, [&](const auto& t) { return !mentioned.contains(t.first); });

    PetMerge result;
    result.pushAgain = pushAgain;
    // An answer that would empty the list is more likely a service's mistake than the user's wish.
    if (working != local && (!working.empty() || allowsEmpty)) {
        result.list = std::move(working);
        result.changed = true;
    } else {
        // Also reached when emptying the list was refused; the cats then stay and `changed` is not
        // set.
        result.list = local;
    }
    state.snapshot.clear();
    for (const auto& p : result.list)
        state.snapshot[p.id] = SyncState::snapshotText(p);
    return result;
}

} // namespace px
