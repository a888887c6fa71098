#pragma once
#include <cstddef>
#include <optional>
#include <string>

namespace px::service {

class Service;

// overview, pets, records, reminders and documents: an account's health record of its pets.
// Everything is kept per account; an id of another account's thing is answered as unknown.
// Documents are stored in the database, each at most maxDocumentBytes.
class HealthRoutes {
  public:
    static void add(Service& service);

    static constexpr std::size_t maxDocumentBytes = 2 * 1024 * 1024;
    static constexpr std::size_t maxText = 4000;
    static constexpr std::size_t maxShortText = 200;
    static constexpr std::size_t maxDataKeys = 32;
    static constexpr std::size_t maxPets = 100;
    static constexpr std::size_t maxRecordsPerPet = 2000;
    static constexpr std::size_t maxDocumentsPerPet = 100;

    // Whether `text` is a calendar day "YYYY-MM-DD".
    static bool isDay(const std::string& text);
    // The day `days` after `day`.
    static std::optional<std::string> addDays(const std::string& day, int days);
};

} // namespace px::service
