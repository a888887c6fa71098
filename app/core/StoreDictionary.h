#pragma once
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace px {

class Defaults;

// The small stores keep one JSON object under their key and rewrite it whole on every change.
namespace storeDictionary {

// The object under `key`; a missing value or one of another type reads as an empty object.
nlohmann::json read(const Defaults& defaults, const std::string& key);

// The entry under `id` as a list of numbers, element by element: an element that is no finite
// number is absent. Nothing when there is no entry or it is not a list.
std::optional<std::vector<std::optional<double>>> numbers(const nlohmann::json& dictionary,
                                                          const std::string& id);

} // namespace storeDictionary

} // namespace px
