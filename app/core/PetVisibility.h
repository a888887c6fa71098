#pragma once
#include <string>

namespace px {

class AppSettings;
class DogStore;

// The one switch that shows or hides any pet by its profile id: a cat's `enabled` flag in the
// settings, or a dog's hidden entry in the dog store. Cats are looked up first, so an id that
// names both acts on the cat.
class PetVisibility {
  public:
    PetVisibility(AppSettings& settings, DogStore& dogs);

    static PetVisibility& shared();

    // Ids that name no pet are ignored.
    void set(const std::string& petId, bool shown);
    void toggle(const std::string& petId);

  private:
    AppSettings& settings_;
    DogStore& dogs_;
};

} // namespace px
