/*
 * Holds one row of texts and flags per record kind and answers lookups from it. info indexes the
 * table by enum value, and toString and fromString go through info, so the raw text in a row
 * serves both directions; fields keeps its own switch beside the table. A new kind therefore needs
 * its place in the enum, in allCases, in infos and in fields.
 */
#include "kit/api/RecordKind.h"

namespace px::recordkind {

namespace {

constexpr const char* nextTime = "Nächstes Mal fällig";

// Rows must stand in the order of the enum, since info uses the value as index: gewicht is 4 and
// finds the fifth row. Two swapped rows would give each kind the other's texts without any error.
const std::array<Info, 8> infos{{
    {"impfung", "Impfung", "syringe", "Impfung gegen", "z. B. Katzenschnupfen", true, true, true, nextTime,
     365},
    {"parasiten", "Parasitenschutz", "ant", "Behandlung", "z. B. Wurmkur", true, false, true, nextTime, 90},
    {"besuch", "Tierarztbesuch", "stethoscope", "Anlass", "z. B. Jahrescheck", true, true, true,
     "Kontrolltermin", std::nullopt},
    {"medikament", "Medikament", "pills", "Medikament", "Name des Medikaments", true, true, true, nextTime,
     std::nullopt},
    {"gewicht", "Gewicht", "scalemass", "Titel", "Gewicht", false, false, false, nextTime, std::nullopt},
    {"befund", "Befund", "doc.text.magnifyingglass", "Befund", "z. B. Blutbild", true, true, false, nextTime,
     std::nullopt},
    {"allergie", "Allergie", "allergens", "Allergie gegen", "z. B. Hühnchen", false, false, false, nextTime,
     std::nullopt},
    {"notiz", "Notiz", "note.text", "Titel", "", false, false, false, nextTime, std::nullopt},
}};

} // namespace

const Info& info(RecordKind k) {
    return infos[static_cast<std::size_t>(k)];
}

std::string_view toString(RecordKind k) {
    return info(k).raw;
}

std::optional<RecordKind> fromString(std::string_view raw) {
    // The match is exact, case included: "impfung" is found, "Impfung" gives nullopt.
    for (auto k : allCases)
        if (info(k).raw == raw)
            return k;
    return std::nullopt;
}

std::vector<Field> fields(RecordKind k) {
    switch (k) {
    case RecordKind::impfung:
        return {{"impfstoff", "Impfstoff", false}, {"charge", "Charge", false}};
    case RecordKind::parasiten:
        return {{"art", "Mittel", false}};
    case RecordKind::besuch:
        return {{"diagnose", "Diagnose", false}, {"behandlung", "Behandlung", true}};
    case RecordKind::medikament:
        return {{"dosierung", "Dosierung", false}, {"haeufigkeit", "Wie oft", false}};
    case RecordKind::gewicht:
        return {};
    case RecordKind::befund:
        return {{"befund", "Ergebnis", true}};
    case RecordKind::allergie:
        return {{"reaktion", "Reaktion", true}};
    case RecordKind::notiz:
        return {{"text", "Text", true}};
    }
    // Reached only by a value outside the enumerators.
    return {};
}

} // namespace px::recordkind
