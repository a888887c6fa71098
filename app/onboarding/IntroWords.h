#pragma once
#include "kit/model/CatProfile.h"

#include <string>

namespace px::IntroWords {

// A pet's character in a few German words, from its two strongest traits:
// "Neugierig und verschmust."
std::string describe(const Personality& p);

} // namespace px::IntroWords
