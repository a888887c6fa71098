#pragma once
#include "kit/core/TimeZone.h"
#include "platform/OwnService.h"

#include <optional>
#include <string>

namespace px {

// What the account tab says and where its buttons lead.
namespace AccountTexts {

inline constexpr const char* signedOutTitle = "Purrmanorix-Konto";
inline constexpr const char* signedInTitle = "Angemeldet";
inline constexpr const char* emailField = "E-Mail-Adresse";
inline constexpr const char* sendCode = "Code schicken";
inline constexpr const char* codeField = "6-stelliger Code";
inline constexpr const char* signIn = "Anmelden";
inline constexpr const char* otherAddress = "Andere Adresse";
inline constexpr const char* healthTitle = "Gesundheitsakte";
inline constexpr const char* healthText = "Impfungen, Wurmkuren, Tierarztbesuche, Gewicht und Befunde für "
                                          "alle deine Tiere, mit Erinnerungen per E-Mail.";
inline constexpr const char* healthButton = "Gesundheitsakte öffnen";
inline constexpr const char* signOut = "Abmelden";
inline constexpr const char* learnMore = "Mehr erfahren";

// The explanation above the sign-in form, naming the product site; for the service on this
// computer (`local`) what is true of it: no site, no mail, nothing leaves the computer.
std::string signedOutIntro(const std::string& host, bool local);
// The explanation under the signed-in address, likewise.
std::string signedInIntro(const std::string& host, bool local);
// "Wir haben einen Code an <address as typed> geschickt. Er gilt 15 Minuten."
std::string codeSent(const std::string& email);
// "Gleicht ab …" while a sync round runs, else "Jetzt abgleichen".
std::string syncButton(bool syncing);
// "Zuletzt HH:mm" of the last sync (seconds since 1970).
std::string lastSync(double seconds, const TimeZone& zone);
// The problem line: the session's notice while signed out, else what keeps the user's own service
// from answering, else the last sync error.
std::optional<std::string> problemLine(bool signedIn, const std::optional<std::string>& notice,
                                       const std::optional<std::string>& syncError,
                                       const std::optional<std::string>& service = std::nullopt);
// What the user's own service is doing while it does not answer: starting, started again after it
// ended, failing to start. None while it answers, and when there is no service to start.
std::optional<std::string> serviceLine(const OwnServiceStatus& status);
// A folder of the service's site: the base address with `folder` appended.
std::string sitePage(const std::string& base, const std::string& folder);

} // namespace AccountTexts

} // namespace px
