#pragma once
#include "platform/AppIdentity.h"

namespace px {

// Linux programs carry no bundle and no code signature: the identifier is the program's fixed one,
// and there is never a signing team, so nothing updates itself.
class LinuxAppIdentity final : public AppIdentity {
  public:
    std::optional<std::string> bundleIdentifier() const override { return "one.zeq.purrmanorix"; }
    std::optional<std::string> teamIdentifier() const override { return std::nullopt; }
};

} // namespace px
