#pragma once
#include "kit/api/Pet.h"
#include "kit/api/Reminder.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace px {

// The start page of an account's health record: its pets and what is due.
struct AccountOverview {
    std::vector<Pet> pets;
    std::vector<Reminder> due;
    std::int64_t unread = 0;
    std::string today;

    static std::optional<AccountOverview> fromJson(const nlohmann::json& j);
};

} // namespace px
