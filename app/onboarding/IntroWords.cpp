/*
 * Ranks five trait words by value and joins the top two into a sentence.
 */
#include "app/onboarding/IntroWords.h"

#include <algorithm>
#include <array>
#include <utility>

namespace px::IntroWords {

std::string describe(const Personality& p) {
    // In this order; equal values keep it.
    std::array<std::pair<double, std::string>, 5> traits{{{p.curiosity, "neugierig"},
                                                          {p.sociability, "verschmust"},
                                                          {p.sleepiness, "verschlafen"},
                                                          {p.shyness, "ein bisschen schüchtern"},
                                                          {p.activity, "wild"}}};
    // With curiosity and sleepiness both 0.9 and the rest lower, this gives "Neugierig und
    // verschlafen."
    std::stable_sort(traits.begin(), traits.end(), [](auto& a, auto& b) { return a.first > b.first; });
    std::string first = traits[0].second;
    // Needs a word starting with an ASCII lower-case letter: 'n' - 'a' + 'A' is 'N'.
    first[0] = char(first[0] - 'a' + 'A');
    return first + " und " + traits[1].second + ".";
}

} // namespace px::IntroWords
