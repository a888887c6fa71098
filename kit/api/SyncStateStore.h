#pragma once
#include "kit/api/AccountSession.h"
#include "kit/api/SyncState.h"

#include <string>

namespace px {

// Where the profile sync keeps its bookkeeping: one JSON document under one key of the user
// defaults, read once when the sync is made and written whole after every change.
class SyncStateStore {
  public:
    static constexpr const char* defaultKey = "Purrmanorix.sync.v1";

    SyncStateStore(AccountSession::Storage storage, std::string key = defaultKey)
        : storage_(std::move(storage)), key_(std::move(key)) {}

    // The stored state; the empty state when nothing is stored or it cannot be read (the next save
    // overwrites it).
    SyncState load() const;
    void save(const SyncState& state) const;

    const std::string& key() const { return key_; }

  private:
    AccountSession::Storage storage_;
    std::string key_;
};

} // namespace px
