/*
 * Converts a health record between its struct and the service's JSON. fromJson() is strict about
 * the named fields but lenient about the values inside "data", which JSONValue reads without
 * failing. The kind is kept as a raw word, so an entry of an unknown kind can be read and saved
 * again without losing it.
 */
#include "kit/api/HealthRecord.h"

#include "kit/api/JsonFields.h"

namespace px {

namespace jf = jsonfield;
using nlohmann::json;

HealthRecord::HealthRecord(std::string id, std::string petId, RecordKind kind, std::string date,
                           std::string title, std::map<std::string, JSONValue> data,
                           std::optional<std::string> nextDue, std::optional<std::int64_t> costCents,
                           std::optional<std::string> vetName)
    : id(std::move(id)), petId(std::move(petId)), kind(recordkind::toString(kind)), date(std::move(date)),
      title(std::move(title)), data(std::move(data)), nextDue(std::move(nextDue)), costCents(costCents),
      vetName(std::move(vetName)) {}

RecordKind HealthRecord::recordKind() const {
    // The fallback is only for the caller; the kind field keeps its word, and body() sends that.
    return recordkind::fromString(kind).value_or(RecordKind::notiz);
}

json HealthRecord::body(std::optional<int> repeatDays) const {
    // Starts as an object so that a record without details sends {} rather than null, the form
    // fromJson() demands.
    json d = json::object();
    for (const auto& [key, value] : data)
        d[key] = value.toJson();
    // The id and petId are left out because HealthAPI::save puts them in the path. Absent optional
    // fields are sent as null instead of being omitted; a cost of 0 is present and goes out as 0.
    json b = {{"kind", kind},
              {"date", date},
              {"title", title},
              {"data", std::move(d)},
              {"nextDue", jf::textOrNull(nextDue)},
              {"costCents", costCents ? json(*costCents) : json(nullptr)},
              {"vetName", jf::nonEmptyOrNull(vetName)}};
    if (repeatDays)
        b["repeatDays"] = *repeatDays;
    return b;
}

std::optional<HealthRecord> HealthRecord::fromJson(const json& j) {
    if (!j.is_object())
        return std::nullopt;
    HealthRecord r;
    if (!jf::text(j, "id", r.id) || !jf::text(j, "petId", r.petId) || !jf::text(j, "kind", r.kind) ||
        !jf::text(j, "date", r.date) || !jf::text(j, "title", r.title) ||
        !jf::optionalText(j, "nextDue", r.nextDue) || !jf::optionalInteger(j, "costCents", r.costCents) ||
        !jf::optionalText(j, "vetName", r.vetName))
        return std::nullopt;
    auto data = j.find("data");
    if (data == j.end() || !data->is_object())
        return std::nullopt;
    for (auto it = data->begin(); it != data->end(); ++it)
        r.data[it.key()] = JSONValue::fromJson(it.value());
    return r;
}

} // namespace px
