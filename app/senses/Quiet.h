#pragma once

namespace px {

struct SettingsValues;

// When the pets keep their voices down: the species switches, the volume, the pause, the quiet
// hours and calls.
namespace quiet {

// Whether the whole hour of `hour` (local time in hours) lies in the settings' quiet hours.
// A period whose end is before its start wraps past midnight; equal bounds are never quiet.
bool inQuietHours(const SettingsValues& s, double hour);

// Whether cats (or, with `dog`, dogs) may make themselves heard now.
bool voicesAllowed(const SettingsValues& s, bool dog, double hour, bool inCall);

// Whether the short item and panel sounds may play: only the volume and calls silence them.
bool systemSoundsAllowed(const SettingsValues& s, bool inCall);

} // namespace quiet
} // namespace px
