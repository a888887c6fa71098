/*
 * Stores secrets in a map keyed by service and account, with one mutex held during each access; a
 * switch makes save, read and remove fail.
 */
#pragma once
#include "platform/Keychain.h"

#include <map>
#include <mutex>
#include <utility>

namespace px {

// A keychain in memory for tests; `available = false` behaves like a system without a secret
// service (every call fails).
class MemoryKeychain final : public Keychain {
  public:
    Result<void> save(const std::string& service, const std::string& account,
                      const std::string& value) override {
        std::lock_guard lock(mutex_);
        // Checked before anything changes, so a failed save leaves both the items and the count as
        // they were.
        if (!available)
            return unavailable();
        items_[{service, account}] = value;
        ++saves;
        return {};
    }
    Result<std::optional<std::string>> read(const std::string& service, const std::string& account) override {
        std::lock_guard lock(mutex_);
        if (!available)
            return unavailable();
        auto it = items_.find({service, account});
        // A missing item is a success holding an empty optional, which a caller can tell from the
        // error.
        if (it == items_.end())
            return std::optional<std::string>();
        return std::optional<std::string>(it->second);
    }
    Result<void> remove(const std::string& service, const std::string& account) override {
        std::lock_guard lock(mutex_);
        if (!available)
            return unavailable();
        // Erasing an absent item does nothing and still succeeds.
        items_.erase({service, account});
        return {};
    }

    // Returns a copy made under the lock, so the caller can walk it while other threads save.
    std::map<std::pair<std::string, std::string>, std::string> items() const {
        std::lock_guard lock(mutex_);
        return items_;
    }

    bool available = true;
    int saves = 0;

  private:
    static std::unexpected<Error> unavailable() { return fail("keychain", 1, "no secret service"); }
    // Mutable so that the const items() can lock it.
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, std::string> items_;
};

} // namespace px
