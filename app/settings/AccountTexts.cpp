#include "app/settings/AccountTexts.h"

#include "kit/presence/PlacesText.h"

#include <cmath>

namespace px::AccountTexts {

std::string signedOutIntro(const std::string& host, bool local) {
    if (local)
        return "Dein Konto liegt auf diesem Computer, und nichts davon verlässt ihn. Kein Passwort: Du "
               "meldest "
               "dich mit einem Code an, ohne E-Mail. Wer noch kein Konto hat, bekommt so eins.";
    return "Mit einem Konto sind deine Tiere auf allen Geräten dieselben, und auf " + host +
           " führst du ihre Gesundheitsakte. Kein Passwort: Du bekommst einen Code per E-Mail. Wer noch kein "
           "Konto hat, bekommt so eins.";
}

std::string signedInIntro(const std::string& host, bool local) {
    if (local)
        return "Deine Tiere liegen in deinem Konto auf diesem Computer und werden von selbst abgeglichen: "
               "Name, "
               "Aussehen und Charakter.";
    return "Deine Tiere liegen in deinem Konto auf " + host +
           " und werden von selbst abgeglichen: Name, Aussehen und Charakter. Änderst du sie hier oder auf "
           "der "
           "Website, kommt das auf allen deinen Geräten an.";
}

std::string codeSent(const std::string& email) {
    return "Wir haben einen Code an " + email + " geschickt. Er gilt 15 Minuten.";
}

std::string syncButton(bool syncing) {
    return syncing ? "Gleicht ab …" : "Jetzt abgleichen";
}

std::string lastSync(double seconds, const TimeZone& zone) {
    const double whole = std::isfinite(seconds) ? std::floor(seconds) : 0.0;
    return "Zuletzt " + PlacesText::clockTime(static_cast<std::int64_t>(whole), zone);
}

std::optional<std::string> problemLine(bool signedIn, const std::optional<std::string>& notice,
                                       const std::optional<std::string>& syncError) {
    if (!signedIn && notice)
        return notice;
    return syncError;
}

std::string sitePage(const std::string& base, const std::string& folder) {
    return base + (base.ends_with('/') ? "" : "/") + folder;
}

} // namespace px::AccountTexts
