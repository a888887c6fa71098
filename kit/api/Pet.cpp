/*
 * Converts a pet between JSON and its struct. Reading demands id, name and species and refuses the
 * whole pet when one member has the wrong type; writing leaves out id, vetId and appId.
 */
#include "kit/api/Pet.h"

#include "kit/api/JsonFields.h"

namespace px {

namespace jf = jsonfield;
using nlohmann::json;

Species Pet::kind() const {
    // An unknown word is mapped for the caller only: the member keeps it, so body() can still send
    // the original.
    return species::fromString(species).value_or(Species::andere);
}

json Pet::body() const {
    // Each entry is a pair that begins with a string, which is what makes the library build an
    // object here instead of an array.
    json b = {{"name", name},
              {"breed", jf::nonEmptyOrNull(breed)},
              {"sex", jf::nonEmptyOrNull(sex)},
              {"birthDate", jf::nonEmptyOrNull(birthDate)},
              {"color", jf::nonEmptyOrNull(color)},
              {"chip", jf::nonEmptyOrNull(chip)},
              {"passport", jf::nonEmptyOrNull(passport)},
              {"insurance", jf::nonEmptyOrNull(insurance)},
              {"allergies", jf::nonEmptyOrNull(allergies)},
              {"diet", jf::nonEmptyOrNull(diet)},
              {"notes", jf::nonEmptyOrNull(notes)},
              {"vetNote", jf::nonEmptyOrNull(vetNote)},
              {"neutered", neutered ? json(*neutered) : json(nullptr)}};
    // Only presence counts, so an empty appId also keeps species out.
    if (!appId)
        b["species"] = species;
    return b;
}

std::optional<Pet> Pet::fromJson(const json& j) {
    if (!j.is_object())
        return std::nullopt;
    Pet p;
    // The chain stops at the first failure; `p` is then half filled and dropped.
    bool ok = jf::text(j, "id", p.id) && jf::text(j, "name", p.name) && jf::text(j, "species", p.species) &&
              jf::optionalText(j, "breed", p.breed) && jf::optionalText(j, "sex", p.sex) &&
              jf::optionalFlag(j, "neutered", p.neutered) && jf::optionalText(j, "birthDate", p.birthDate) &&
              jf::optionalText(j, "color", p.color) && jf::optionalText(j, "chip", p.chip) &&
              jf::optionalText(j, "passport", p.passport) && jf::optionalText(j, "insurance", p.insurance) &&
              jf::optionalText(j, "allergies", p.allergies) && jf::optionalText(j, "diet", p.diet) &&
              jf::optionalText(j, "notes", p.notes) && jf::optionalText(j, "vetId", p.vetId) &&
              jf::optionalText(j, "vetNote", p.vetNote) && jf::optionalText(j, "appId", p.appId);
    if (!ok)
        return std::nullopt;
    return p;
}

} // namespace px
