#pragma once

namespace px {

// "PX_TEST_SETTINGS" names a folder: 3 s after the start the settings views open in windows of
// their own, and 6 s later the status panel and each of those windows are pictured into it
// ("menu.png", "settings-<name>.png") and the windows close. Without the variable nothing happens.
namespace SettingsSnapshots {

inline constexpr const char* variable = "PX_TEST_SETTINGS";
inline constexpr double openDelay = 3.0;
inline constexpr double saveDelay = 9.0;

// Called once at the start, on the main thread; only schedules the work.
void runIfAsked();

} // namespace SettingsSnapshots

} // namespace px
