/*
 * Builds the vets tab's texts and links from the arguments alone, and decides by scheme and
 * content whether a link may be opened.
 */
#include "app/settings/VetRows.h"

namespace px::VetRows {

std::string searchButton(bool busy) {
    return busy ? "Sucht …" : "Suchen";
}

std::optional<std::string> callTitle(const VetPractice& vet) {
    if (!vet.phone || !vet.phoneURL())
        return std::nullopt;
    return "Anrufen: " + *vet.phone;
}

std::string mapLink(const VetPractice& vet) {
    // Each coordinate is formatted once, so the marker and the map's centre agree.
    const std::string lat = VetPractice::coordinate(vet.lat);
    const std::string lon = VetPractice::coordinate(vet.lon);
    return std::string(mapBase) + "/?mlat=" + lat + "&mlon=" + lon + "#map=17/" + lat + "/" + lon;
}

bool mayOpen(const std::string& url) {
    if (url.starts_with("tel:")) {
        std::string_view number(url);
        number.remove_prefix(4);
        // "tel:+4930" passes, "tel:+" is empty after the plus, and "tel:++49" fails at the second
        // plus.
        if (number.starts_with('+'))
            number.remove_prefix(1);
        if (number.empty())
            return false;
        for (char c : number)
            if (c < '0' || c > '9')
                return false;
        return true;
    }
    return isWebLink(url);
}

} // namespace px::VetRows
