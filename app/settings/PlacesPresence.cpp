/*
 * Answers the presence sections by passing each question and action on to Places or to the model
 * it hands out. No presence state is kept here, so an answer reflects the moment of the call. The
 * change signals of both are merged into one, which tells listeners to read again.
 */
#include "app/settings/PlacesPresence.h"

#include "app/account/Places.h"
#include "kit/presence/PetPlaces.h"

namespace px {

PlacesPresence::PlacesPresence(Places& places) : places_(places) {
    placesChanged_ = places_.changed.connect([this] { changed_.emit(); });
    modelChanged_ = places_.model().changed.connect([this] { changed_.emit(); });
}

std::vector<PlaceRow> PlacesPresence::overview() const {
    std::vector<PlaceRow> rows;
    // The values are matched to PlaceRow's fields by position, so a new order there must be
    // followed here.
    for (const auto& r : places_.overview())
        rows.push_back({r.id, r.name, r.dog, r.here, r.text, r.coming, r.leaving});
    return rows;
}

bool PlacesPresence::canCall(const std::string& id) const {
    return places_.canCall(id);
}

void PlacesPresence::call(const std::string& id) {
    places_.call(id);
}

bool PlacesPresence::canSendAway(const std::string& id) const {
    return places_.model().canSendAway(id);
}

void PlacesPresence::sendAway(const std::string& id) {
    places_.model().sendAway(id);
}

bool PlacesPresence::offline() const {
    return places_.model().offline();
}

std::optional<std::string> PlacesPresence::notice() const {
    return places_.model().notice();
}

std::vector<PetDevice> PlacesPresence::devices() const {
    const auto& status = places_.model().status();
    // Without a status the caller gets an empty list, the same as for a status that names no
    // devices.
    return status ? status->devices : std::vector<PetDevice>{};
}

std::string PlacesPresence::petNames(const PetDevice& device) const {
    return places_.petNames(device);
}

std::string PlacesPresence::deviceName() const {
    return places_.deviceName();
}

std::string PlacesPresence::systemName() const {
    return places_.ownName();
}

void PlacesPresence::rename(const std::string& name, std::function<void()> done) {
    // The callback is handed on; DeviceNameEditor relies on it to end its saving state.
    places_.rename(name, std::move(done));
}

void PlacesPresence::refresh() {
    places_.model().refresh();
}

} // namespace px
