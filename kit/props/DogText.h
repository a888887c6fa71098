#pragma once
#include "kit/props/PropVariants.h"

#include <string>
#include <string_view>

namespace px {

// The German texts for the bowls, the fountain, the litter box, the ball and the dogs, in one
// place so that every client of the library says the same.
namespace DogText {

inline constexpr std::string_view catBowl = "Katzennapf";
inline constexpr std::string_view dogBowl = "Hundenapf";
inline constexpr std::string_view fountain = "Trinkbrunnen";
inline constexpr std::string_view litter = "Katzenklo";
inline constexpr std::string_view ball = "Bällchen";
inline constexpr std::string_view ballToy = "Bällchen";
inline constexpr std::string_view bowlsSection = "Näpfe und Brunnen";
inline constexpr std::string_view bowlsFooter =
    "Gilt nur für dieses Gerät. Auf deinen anderen Geräten kannst du andere Näpfe aufstellen.";
inline constexpr std::string_view catBowlWhen = "Der Katzennapf steht, sobald eine Katze bei dir wohnt.";
inline constexpr std::string_view dogBowlWhen = "Der Hundenapf steht, sobald ein Hund bei dir wohnt.";
inline constexpr std::string_view setUpCatBowl = "Katzennapf aufstellen";
inline constexpr std::string_view setUpDogBowl = "Hundenapf aufstellen";
inline constexpr std::string_view hungerSetting = "Tiere bekommen Hunger und betteln";
inline constexpr std::string_view barkSetting = "Hunde bellen und winseln";
inline constexpr std::string_view refill = "Futter nachfüllen";
inline constexpr std::string_view putAwayCatBowl = "Katzennapf wegräumen";
inline constexpr std::string_view putAwayDogBowl = "Hundenapf wegräumen";
inline constexpr std::string_view ballHint = "Ziehen und loslassen wirft es";
inline constexpr std::string_view comeHint = "Ruft die Hunde zu dir";
inline constexpr std::string_view come = "Komm!";
inline constexpr std::string_view throwBall = "Bällchen werfen";
inline constexpr std::string_view commands = "Kommandos";
inline constexpr std::string_view letOut = "Rauslassen";
inline constexpr std::string_view dogsSection = "Hunde";
inline constexpr std::string_view ballAway = "Bällchen weg";
inline constexpr std::string_view desktopBallTip =
    "Zieh das Bällchen und lass los \u2013 dein Hund bringt es zurück.";
inline constexpr std::string_view touchGuide =
    "Bällchen wegschnippen: Der Hund bringt es zurück. Lange auf den Boden drücken: Die Hunde kommen. "
    "Lange auf einen Hund drücken: Kommandos und Gassi.";
inline constexpr std::string_view fetching = "Holt den Ball";
inline constexpr std::string_view bringing = "Bringt den Ball";
inline constexpr std::string_view waitingForThrow = "Wartet auf den Wurf";
inline constexpr std::string_view cantReachBall = "Kommt nicht an den Ball";
inline constexpr std::string_view coming = "Kommt";
inline constexpr std::string_view heel = "Bei Fuß";
inline constexpr std::string_view noMood = "Hat gerade keine Lust";
inline constexpr std::string_view mustGoOut = "Muss raus";
inline constexpr std::string_view waitingAtFlap = "Wartet an der Klappe";
inline constexpr std::string_view briefOutside = "Kurz draußen";
inline constexpr std::string_view onWalk = "Geht Gassi";

// "Napf auffüllen" for one bowl, else "Näpfe auffüllen".
std::string refillBowls(int count);
// The kind's name, ", " and "leer", "halb voll" or "voll".
std::string bowlLabel(PropVariantKind kind, double level);
// "Antippen lässt <name> raus".
std::string letOutHint(std::string_view name);
// "Napf, Brunnen und Klo antippen." for fewer than two bowls, else with "Näpfe".
std::string tapProps(int bowls);

} // namespace DogText

} // namespace px
