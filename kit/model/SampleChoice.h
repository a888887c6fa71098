#pragma once
#include "kit/model/SamplePet.h"

#include <set>
#include <span>
#include <string>

namespace px {

// Which of the offered sample pets the user picked.
class SampleChoice {
  public:
    std::set<std::string> chosen;

    const std::set<std::string>& offered() const { return offered_; }

    // A new offer: newly offered samples start picked, samples offered before keep the
    // user's choice, and samples no longer offered are dropped from the choice.
    void offer(std::span<const SamplePet> samples);
    void toggle(const std::string& key);

    bool operator==(const SampleChoice&) const = default;

  private:
    std::set<std::string> offered_;
};

} // namespace px
