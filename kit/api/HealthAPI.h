#pragma once
#include "kit/api/APIClient.h"
#include "kit/api/AccountOverview.h"
#include "kit/api/PetFile.h"

#include <optional>
#include <string>
#include <vector>

namespace px {

// An account's health record on the service: pets, entries, reminders and documents. Every call
// is one blocking request with the token (run it off the main thread); nothing is kept or retried.
// Ids become single path segments, so an id can never reach another endpoint.
class HealthAPI {
  public:
    explicit HealthAPI(const APIClient& client) : client_(client) {}

    APIResult<AccountOverview> overview() const;
    APIResult<std::vector<Pet>> pets() const;
    APIResult<PetFile> file(const std::string& petId) const;
    APIResult<Pet> create(const Pet& pet) const;
    APIResult<Pet> update(const Pet& pet) const;
    APIResult<void> deletePet(const std::string& petId) const;
    // A new entry (empty id) is posted to its pet; a saved one is patched.
    APIResult<HealthRecord> save(const HealthRecord& record, std::optional<int> repeatDays) const;
    APIResult<void> deleteRecord(const std::string& recordId) const;
    APIResult<Reminder> addReminder(const std::string& petId, const std::string& title,
                                    const std::string& dueDate, std::optional<int> repeatDays, int leadDays,
                                    bool email) const;
    APIResult<Reminder> complete(const std::string& reminderId) const;
    APIResult<void> deleteReminder(const std::string& reminderId) const;
    // The document's bytes as they are.
    APIResult<std::string> document(const std::string& id) const;
    APIResult<void> deleteDocument(const std::string& id) const;
    // Stores a document of a pet (POST pets/<id>/documents); the stored document.
    APIResult<PetDocument> upload(const std::string& petId, std::string data, const std::string& mime,
                                  const std::string& filename,
                                  const std::optional<std::string>& recordId) const;

    // The body of a new reminder; "repeatDays" only when given, "kind" always "sonstiges".
    static nlohmann::json reminderBody(const std::string& title, const std::string& dueDate,
                                       std::optional<int> repeatDays, int leadDays, bool email);

  private:
    const APIClient& client_;
};

} // namespace px
