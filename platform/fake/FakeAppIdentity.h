/*
 * Answers identity queries from two public fields that can be reassigned at will; the team is
 * absent until one is set.
 */
#pragma once
#include "platform/AppIdentity.h"

namespace px {

class FakeAppIdentity final : public AppIdentity {
  public:
    std::optional<std::string> bundleIdentifier() const override { return bundle; }
    std::optional<std::string> teamIdentifier() const override { return team; }

    std::optional<std::string> bundle = "one.zeq.purrmanorix";
    std::optional<std::string> team;
};

} // namespace px
