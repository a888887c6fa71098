#pragma once
#include <optional>
#include <string>

namespace px {

// The texts of the "Über" tab that depend on the build and the web site.
namespace AboutText {
// "Version 1.4 (27)"; "dev" and "0" stand in for what the build does not say.
std::string versionLine(const std::optional<std::string>& shortVersion,
                        const std::optional<std::string>& build);
// The version this program was built as, and the commit it was built from when it came from a
// git checkout.
std::optional<std::string> builtVersion();
std::optional<std::string> builtNumber();
// Where updates come from on this system, in place of an update switch.
inline constexpr const char* updates = "Updates kommen mit dem installierten Paket oder mit dem Quelltext.";
// The web site's host with its first letter capitalised, and its start page over HTTPS.
std::string siteLabel(const std::string& host);
std::string siteURL(const std::string& host);
} // namespace AboutText

} // namespace px
