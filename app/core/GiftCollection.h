#pragma once
#include "kit/props/GiftKind.h"

#include <cstdint>
#include <map>

namespace px {

class Defaults;

// Counts the gifts the pets brought home, by kind, under "Purrmanorix.gifts.v1": a dictionary from
// the kind's name to the number ever brought. Names of no known kind are kept but not reported.
class GiftCollection {
  public:
    static constexpr const char* key = "Purrmanorix.gifts.v1";

    explicit GiftCollection(Defaults& defaults);

    static GiftCollection& shared();

    // Counts one more gift of this kind.
    void add(GiftKind kind);
    // The count of every known kind that was stored.
    std::map<GiftKind, std::int64_t> counts() const;

  private:
    Defaults& defaults_;
};

} // namespace px
