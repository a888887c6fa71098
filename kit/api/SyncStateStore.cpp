/*
 * Loads and saves the sync bookkeeping through two storage functions. Either may be unset: loading
 * then gives the empty state, and saving does nothing.
 */
#include "kit/api/SyncStateStore.h"

#include "kit/core/StoredRecord.h"

namespace px {

SyncState SyncStateStore::load() const {
    if (!storage_.read)
        return {};
    auto stored = storage_.read(key_);
    if (!stored)
        return {};
    if (auto state = SyncState::decodeStored(*stored))
        return *state;
    storedRecord::startsAnew(key_, "not a sync state");
    return {};
}

void SyncStateStore::save(const SyncState& state) const {
    if (storage_.write)
        storage_.write(key_, state.toJson());
}

} // namespace px
