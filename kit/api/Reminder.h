#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace px {

// Something due for a pet, with how early and whether to remind by e-mail.
struct Reminder {
    std::string id;
    std::string petId;
    std::optional<std::string> recordId;
    std::string title;
    std::optional<std::string> kind;
    std::string dueDate;
    std::optional<std::int64_t> repeatDays;
    std::optional<std::int64_t> leadDays;
    bool email = false;
    bool done = false;
    std::optional<std::string> petName;

    bool operator==(const Reminder&) const = default;

    static std::optional<Reminder> fromJson(const nlohmann::json& j);
};

} // namespace px
