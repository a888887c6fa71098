#include "kit/core/HomeFolder.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace px {

std::optional<std::filesystem::path> homeFolder() {
    if (const char* h = std::getenv("HOME"); h && *h == '/')
        return std::filesystem::path(h);
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir == '/')
        return std::filesystem::path(pw->pw_dir);
    return std::nullopt;
}

} // namespace px
