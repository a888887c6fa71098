/*
 * Composes the German account texts from the state passed in; nothing is stored here. serviceLine
 * describes the account service's condition, and problemLine picks the one message to show among
 * several candidates.
 */
#include "app/settings/AccountTexts.h"

#include "kit/presence/PlacesText.h"

#include <algorithm>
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
    // Converting NaN or infinity to an integer is undefined, so those become 0. Rounding goes
    // down, also before the epoch: -0.5 becomes -1.
    const double whole = std::isfinite(seconds) ? std::floor(seconds) : 0.0;
    return "Zuletzt " + PlacesText::clockTime(static_cast<std::int64_t>(whole), zone);
}

std::optional<std::string> problemLine(bool signedIn, const std::optional<std::string>& notice,
                                       const std::optional<std::string>& syncError,
                                       const std::optional<std::string>& service) {
    // The notice counts only while signed out, and there it wins over everything else.
    if (!signedIn && notice)
        return notice;
    // A service problem hides the sync error, which appears only when neither of the others
    // applies.
    if (service)
        return service;
    return syncError;
}

std::optional<std::string> serviceLine(const OwnServiceStatus& status) {
    using Phase = OwnServiceStatus::Phase;
    const std::string name = "Der Kontodienst px-service";
    // Stays empty when neither a signal nor an exit status is known, so the sentences below still
    // read correctly. With both set, the signal is the one named.
    std::string how;
    if (status.signal)
        how = " (Signal " + std::to_string(*status.signal) + ")";
    else if (status.exitStatus)
        how = " (Status " + std::to_string(*status.exitStatus) + ")";
    const std::string kept = " Was du inzwischen änderst, bleibt erhalten und wird danach abgeglichen.";
    switch (status.phase) {
    // No line in these two phases; passed to problemLine as its service, the empty result lets a
    // sync error through.
    case Phase::answering:
    case Phase::missing:
        return std::nullopt;
    // The reason only decides between a plain start and a restart after an end; its text is not
    // shown.
    case Phase::starting:
        if (status.reason.empty())
            return name + " startet.";
        return name + " wurde beendet" + how + " und startet gerade neu." + kept;
    case Phase::slow:
        return name + " antwortet noch nicht. Purrmanorix wartet weiter auf ihn." + kept;
    case Phase::away:
        return name + " wurde beendet" + how + " und wird gleich neu gestartet." + kept;
    case Phase::failed: {
        // Rounded up and held to at least 1, so the text never promises a retry in 0 seconds: a
        // pause of 0.2 gives "1 Sekunde", 2.1 gives "3 Sekunden".
        const long seconds = std::max(1L, std::lround(std::ceil(status.pause)));
        return name + " lässt sich nicht starten" + how + ". Purrmanorix versucht es in " +
               std::to_string(seconds) + (seconds == 1 ? " Sekunde" : " Sekunden") + " wieder." + kept;
    }
    }
    return std::nullopt;
}

// Joins with exactly one added slash, or none if the base already ends in one. An empty base
// yields "/" and the folder.
std::string sitePage(const std::string& base, const std::string& folder) {
    return base + (base.ends_with('/') ? "" : "/") + folder;
}

} // namespace px::AccountTexts
