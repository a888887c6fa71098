#pragma once
#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>

namespace px {

// The state a pet carries from one device to the next, so that it keeps its needs and its
// affection when it moves.
struct PetState {
    // pet id -> ("affection", "hunger", "thirst", "bladder") -> value
    using Map = std::map<std::string, std::map<std::string, double>>;

    static constexpr const char* affectionKey = "affection";
    static constexpr const char* hungerKey = "hunger";
    static constexpr const char* thirstKey = "thirst";
    static constexpr const char* bladderKey = "bladder";
    // Affection never drops below this when it arrives from elsewhere.
    static constexpr double leastAffection = 0.05;

    double affection = 0, hunger = 0, thirst = 0, bladder = 0;

    bool operator==(const PetState&) const = default;

    // The numbers of the service's state objects (pet id -> object); other values are left out.
    static Map numbers(const std::map<std::string, nlohmann::json>& states);

    // The four values under their keys.
    std::map<std::string, double> values() const;

    // Takes the values present in `entry`, each brought into 0...1 (anything below 0 or not a
    // number becomes 0) and affection raised to at least 0.05; missing keys keep the value, other
    // keys are ignored. Whether affection was taken.
    bool adopt(const std::map<std::string, double>& entry);
};

} // namespace px
