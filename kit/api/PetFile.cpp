/*
 * Builds a pet's complete record from JSON, the pet first; one unreadable element in a list
 * discards the whole result, while empty lists are fine.
 */
#include "kit/api/PetFile.h"

#include "kit/api/JsonFields.h"

namespace px {

namespace jf = jsonfield;

std::optional<PetFile> PetFile::fromJson(const nlohmann::json& j) {
    auto pet = jf::object<Pet>(j, "pet");
    if (!pet)
        return std::nullopt;
    PetFile f;
    f.pet = std::move(*pet);
    if (!jf::list(j, "records", f.records) || !jf::list(j, "reminders", f.reminders) ||
        !jf::list(j, "documents", f.documents))
        return std::nullopt;
    return f;
}

} // namespace px
