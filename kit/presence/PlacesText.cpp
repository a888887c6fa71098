/*
 * Assembles German presence phrases by joining fixed words with the names passed in, and formats
 * instants as local clock times. The phrases are independent of each other, except that backAround
 * gets its time from clockTime.
 */
#include "kit/presence/PlacesText.h"

#include "kit/onboarding/OnboardingText.h"

namespace px::PlacesText {

std::string removeDevices() {
    return "Geräte entfernst du auf " + std::string(OnboardingText::siteHost) + " im Konto.";
}

std::string on(const std::string& device) {
    return "auf " + device;
}

std::string leavingTo(const std::string& device) {
    return "unterwegs zu " + device;
}

std::string coming(const std::string& pet) {
    return pet + " kommt gleich";
}

std::string comesSoon(const std::string& pet) {
    return pet + " kommt bald von selbst";
}

std::string goesForWalk(const std::string& pet) {
    return pet + " geht Gassi.";
}

std::string movedTo(const std::string& pet, const std::string& device) {
    return pet + " ist jetzt auf " + device + ".";
}

std::string movedOut(const std::string& pet) {
    return pet + " ist jetzt draußen.";
}

std::string backFromWalk(const std::string& pet) {
    return pet + " ist vom Gassi zurück.";
}

// Expects seconds, while the leave and walk times in a snapshot are milliseconds. The zone is
// asked for its offset at this very instant, so the result follows offset changes over the year. A
// local value of 47100 is minute 785 and gives "13:05".
std::string clockTime(std::int64_t seconds, const TimeZone& zone) {
    std::int64_t local = seconds + zone.offset(seconds);
    // Floor division, so instants before 1970 still fall on the right minute of their day.
    std::int64_t minuteOfDay = ((local / 60) % 1440 + 1440) % 1440;
    // Division truncates toward zero, so a negative partial minute lands one too late: -30 gives
    // minute 0, and stepping back by adding 1439 modulo 1440 yields 23:59.
    if (local < 0 && local % 60 != 0)
        minuteOfDay = (minuteOfDay + 1439) % 1440;
    int h = int(minuteOfDay / 60), m = int(minuteOfDay % 60);
    std::string text;
    text += char('0' + h / 10);
    text += char('0' + h % 10);
    text += ':';
    text += char('0' + m / 10);
    text += char('0' + m % 10);
    return text;
}

std::string backAround(std::int64_t seconds, const TimeZone& zone) {
    return "zurück gegen " + clockTime(seconds, zone);
}

} // namespace px::PlacesText
