#pragma once
#include "kit/model/CatProfile.h"

#include <string>
#include <vector>

namespace px::CatPresets {

// A named coat look a new cat can start from.
struct Preset {
    std::string name;
    CatAppearance look;
};

const std::vector<Preset>& all();

} // namespace px::CatPresets
