#pragma once
#include "kit/core/Signal.h"
#include "kit/presence/PlacesStatus.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace px {

// One pet as the presence sections list it.
struct PlaceRow {
    std::string id;
    std::string name;
    bool dog = false;
    bool here = false;
    std::string text; // where the pet is, for display
    bool coming = false;
    bool leaving = false;

    bool operator==(const PlaceRow&) const = default;
};

// What the account tab's presence sections read and do: the app's presence side provides it over
// the one presence controller of the process.
class PresenceSource {
  public:
    virtual ~PresenceSource() = default;
    virtual std::vector<PlaceRow> overview() const = 0;
    virtual bool canCall(const std::string& id) const = 0;
    virtual void call(const std::string& id) = 0;
    virtual bool canSendAway(const std::string& id) const = 0;
    virtual void sendAway(const std::string& id) = 0;
    // The last presence request failed.
    virtual bool offline() const = 0;
    // An announcement (a pet arrived) or an error text.
    virtual std::optional<std::string> notice() const = 0;
    // The account's devices in the service's order; none while nothing is known.
    virtual std::vector<PetDevice> devices() const = 0;
    // The names of the pets on a device, joined the German way ("" for none).
    virtual std::string petNames(const PetDevice& device) const = 0;
    // This computer's name for the account, and its own name when the user gave none.
    virtual std::string deviceName() const = 0;
    virtual std::string systemName() const = 0;
    // Stores the name (trimmed, at most 60 characters; cleared: the computer's own name) and
    // tells the service; `done` runs once that is over.
    virtual void rename(const std::string& name, std::function<void()> done) = 0;
    // Asks the service where everything is now.
    virtual void refresh() = 0;
    // After every change of what the above give.
    virtual Signal<>& changed() = 0;
};

} // namespace px
