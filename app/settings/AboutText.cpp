/*
 * Turns build macros and a host name into display strings. A macro that is not defined becomes an
 * empty optional, and versionLine puts its default in that place, so the macro checks stay out of
 * the formatting.
 */
#include "app/settings/AboutText.h"

// Written by the build: PX_VERSION, and PX_BUILD (the commit) when built from a checkout.
#include "BuildInfo.h"

#include <cctype>

namespace px::AboutText {

std::string versionLine(const std::optional<std::string>& shortVersion,
                        const std::optional<std::string>& build) {
    return "Version " + shortVersion.value_or("dev") + " (" + build.value_or("0") + ")";
}

std::optional<std::string> builtVersion() {
#ifdef PX_VERSION
    return std::string(PX_VERSION);
#else
    return std::nullopt;
#endif
}

std::optional<std::string> builtNumber() {
#ifdef PX_BUILD
    return std::string(PX_BUILD);
#else
    return std::nullopt;
#endif
}

std::string siteLabel(const std::string& host) {
    std::string label = host;
    // An empty host comes back empty. The cast below matters because toupper is undefined for
    // negative char values other than EOF.
    if (!label.empty())
        label[0] = char(std::toupper(static_cast<unsigned char>(label[0])));
    return label;
}

// Expects a bare host: the scheme is put in front unconditionally.
std::string siteURL(const std::string& host) {
    std::string lower = host;
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return "https://" + lower;
}

} // namespace px::AboutText
