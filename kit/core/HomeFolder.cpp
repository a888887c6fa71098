/*
 * Works out the home folder and the XDG folders from the environment, without checking that they
 * exist. The XDG lookups share xdgFolder, which falls back to homeFolder and through it to the
 * password database.
 */
#include "kit/core/HomeFolder.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace px {

namespace {

// The XDG rule: a relative value is invalid and ignored.
std::optional<std::filesystem::path> xdgFolder(const char* variable, const char* underHome) {
    // An empty value fails the slash test as well and so counts as not set.
    if (const char* x = std::getenv(variable); x && *x == '/')
        return std::filesystem::path(x);
    if (auto home = homeFolder())
        return *home / underHome;
    return std::nullopt;
}

} // namespace

std::optional<std::filesystem::path> homeFolder() {
    if (const char* h = std::getenv("HOME"); h && *h == '/')
        return std::filesystem::path(h);
    // The entry may sit in static storage that a later lookup overwrites, so its folder is copied
    // out at once.
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir == '/')
        return std::filesystem::path(pw->pw_dir);
    return std::nullopt;
}

std::optional<std::filesystem::path> configHome() {
    return xdgFolder("XDG_CONFIG_HOME", ".config");
}

std::optional<std::filesystem::path> dataHome() {
    return xdgFolder("XDG_DATA_HOME", ".local/share");
}

std::optional<std::filesystem::path> cacheHome() {
    return xdgFolder("XDG_CACHE_HOME", ".cache");
}

} // namespace px
