/*
 * Turns operations on pets, records, reminders and documents into HTTP calls and their answers
 * into typed results. The methods build a path and, where needed, a JSON body, pass them to
 * client_, and hand the raw answer to whole(), wrapped() or done(), depending on its shape; pets()
 * decodes its list itself and document() returns the answer undecoded. The client is held by
 * reference, so it must outlive this object.
 */
#include "kit/api/HealthAPI.h"

#include "kit/api/JsonFields.h"

namespace px {

using nlohmann::json;
namespace jf = jsonfield;

namespace {

// The answer as T itself.
template <class T> APIResult<T> whole(const APIResult<std::string>& body) {
    // A failed call has no body to parse, so its error is passed on before decoding.
    if (!body)
        return std::unexpected(body.error());
    return APIClient::decode<T>(*body, [](const json& j) { return T::fromJson(j); });
}

// The answer as {"<key>": T}.
template <class T> APIResult<T> wrapped(const APIResult<std::string>& body, const char* key) {
    if (!body)
        return std::unexpected(body.error());
    return APIClient::decode<T>(*body, [key](const json& j) { return jf::object<T>(j, key); });
}

// For calls where only success matters: the body of the answer is dropped unread, so its content
// cannot make the call fail.
APIResult<void> done(const APIResult<std::string>& body) {
    if (!body)
        return std::unexpected(body.error());
    return {};
}

} // namespace

APIResult<AccountOverview> HealthAPI::overview() const {
    return whole<AccountOverview>(client_.call("GET", "overview"));
}

APIResult<std::vector<Pet>> HealthAPI::pets() const {
    auto body = client_.call("GET", "pets");
    if (!body)
        return std::unexpected(body.error());
    return APIClient::decode<std::vector<Pet>>(*body, [](const json& j) -> std::optional<std::vector<Pet>> {
        std::vector<Pet> out;
        // One result for the whole list: when jf::list refuses the answer, no partly filled vector
        // gets out.
        if (!jf::list(j, "pets", out))
            return std::nullopt;
        return out;
    });
}

APIResult<PetFile> HealthAPI::file(const std::string& petId) const {
    return whole<PetFile>(client_.call("GET", APIPath("pets") / petId));
}

APIResult<Pet> HealthAPI::create(const Pet& pet) const {
    return wrapped<Pet>(client_.call("POST", "pets", {}, pet.body()), "pet");
}

APIResult<Pet> HealthAPI::update(const Pet& pet) const {
    // The id is taken from the pet itself and picks the pet to change, so it must be one the
    // service has given out.
    return wrapped<Pet>(client_.call("PATCH", APIPath("pets") / pet.id, {}, pet.body()), "pet");
}

APIResult<void> HealthAPI::deletePet(const std::string& petId) const {
    return done(client_.call("DELETE", APIPath("pets") / petId));
}

APIResult<HealthRecord> HealthAPI::save(const HealthRecord& record, std::optional<int> repeatDays) const {
    auto body = record.body(repeatDays);
    // The id decides between change and creation: id "r1" gives PATCH records/r1, while an empty
    // id with petId "p7" gives POST pets/p7/records. The petId is not used for a change, so a save
    // cannot move an entry to another pet.
    if (!record.id.empty())
        return wrapped<HealthRecord>(client_.call("PATCH", APIPath("records") / record.id, {}, body),
                                     "record");
    return wrapped<HealthRecord>(
        client_.call("POST", (APIPath("pets") / record.petId).segment("records"), {}, body), "record");
}

APIResult<void> HealthAPI::deleteRecord(const std::string& recordId) const {
    return done(client_.call("DELETE", APIPath("records") / recordId));
}

json HealthAPI::reminderBody(const std::string& title, const std::string& dueDate,
                             std::optional<int> repeatDays, int leadDays, bool email) {
    json b = {{"title", title},
              {"dueDate", dueDate},
              {"leadDays", leadDays},
              {"email", email},
              {"kind", "sonstiges"}};
    // Tests presence, not value: a given 0 is still sent.
    if (repeatDays)
        b["repeatDays"] = *repeatDays;
    return b;
}

APIResult<Reminder> HealthAPI::addReminder(const std::string& petId, const std::string& title,
                                           const std::string& dueDate, std::optional<int> repeatDays,
                                           int leadDays, bool email) const {
    return wrapped<Reminder>(client_.call("POST", (APIPath("pets") / petId).segment("reminders"), {},
                                          reminderBody(title, dueDate, repeatDays, leadDays, email)),
                             "reminder");
}

APIResult<Reminder> HealthAPI::complete(const std::string& reminderId) const {
    // Sends no body; the id in the path says it all, and the answer carries the reminder as it
    // stands afterwards.
    return wrapped<Reminder>(client_.call("POST", (APIPath("reminders") / reminderId).segment("done")),
                             "reminder");
}

APIResult<void> HealthAPI::deleteReminder(const std::string& reminderId) const {
    return done(client_.call("DELETE", APIPath("reminders") / reminderId));
}

APIResult<std::string> HealthAPI::document(const std::string& id) const {
    // Not decoded, since a document need not be JSON.
    return client_.call("GET", APIPath("documents") / id);
}

APIResult<void> HealthAPI::deleteDocument(const std::string& id) const {
    return done(client_.call("DELETE", APIPath("documents") / id));
}

APIResult<PetDocument> HealthAPI::upload(const std::string& petId, std::string data, const std::string& mime,
                                         const std::string& filename,
                                         const std::optional<std::string>& recordId) const {
    // The bytes are moved into the request to spare a copy of a large file; data must not be read
    // after this line.
    auto request = client_.prepareUpload((APIPath("pets") / petId).segment("documents"), std::move(data),
                                         mime, filename, recordId);
    return wrapped<PetDocument>(APIClient::perform(request), "document");
}

} // namespace px
