#include "kit/api/SyncStateStore.h"

namespace px {

SyncState SyncStateStore::load() const {
    if (!storage_.read)
        return {};
    return SyncState::fromStored(storage_.read(key_));
}

void SyncStateStore::save(const SyncState& state) const {
    if (storage_.write)
        storage_.write(key_, state.toJson());
}

} // namespace px
