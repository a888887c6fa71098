#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace px {

// Where one pet is: on this device, on another device of the account, or outside (on none).
struct PetPlace {
    enum class Kind { here, device, outside };
    Kind kind = Kind::outside;
    // The other device's id; only meaningful for Kind::device.
    std::string device;

    static PetPlace here() { return {Kind::here, {}}; }
    static PetPlace onDevice(std::string id) { return {Kind::device, std::move(id)}; }
    static PetPlace outside() { return {Kind::outside, {}}; }

    bool isHere() const { return kind == Kind::here; }
    bool isOutside() const { return kind == Kind::outside; }
    bool isDevice() const { return kind == Kind::device; }

    bool operator==(const PetPlace& o) const {
        return kind == o.kind && (kind != Kind::device || device == o.device);
    }
};

// One device of the account.
struct PetDevice {
    std::string id;
    std::string client;
    std::string name;
    bool current = false;
    std::optional<std::int64_t> lastSeen;
    bool active = false;
    int pets = 0;

    bool operator==(const PetDevice&) const = default;
};

// A pet on its way out of this device: start and end of the departure window (ms since 1970).
struct PetLeave {
    std::int64_t since = 0;
    std::int64_t until = 0;
    bool operator==(const PetLeave&) const = default;
};

// A dog out on a walk, due back at `until` (ms since 1970).
struct PetWalk {
    std::int64_t until = 0;
    bool operator==(const PetWalk&) const = default;
};

// A move the service has ordered and that has not completed.
struct PetMove {
    std::optional<std::string> to; // absent for a move to the outside
    bool here = false;             // the target is this device
    std::int64_t at = 0;
    std::string why; // "ruf", "folgt", "gassi" or another word

    // Anything but following and walking counts as a call, an empty reason included.
    bool isCall() const { return why != "folgt" && why != "gassi"; }
    bool follows() const { return why == "folgt"; }
    bool isGassi() const { return why == "gassi"; }

    bool operator==(const PetMove&) const = default;
};

// One pet with its place.
struct PlacedPet {
    std::string id;    // the key everything in presence uses; the profile id on the desktop
    std::string petId; // a second id the service may send; equal to id otherwise
    std::string name;
    std::string species; // "hund" marks a dog
    PetPlace place;
    std::int64_t since = 0;
    std::optional<PetMove> move;
    std::optional<PetLeave> leave;
    std::optional<PetWalk> walk;

    bool isDog() const { return species == "hund"; }
    bool operator==(const PlacedPet&) const = default;
};

// One snapshot of where every pet of the account is.
struct PlacesStatus {
    std::vector<PetDevice> devices;
    std::map<std::string, PetPlace> places;
    std::set<std::string> called;
    std::vector<PlacedPet> pets;

    PlacesStatus() = default;
    PlacesStatus(std::vector<PetDevice> devices, std::map<std::string, PetPlace> places,
                 std::set<std::string> called, std::vector<PlacedPet> pets)
        : devices(std::move(devices)), places(std::move(places)), called(std::move(called)),
          pets(std::move(pets)) {}

    // The snapshot of a device and pet list: the first pet of an id decides its place, and a pet
    // with a call to this device (any reason but following or walking) is called.
    static PlacesStatus derive(std::vector<PetDevice> devices, std::vector<PlacedPet> pets);

    // The ids placed on this device (read from `places`).
    std::set<std::string> here() const;
    // The pets on this device that carry a departure (read from `pets`).
    std::set<std::string> leaving() const;
    // here minus leaving.
    std::set<std::string> staying() const;

    // The first pet of an id, and the first device of an id.
    const PlacedPet* pet(const std::string& id) const;
    const PetDevice* device(const std::string& id) const;

    bool operator==(const PlacesStatus&) const = default;

    // The stored form (the cache of the last known places).
    nlohmann::json toJson() const;
    // Reads the stored form; any missing or mistyped key fails the whole snapshot.
    static std::optional<PlacesStatus> fromJson(const nlohmann::json& j);
};

} // namespace px
