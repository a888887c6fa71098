#pragma once
#include <filesystem>
#include <optional>

namespace px {

// The user's home folder: $HOME when it is an absolute path, else the account's entry in the
// password database. Absent when neither has one.
std::optional<std::filesystem::path> homeFolder();

} // namespace px
