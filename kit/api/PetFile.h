#pragma once
#include "kit/api/HealthRecord.h"
#include "kit/api/Pet.h"
#include "kit/api/PetDocument.h"
#include "kit/api/Reminder.h"

#include <optional>
#include <vector>

namespace px {

// One pet's whole health record: master data, entries, reminders and documents.
struct PetFile {
    Pet pet;
    std::vector<HealthRecord> records;
    std::vector<Reminder> reminders;
    std::vector<PetDocument> documents;

    static std::optional<PetFile> fromJson(const nlohmann::json& j);
};

} // namespace px
