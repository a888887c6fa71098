/*
 * Builds a fixed list of named coats on the first call and hands out the same list by reference
 * from then on.
 */
#include "kit/model/CatPresets.h"

namespace px::CatPresets {

const std::vector<Preset>& all() {
    using P = CoatPattern;
    // The values are positional and the colours are all text, so two swapped colours still compile
    // and only change the look. The looks of "Rote Tigerkatze", "Schildpatt", "Siam" and
    // "Grau-weiß" are repeated by value in CatProfile::makeNew(); a change here does not reach
    // them.
    static const std::vector<Preset> presets{
        {"Rote Tigerkatze", {P::tabby, "#D98B3A", "#F6E9D2", "#A65A1E", "#C9A227", "#E88A98"}},
        {"Graue Tigerkatze", {P::tabby, "#8E8A86", "#E9E4DC", "#4E4A48", "#B9B04A", "#C98A92"}},
        {"Braune Tigerkatze", {P::tabby, "#9A7350", "#E8DCC8", "#4A3426", "#B9B04A", "#B9727C"}},
        {"Schwarzer Kater", {P::solid, "#2E2D33", "#F2EEE6", "#1E1D22", "#E3B843", "#4A3A3E"}},
        {"Weiße Katze", {P::solid, "#F3F0EA", "#FFFFFF", "#D9D3CA", "#7FB2D9", "#F0A3B1"}},
        {"Blaue Kartäuser", {P::solid, "#7D8794", "#C9CED6", "#5E6672", "#E0A93A", "#5E6670"}},
        {"Smoking-Kater", {P::tuxedo, "#2B2A30", "#F5F2EC", "#1E1D22", "#B9C24A", "#E58FA0"}},
        {"Glückskatze", {P::calico, "#D9822B", "#F7F3EB", "#2E2A2A", "#C9A227", "#E8A0AC"}},
        {"Schildpatt", {P::tortie, "#C9742E", "#F1E6D6", "#2E2623", "#D8A83A", "#3A2B2A"}},
        {"Siam", {P::colorpoint, "#5B4336", "#EFE3CF", "#3E2C22", "#5EA6E0", "#6A4B44"}},
        {"Grau-weiß", {P::bicolor, "#6E6A73", "#F5F2EC", "#4B4851", "#7FB2D9", "#E58FA0"}},
        {"Rot-weiß", {P::van, "#D98B3A", "#F7F3EB", "#A65A1E", "#C9A227", "#E8A0AC"}},
    };
    return presets;
}

} // namespace px::CatPresets
