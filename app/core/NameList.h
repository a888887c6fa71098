#pragma once
#include <string>
#include <vector>

namespace px {

// Names in running German: "Nelo, Trixa und Wumbi". Used as given (no trimming or sorting).
std::string nameList(const std::vector<std::string>& names);

} // namespace px
