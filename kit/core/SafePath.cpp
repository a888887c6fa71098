/*
 * Accepts an outside name as a path below a root only after checking its characters and then the
 * joined result.
 */
#include "kit/core/SafePath.h"

namespace px {

namespace {
bool alnum(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
} // namespace

bool isSafeComponent(std::string_view s) {
    // Requiring a letter or digit in front rules out "." and ".." as well as hidden names.
    if (s.empty() || s.size() > 64 || !alnum(s.front()))
        return false;
    for (char c : s)
        if (!alnum(c) && c != '.' && c != '_' && c != '-')
            return false;
    return true;
}

std::optional<std::filesystem::path> joinUnder(const std::filesystem::path& root,
                                               std::string_view component) {
    if (!isSafeComponent(component))
        return std::nullopt;
    auto base = root.lexically_normal();
    auto joined = (base / std::filesystem::path(component)).lexically_normal();
    auto rel = joined.lexically_relative(base);
    // A leading ".." means the path left the root; an empty result means no relative path exists.
    if (rel.empty() || *rel.begin() == "..")
        return std::nullopt;
    return joined;
}

} // namespace px
