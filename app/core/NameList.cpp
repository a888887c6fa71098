/*
 * Puts commas between all names but the last, which follows " und "; two names therefore get no
 * comma at all.
 */
#include "app/core/NameList.h"

namespace px {

std::string nameList(const std::vector<std::string>& names) {
    if (names.empty())
        return {};
    if (names.size() == 1)
        return names[0];
    std::string out;
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        if (i)
            out += ", ";
        out += names[i];
    }
    return out + " und " + names.back();
}

} // namespace px
