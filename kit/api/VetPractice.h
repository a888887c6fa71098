#pragma once
#include "kit/api/APIClient.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace px {

// One veterinary practice as the service's directory describes it. Distances come from the
// service; nothing here computes, sorts or filters.
struct VetPractice {
    std::string id;
    std::string name;
    std::optional<std::string> street;
    std::optional<std::string> housenumber;
    std::optional<std::string> postcode;
    std::optional<std::string> city;
    std::optional<std::string> phone;
    std::optional<std::string> email;
    std::optional<std::string> website;
    std::optional<std::string> openingHours;
    bool emergency = false;
    double lat = 0;
    double lon = 0;
    std::optional<double> distanceKm;
    std::optional<std::string> url;

    bool operator==(const VetPractice&) const = default;

    // A practice object; absent when a required member is missing or any member has the wrong
    // type ("emergency" alone never makes a practice unreadable).
    static std::optional<VetPractice> fromJson(const nlohmann::json& j);
    // {"vets": [...]} as a whole: one unreadable practice makes the answer unreadable.
    static APIResult<std::vector<VetPractice>> readList(const std::string& body);

    // "Street 1, 12345 Town": the lines that are not empty.
    std::string address() const;
    // "tel:" and the first number's ASCII digits, with one "+" only at its start.
    std::optional<std::string> phoneURL() const;
    // The web site with "https://" added when it has no scheme; absent unless it is a valid http
    // or https address, so a directory entry can never open anything else.
    std::optional<std::string> websiteURL() const;
    // A link into the map service at the practice's position, named by it.
    std::optional<std::string> mapURL() const;
    // A coordinate in the shortest form that reads back the same, with "." and a whole number
    // keeping ".0".
    static std::string coordinate(double v);
    // "3,0 km".
    std::optional<std::string> distanceText() const;

    static const char* const attribution;
    static constexpr const char* mapBase = "https://www.openstreetmap.org/search";
};

// Whether a link may be handed to the desktop's opener: an http or https address with a host.
bool isWebLink(const std::string& url);

} // namespace px
