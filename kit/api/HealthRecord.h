#pragma once
#include "kit/api/JSONValue.h"
#include "kit/api/RecordKind.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace px {

// One dated entry of a pet's health record (a vaccination, a visit, a weight, ...).
struct HealthRecord {
    std::string id; // empty for an entry not yet saved
    std::string petId;
    std::string kind; // the raw word as the service sent it, also one the app does not know
    std::string date;
    std::string title;
    std::map<std::string, JSONValue> data;
    std::optional<std::string> nextDue;
    std::optional<std::int64_t> costCents;
    std::optional<std::string> vetName;

    HealthRecord() = default;
    HealthRecord(std::string id, std::string petId, RecordKind kind, std::string date, std::string title,
                 std::map<std::string, JSONValue> data, std::optional<std::string> nextDue = std::nullopt,
                 std::optional<std::int64_t> costCents = std::nullopt,
                 std::optional<std::string> vetName = std::nullopt);

    bool operator==(const HealthRecord&) const = default;

    // The kind, or `notiz` for a word the app does not know.
    RecordKind recordKind() const;
    // The body of a save; "repeatDays" only when given.
    nlohmann::json body(std::optional<int> repeatDays) const;

    static std::optional<HealthRecord> fromJson(const nlohmann::json& j);
};

} // namespace px
