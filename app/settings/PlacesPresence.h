/*
 * Adapts Places to the PresenceSource interface, so the account tab's sections work without
 * knowing Places. It holds a reference, a signal of its own and two subscriptions that feed this
 * signal.
 */
#pragma once
#include "app/settings/PresenceSettings.h"

namespace px {

class Places;

// The account tab's presence sections over the program's presence side.
class PlacesPresence final : public PresenceSource {
  public:
    explicit PlacesPresence(Places& places);

    std::vector<PlaceRow> overview() const override;
    bool canCall(const std::string& id) const override;
    void call(const std::string& id) override;
    bool canSendAway(const std::string& id) const override;
    void sendAway(const std::string& id) override;
    bool offline() const override;
    std::optional<std::string> notice() const override;
    std::vector<PetDevice> devices() const override;
    std::string petNames(const PetDevice& device) const override;
    std::string deviceName() const override;
    std::string systemName() const override;
    void rename(const std::string& name, std::function<void()> done) override;
    void refresh() override;
    Signal<>& changed() override { return changed_; }

  private:
    // Not owned: the object behind it must outlive this one.
    Places& places_;
    Signal<> changed_;
    // Declared after changed_, so both are destroyed before the signal that their handlers emit.
    Connection placesChanged_, modelChanged_;
};

} // namespace px
