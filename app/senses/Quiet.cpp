/*
 * Pure rules over the settings, an hour and a call flag; both sound checks share one volume
 * threshold.
 */
#include "app/senses/Quiet.h"
#include "app/core/AppSettings.h"

#include <cmath>

namespace px::quiet {

bool inQuietHours(const SettingsValues& s, double hour) {
    if (!s.quietHours || !std::isfinite(hour))
        return false;
    // Minutes are dropped: with quiet hours from 22 to 7, 23.5 gives 23 and 6.9 gives 6, both
    // quiet, while 7.0 is not.
    const int h = int(std::trunc(std::fmod(hour, 24.0)));
    const int from = s.quietFrom, to = s.quietTo;
    if (to < from)
        return h >= from || h < to;
    return from <= h && h < to;
}

bool voicesAllowed(const SettingsValues& s, bool dog, double hour, bool inCall) {
    if (!(dog ? s.dogSounds : s.catSounds))
        return false;
    if (!(s.soundVolume > 0.01) || s.paused || inQuietHours(s, hour))
        return false;
    return !(s.quietInCalls && inCall);
}

bool systemSoundsAllowed(const SettingsValues& s, bool inCall) {
    return s.soundVolume > 0.01 && !(s.quietInCalls && inCall);
}

} // namespace px::quiet
