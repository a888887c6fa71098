#pragma once
#include <filesystem>
#include <optional>

namespace px {

// The user's home folder: $HOME when it is an absolute path, else the account's entry in the
// password database. Absent when neither has one.
std::optional<std::filesystem::path> homeFolder();

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute path, else
// <home>/.config. Absent without a home: a shared folder such as /tmp is never used in its place,
// since any local user could plant files there.
std::optional<std::filesystem::path> configHome();

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else <home>/.local/share.
// Absent without a home, as above.
std::optional<std::filesystem::path> dataHome();

// The user's cache folder: $XDG_CACHE_HOME when it is an absolute path, else <home>/.cache.
// Absent without a home, as above.
std::optional<std::filesystem::path> cacheHome();

} // namespace px
