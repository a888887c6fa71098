#pragma once
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace px {

class DefaultsDomains;

// Takes the settings and custom sprites of the program's earlier versions over, once, before
// anything reads the settings. Its one trace is the flag `doneKey`.
namespace DefaultsMigration {

// The earlier versions' identifiers, newest first. A development build looks for them with ".dev".
inline constexpr std::array<std::string_view, 3> oldDomains{
    "one.zeq.nelotrixawumbi", "one.zeq.nelo-trixa-wumbi", "io.github.zeq.nelotrixawumbi"};
inline constexpr const char* doneKey = "Purrmanorix.migratedFromOldBundleID";
inline constexpr std::string_view oldPrefix = "NeloTrixaWumbi.";
inline constexpr std::string_view newPrefix = "Purrmanorix.";
inline constexpr const char* oldSettingsKey = "NeloTrixaWumbi.settings.v1";
inline constexpr const char* settingsKey = "Purrmanorix.settings.v1";
inline constexpr const char* oldSpritesFolder = "Nelo Trixa Wumbi";
inline constexpr const char* spritesFolder = "Purrmanorix";

// The updater's own keys ("SU" and a capital letter) travel with the settings under their names.
bool isUpdaterKey(std::string_view key);

// The migration. `ownIdentifier` is the running program's identifier (nothing happens without
// one); `dataFolder` holds the custom sprite folders of both names. Returns the identifier whose
// settings were taken over, if any.
std::optional<std::string> run(DefaultsDomains& domains, const std::optional<std::string>& ownIdentifier,
                               const std::filesystem::path& dataFolder);

// The folder the custom sprite folders live in ($XDG_DATA_HOME); empty without a home folder,
// and then no sprites are copied.
std::filesystem::path dataFolder();

} // namespace DefaultsMigration

} // namespace px
