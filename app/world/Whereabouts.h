#pragma once
#include "kit/presence/PlacesStatus.h"

#include <optional>
#include <set>
#include <string>

namespace px {

// Where the pets are across the user's devices, as the household on this desktop needs it. This
// base answers as a computer that is every pet's only home: no status (so every pet belongs here),
// nobody leaving, and a pet going out through the flap is nothing to report.
class Whereabouts {
  public:
    virtual ~Whereabouts() = default;
    // The latest presence status; none before the first answer and after a sign-out.
    virtual std::optional<PlacesStatus> status() const { return std::nullopt; }
    // The pets the status lists as leaving this computer.
    virtual std::set<std::string> leaving() const { return {}; }
    // A pet went out through the flap: when presence expects it to leave, the departure is
    // reported to the service (noted "home: left <id>").
    virtual void wentOut(const std::string& petId) {}
};

} // namespace px
