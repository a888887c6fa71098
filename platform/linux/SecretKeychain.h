#pragma once
#include "platform/Keychain.h"

namespace px {

// The keychain on the freedesktop Secret Service (GNOME Keyring, KeePassXC, KWallet) through
// libsecret. Items carry the attributes "service" and "account" and go to the default collection.
// Without a secret service on the session bus every call fails, and nothing is stored anywhere
// else.
class SecretKeychain final : public Keychain {
  public:
    Result<void> save(const std::string& service, const std::string& account,
                      const std::string& value) override;
    Result<std::optional<std::string>> read(const std::string& service, const std::string& account) override;
    Result<void> remove(const std::string& service, const std::string& account) override;
};

} // namespace px
