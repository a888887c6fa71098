#pragma once
#include "kit/core/Error.h"

#include <optional>
#include <string>

namespace px {

// Generic passwords in the user's keychain, one per (service, account). The calls block (the
// Linux backend talks to the Secret Service over D-Bus): run them off the main thread.
class Keychain {
  public:
    virtual ~Keychain() = default;

    // Stores the value, replacing an item of the same service and account in place (never a
    // delete first, so a failure leaves the old item), then reads it back: success means the value
    // is there.
    virtual Result<void> save(const std::string& service, const std::string& account,
                              const std::string& value) = 0;
    // The value, absent when there is no item; an error when the keychain cannot be asked.
    virtual Result<std::optional<std::string>> read(const std::string& service,
                                                    const std::string& account) = 0;
    // Removes the item; no item is no error.
    virtual Result<void> remove(const std::string& service, const std::string& account) = 0;
};

} // namespace px
