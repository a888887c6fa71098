/*
 * Turns one JSON object into a document entry, all or nothing: only recordId may be absent or
 * null, and a size written as 3.0 is refused.
 */
#include "kit/api/PetDocument.h"

#include "kit/api/JsonFields.h"

namespace px {

namespace jf = jsonfield;

std::optional<PetDocument> PetDocument::fromJson(const nlohmann::json& j) {
    if (!j.is_object())
        return std::nullopt;
    PetDocument d;
    if (!jf::text(j, "id", d.id) || !jf::text(j, "petId", d.petId) ||
        !jf::optionalText(j, "recordId", d.recordId) || !jf::text(j, "name", d.name) ||
        !jf::text(j, "mime", d.mime) || !jf::integer(j, "size", d.size))
        return std::nullopt;
    return d;
}

} // namespace px
