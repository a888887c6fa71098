#pragma once
#include "kit/api/VetPractice.h"

#include <optional>
#include <string>

namespace px {

// What the vets tab shows of its search and of each practice, and which links it may open.
namespace VetRows {

inline constexpr const char* title = "Tierärzte in deiner Nähe";
inline constexpr const char* placeholder = "PLZ, Ort oder Name der Praxis";
inline constexpr const char* emergency = "Notdienst";
inline constexpr const char* footnote =
    "Daten: © OpenStreetMap-Mitwirkende (ODbL). Nicht vollständig, Angaben "
    "können veraltet sein. Anrufen öffnet das Programm, das auf deinem Computer für "
    "Telefonnummern eingerichtet ist.";
inline constexpr const char* mapBase = "https://www.openstreetmap.org";
// In the list's place until the first practices are found.
inline constexpr const char* startHint =
    "Gib eine Postleitzahl, einen Ort oder den Namen einer Praxis ein und klick auf „Suchen“.";

// "Suchen", or "Sucht …" while a search runs.
std::string searchButton(bool busy);
// "Anrufen: " and the phone field as stored, when it gives a phone link.
std::optional<std::string> callTitle(const VetPractice& vet);
// The web map at the practice with a marker, at zoom 17.
std::string mapLink(const VetPractice& vet);
// Whether a link from the directory may go to the desktop's opener: an http or https address, or
// a "tel:" link of ASCII digits with at most one leading "+". Anything else (file:, a script
// scheme, a crafted tel: link) is never opened.
bool mayOpen(const std::string& url);

} // namespace VetRows

} // namespace px
