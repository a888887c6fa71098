#pragma once
#include <optional>
#include <string>

namespace px {

// Who the running copy of the program is.
class AppIdentity {
  public:
    virtual ~AppIdentity() = default;
    // The application's identifier, the name of its own defaults domain's owner.
    virtual std::optional<std::string> bundleIdentifier() const = 0;
    // The code-signing team of the running copy; absent for a copy nobody signed.
    virtual std::optional<std::string> teamIdentifier() const = 0;
};

} // namespace px
