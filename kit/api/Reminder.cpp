/*
 * Builds a reminder from one JSON object, all or nothing: the helpers fill r field by field, and
 * the first one that returns false ends the chain, so a partly filled r is never handed out.
 */
#include "kit/api/Reminder.h"

#include "kit/api/JsonFields.h"

namespace px {

namespace jf = jsonfield;

std::optional<Reminder> Reminder::fromJson(const nlohmann::json& j) {
    if (!j.is_object())
        return std::nullopt;
    Reminder r;
    if (!jf::text(j, "id", r.id) || !jf::text(j, "petId", r.petId) ||
        !jf::optionalText(j, "recordId", r.recordId) || !jf::text(j, "title", r.title) ||
        !jf::optionalText(j, "kind", r.kind) || !jf::text(j, "dueDate", r.dueDate) ||
        !jf::optionalInteger(j, "repeatDays", r.repeatDays) ||
        !jf::optionalInteger(j, "leadDays", r.leadDays) || !jf::flag(j, "email", r.email) ||
        !jf::flag(j, "done", r.done) || !jf::optionalText(j, "petName", r.petName))
        return std::nullopt;
    return r;
}

} // namespace px
