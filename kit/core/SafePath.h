#pragma once
#include <filesystem>
#include <optional>
#include <string_view>

namespace px {

// Ids and keys that come from outside (the service, a file) may name a folder or file only
// when they look like [A-Za-z0-9][A-Za-z0-9._-]{0,63}.
bool isSafeComponent(std::string_view s);

// root / component, when the component is safe and the result stays under root.
std::optional<std::filesystem::path> joinUnder(const std::filesystem::path& root, std::string_view component);

} // namespace px
