#pragma once
#include "app/pet/PetContext.h"

namespace px {

class AffectionStore;
class NeedsStore;

// The pets' needs and affection as the stores keep them across launches.
class RosterStores final : public PetStores {
  public:
    RosterStores(NeedsStore& needs, AffectionStore& affection) : needs_(needs), affection_(affection) {}

    void restoreNeeds(Cat& pet) override;
    double loadAffection(const Cat& pet) override;
    void saveAffection(const Cat& pet) override;
    void saveNeeds(const std::vector<Cat*>& pets) override;

  private:
    NeedsStore& needs_;
    AffectionStore& affection_;
};

} // namespace px
