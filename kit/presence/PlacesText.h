#pragma once
#include "kit/core/TimeZone.h"

#include <cstdint>
#include <string>

namespace px {

// Every German text presence shows. Names are inserted as they are.
namespace PlacesText {

inline constexpr const char* here = "hier";
inline constexpr const char* outside = "draußen";
inline constexpr const char* leavingOut = "geht gleich nach draußen";
inline constexpr const char* leavingForWalk = "geht gleich Gassi";
inline constexpr const char* onWalk = "beim Gassi";
inline constexpr const char* call = "Hierher rufen";
inline constexpr const char* sendAway = "Wegschicken";
inline constexpr const char* gassi = "Gassi gehen";
inline constexpr const char* offline = "Keine Verbindung";
inline constexpr const char* flap = "Die Katzenklappe geht auf …";
inline constexpr const char* devices = "Geräte";
inline constexpr const char* thisDevice = "Dieses Gerät";
inline constexpr const char* deviceName = "Name dieses Geräts";
inline constexpr const char* gassiUnavailable = "Gassi geht gerade nicht.";
// A device that the status does not list.
inline constexpr const char* otherDevice = "einem anderen Gerät";

std::string removeDevices();
std::string on(const std::string& device);
std::string leavingTo(const std::string& device);
std::string coming(const std::string& pet);
std::string comesSoon(const std::string& pet);
std::string goesForWalk(const std::string& pet);
std::string movedTo(const std::string& pet, const std::string& device);
std::string movedOut(const std::string& pet);
std::string backFromWalk(const std::string& pet);
// "HH:mm" of an instant (seconds since 1970) in the given zone, on the 24-hour clock.
std::string clockTime(std::int64_t seconds, const TimeZone& zone);
// "zurück gegen HH:mm" for an instant (seconds since 1970) in the given zone, on the 24-hour clock.
std::string backAround(std::int64_t seconds, const TimeZone& zone);

} // namespace PlacesText

} // namespace px
