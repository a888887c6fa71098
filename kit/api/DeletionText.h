/*
 * Holds the German wording for deleting an account, from the question before the mail is sent to
 * the outcome. Most texts are constants; ask() and sent() build theirs at each call because they
 * name the address, which they insert as it is given.
 */
#pragma once
#include <string>

namespace px {

// The texts of the account deletion section.
namespace DeletionText {

inline constexpr const char* button = "Konto löschen";
inline std::string ask(const std::string& email) {
    return "Wir schicken dir eine E-Mail an " + email +
           ". Erst wenn du den Link darin im Browser bestätigst, wird dein Konto mit allen Tieren, Akten und "
           "Dokumenten gelöscht.";
}
inline constexpr const char* send = "E-Mail schicken";
inline constexpr const char* cancel = "Abbrechen";
inline std::string sent(const std::string& email) {
    return "Wir haben dir eine E-Mail an " + email +
           " geschickt. Klicke auf den Link darin und bestätige im Browser. Erst dann wird dein Konto "
           "gelöscht.";
}
// Fixed wording, not worked out from DeletionRequest::expiresAt, so a different lifetime of the
// link needs a change here too.
inline constexpr const char* linkValid = "Der Link gilt 24 Stunden.";
inline constexpr const char* withdraw = "Antrag zurückziehen";
inline constexpr const char* kept = "Dein Konto bleibt bestehen.";
inline constexpr const char* deleted = "Dein Konto wurde gelöscht.";
inline constexpr const char* offline = "Keine Verbindung";
inline constexpr const char* mailFailed =
    "Die E-Mail konnte gerade nicht verschickt werden. Bitte versuch es später noch einmal.";
inline constexpr const char* tooMany = "Zu viele Versuche. Bitte warte ein wenig.";

} // namespace DeletionText
} // namespace px
