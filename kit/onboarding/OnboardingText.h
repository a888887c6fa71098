#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace px {

// The German words of onboarding, shared by every client of the service so that all of them greet,
// explain and ask alike. Some serve only clients with health records or a touch screen.
namespace OnboardingText {

inline constexpr std::string_view welcome = "Willkommen bei der Purrmanorix";
inline constexpr std::string_view intro =
    "Deine Tiere wohnen auf all deinen Geräten: Sie laufen über den Bildschirm, wollen gefüttert und "
    "gestreichelt werden und ziehen dorthin, wo du gerade bist.";
inline constexpr std::string_view account = "Damit sie dich überall finden, brauchst du ein Konto. Es kostet "
                                            "nichts, wir fragen nur nach deiner E-Mail-Adresse.";
inline constexpr std::string_view start = "Los geht’s";
inline constexpr std::string_view privacy = "Datenschutzerklärung";
// The product site; the privacy page and other links are built on it.
inline constexpr std::string_view siteHost = "purrmanorix.app";
inline constexpr std::string_view privacyURL = "https://purrmanorix.app/datenschutz/";
inline constexpr std::string_view household = "Wer wohnt bei dir?";
inline constexpr std::string_view pets = "Wer zieht ein?";
inline constexpr std::string_view ownCat = "Eigene Katze anlegen";
inline constexpr std::string_view ownDog = "Eigenen Hund anlegen";
inline constexpr std::string_view next = "Weiter";
inline constexpr std::string_view flap = "Die Katzenklappe geht auf …";
inline constexpr std::string_view back = "Zurück";
inline constexpr std::string_view haveAccount = "Ich habe schon ein Konto";
inline constexpr std::string_view characterTitle = "Jedes Tier hat seinen eigenen Kopf";
inline constexpr std::string_view characterText =
    "Sie schlafen, putzen sich, toben herum und holen sich ihre Streicheleinheiten ab. Was sie als "
    "Nächstes tun, entscheiden sie selbst.";
inline constexpr std::string_view travelTitle = "Sie folgen dir überallhin";
inline constexpr std::string_view travelText =
    "Durch die Katzenklappe ziehen deine Tiere dorthin, wo du gerade bist, vom Handy auf den Computer "
    "und zurück. Ruf sie her oder schick sie raus: Sie kommen, wenn ihnen danach ist.";
inline constexpr std::string_view careTitle = "Gut versorgt, jeden Tag";
inline constexpr std::string_view careText = "Impfungen, Termine und Befunde in einer Akte, mit Erinnerung, "
                                             "wenn etwas fällig ist. Und Tierärzte in deiner Nähe, auch im "
                                             "Notdienst.";
inline constexpr std::string_view careVetsOnly =
    "Tierärzte in deiner Nähe, auch im Notdienst: suchen, merken, anrufen.";
inline constexpr std::array<std::string_view, 3> careCards{"Impfung", "Erinnerung", "Tierarzt"};
inline constexpr std::array<std::string_view, 2> careCardsVetsOnly{"Tierarzt", "Notdienst"};
inline constexpr std::string_view accountTitle = "Ein Konto für alle Geräte";
inline constexpr std::array<std::string_view, 3> accountPoints{
    "Kein Passwort: Du bekommst einen Code per E-Mail.", "Deine Tiere sind auf jedem Gerät dieselben.",
    "Dein Konto kannst du jederzeit löschen."};
inline constexpr std::string_view emailField = "E-Mail-Adresse";
inline constexpr std::string_view privacyNote = "Deine Adresse nutzen wir nur für dein Konto.";
inline constexpr std::string_view sendCode = "Code schicken";
inline constexpr std::string_view sendingCode = "Schickt Code …";
inline constexpr std::string_view emailMissing = "Bitte gib deine E-Mail-Adresse ein.";
inline constexpr std::string_view offline =
    "Keine Verbindung. Bitte prüf dein Netz und versuch es noch einmal.";
inline constexpr std::string_view accountStage =
    "Nelo, Trixa, Wumbi und Balu sitzen beieinander und warten auf dich.";
inline constexpr std::string_view codeTitle = "Schau in dein Postfach";
inline constexpr std::string_view codeField = "Code, 6 Ziffern";
inline constexpr std::string_view signIn = "Anmelden";
inline constexpr std::string_view signingIn = "Meldet an …";
inline constexpr std::string_view spamHint = "Nichts angekommen? Schau auch im Spam-Ordner nach.";
inline constexpr std::string_view resend = "Code neu schicken";
inline constexpr std::string_view resent = "Ein neuer Code ist unterwegs.";
inline constexpr std::string_view otherAddress = "Andere Adresse";
inline constexpr std::string_view householdHint =
    "Wähl aus, wer bei dir wohnt. Das kannst du später jederzeit ändern.";
inline constexpr std::string_view householdNone = "Wähl mindestens eine Tierart aus.";
inline constexpr std::string_view tipTitle = "Unser Tipp: Fang mit den Beispieltieren an.";
inline constexpr std::string_view tipText =
    "Deine eigenen Tiere legst du später in den Einstellungen an, nach dem Vorbild deiner echten. "
    "Beispieltiere kannst du dort auch wieder entfernen.";
inline constexpr std::string_view petsHint =
    "Such dir Tiere aus oder gestalte deine eigenen, nach dem Vorbild deiner echten.";
inline constexpr std::string_view alreadyHere = "Wohnt schon bei dir";
inline constexpr std::string_view retry = "Noch einmal versuchen";

// "Schritt n von m".
std::string progress(int position, int total);
// "Tipp eins an!" on a touch screen, else "Klick eins an!".
std::string tryIt(bool touch);
std::string codeSent(std::string_view email);
// "Neuer Code in n s".
std::string resendIn(long long seconds);
// What the pets step's button says for the pets that move in.
std::string movingIn(const std::vector<std::string>& names);

} // namespace OnboardingText

// The short welcome tour shown before sign-in.
enum class OnboardingTour { welcome = 0, character = 1, travel = 2, care = 3 };

namespace onboardingTour {
inline constexpr std::array<OnboardingTour, 4> allCases{OnboardingTour::welcome, OnboardingTour::character,
                                                        OnboardingTour::travel, OnboardingTour::care};
std::optional<OnboardingTour> fromRaw(int raw);
// The pages a client shows; the care page only for clients that look after health records or vets.
std::vector<OnboardingTour> pages(bool hasCare);
std::string_view title(OnboardingTour page);
std::string_view text(OnboardingTour page, bool records);
std::string_view button(OnboardingTour page);
// What the stage shows on the page, for its accessible description.
std::string_view stageLabel(OnboardingTour page);
} // namespace onboardingTour

} // namespace px
