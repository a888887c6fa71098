/*
 * Serves the pet health book over HTTP: pets, their health records, reminders and documents, all
 * bound to the signed-in account. Most handlers go through withCaller or withBody, which
 * authenticate, run the handler's work in one store transaction and turn its outcome into a reply.
 * Pets, records and reminders keep their free-form fields as a JSON body beside the columns used
 * for searching and sorting. Request bodies pass through the member checks before they are stored.
 * Every query on a user's data also names the account, so a foreign id is answered like an unknown
 * one.
 */
#include "service/HealthRoutes.h"

#include "service/Reply.h"
#include "service/Secrets.h"
#include "service/Service.h"

#include <chrono>
#include <cstdio>

namespace px::service {

namespace {

using nlohmann::json;

constexpr const char* notFound = "Nicht gefunden.";

// A failure of a request's content rather than of the service: its status and message.
struct Refusal {
    int status;
    std::string message;
};
using Outcome = std::variant<json, Refusal>;

// A refusal is an ordinary result of the transaction, not a store error. Handlers therefore make
// their checks before they write, because returning a refusal does not report a failure to the
// store.
Refusal refused(int status = 400, std::string message = reply::badRequest) {
    return {status, std::move(message)};
}

// Tells three cases apart: a store failure, a refusal with its own status and message, and
// success. With 204 the JSON is ignored, which is why the delete handlers return an empty value.
void answer(httplib::Response& res, const Result<Outcome>& r, int okStatus = 200) {
    if (!r)
        return reply::internalError(res, r.error());
    if (auto* f = std::get_if<Refusal>(&*r))
        return reply::error(res, f->status, f->message);
    if (okStatus == 204)
        return reply::empty(res);
    reply::json(res, okStatus, std::get<json>(*r));
}

// The day in UTC. Zero padding makes the text sort like the date, which overview() relies on when
// it compares days as strings.
std::string today() {
    using namespace std::chrono;
    year_month_day d{floor<days>(system_clock::now())};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", int(d.year()), unsigned(d.month()), unsigned(d.day()));
    return buf;
}

// Failing to get random bytes is reported as a service error, not as a refusal, since the request
// is not at fault.
Result<std::string> newId() {
    auto id = secrets::randomHex(12);
    if (!id)
        return fail("service", 1, "no random bytes for an id");
    return *id;
}

// A member that must be text (of at most `max` bytes) or null/absent when `optional`.
bool textMember(const json& body, const char* key, std::size_t max, bool optional, json& out) {
    // Copies the member into `out` when it passes. An optional member that is null or absent is
    // erased from `out`, so a stored value does not survive an update that leaves it out. `max`
    // counts bytes, and an umlaut in UTF-8 takes two.
    auto it = body.find(key);
    if (it == body.end() || it->is_null()) {
        if (!optional)
            return false;
        if (out.is_object())
            out.erase(key);
        return true;
    }
    if (!it->is_string() || it->get_ref<const std::string&>().size() > max)
        return false;
    out[key] = *it;
    return true;
}

// The member is optional in all cases, and absent or null erases it from `out`. Both limits are
// allowed values; a number outside them is refused, not clamped. A value written as 2.0 is a
// floating-point number in JSON and is refused too.
bool integerMember(const json& body, const char* key, std::int64_t lo, std::int64_t hi, json& out) {
    auto it = body.find(key);
    if (it == body.end() || it->is_null()) {
        if (out.is_object())
            out.erase(key);
        return true;
    }
    if (!it->is_number_integer())
        return false;
    auto v = it->get<std::int64_t>();
    if (v < lo || v > hi)
        return false;
    out[key] = v;
    return true;
}

// ---- pets

constexpr const char* petTexts[] = {"breed",     "sex",       "birthDate", "color", "chip",   "passport",
                                    "insurance", "allergies", "diet",      "notes", "vetNote"};

// The pet as stored after applying a create or update body; absent when the body breaks a rule.
std::optional<json> petFromBody(const json& body, json pet) {
    // `pet` is the function's own copy, so a body refused halfway leaves the caller's pet
    // unchanged. The name is required on updates as well. The optional texts are replaced as a
    // set: a stored pet with a breed, updated with a body of just {"name": "Mia"}, loses the
    // breed.
    if (!textMember(body, "name", HealthRoutes::maxShortText, false, pet))
        return std::nullopt;
    if (body.contains("species")) {
        auto s = body["species"];
        if (!s.is_string() || s.get_ref<const std::string&>().empty() ||
            s.get_ref<const std::string&>().size() > 40)
            return std::nullopt;
        // A pet that carries an appId keeps its stored species; the one in the body must still be
        // valid but is not taken over.
        if (!pet.contains("appId"))
            pet["species"] = s;
    }
    // Reached without a species when neither the stored pet nor the body brought one, or when a
    // pet with an appId has none stored.
    if (!pet.contains("species"))
        pet["species"] = "katze";
    for (const char* key : petTexts)
        if (!textMember(body, key, HealthRoutes::maxText, true, pet))
            return std::nullopt;
    // textMember has already made sure this is a string. Unlike a record's nextDue, an empty birth
    // date is refused; leaving the member out clears it.
    if (auto b = pet.find("birthDate"); b != pet.end() && !HealthRoutes::isDay(*b))
        return std::nullopt;
    // Three states are kept: true, false and unknown, the last as a missing member.
    if (auto n = body.find("neutered"); n == body.end() || n->is_null())
        pet.erase("neutered");
    else if (n->is_boolean())
        pet["neutered"] = *n;
    else
        return std::nullopt;
    return pet;
}

// An error means the store failed, an empty optional that this account has no such pet. Parsing
// does not throw here; an unreadable body becomes an empty object, so the pet still counts as
// existing.
Result<std::optional<json>> findPet(Store::Tx& tx, std::int64_t account, const std::string& id) {
    auto rows = tx.query("SELECT body FROM health_pets WHERE id = ? AND account_id = ?", {id, account});
    if (!rows)
        return std::unexpected(rows.error());
    if (rows->empty())
        return std::optional<json>();
    auto j = json::parse(Store::text(rows->front()[0]).value_or("{}"), nullptr, false);
    return std::optional<json>(j.is_discarded() ? json::object() : j);
}

// Why a pet of the caller's cannot take one more row of `table` (at most `max`; no table: only
// whether the pet is the caller's); absent when it can.
Result<std::optional<Refusal>> roomFor(Store::Tx& tx, std::int64_t account, const std::string& pet,
                                       const char* table = nullptr, std::size_t max = 0,
                                       const char* full = nullptr) {
    // Ownership comes first, so a full table is not reported for a pet the caller does not have.
    auto known = findPet(tx, account, pet);
    if (!known)
        return std::unexpected(known.error());
    if (!*known)
        return std::optional<Refusal>(refused(404, notFound));
    if (!table)
        return std::optional<Refusal>();
    // A table name cannot be a bound parameter, so it is joined into the SQL. It must be a fixed
    // name from the code, as it is in the calls here, and never come from a request.
    auto count =
        tx.query(std::string("SELECT count(*) FROM ") + table + " WHERE account_id = ? AND pet_id = ?",
                 {account, pet});
    if (!count)
        return std::unexpected(count.error());
    // `max` is the number allowed to exist: with exactly that many rows the next one is refused.
    if (Store::integer(count->front()[0]) >= std::int64_t(max))
        return std::optional<Refusal>(refused(400, full));
    return std::optional<Refusal>();
}

Result<json> listPets(Store::Tx& tx, std::int64_t account) {
    auto rows = tx.query("SELECT body FROM health_pets WHERE account_id = ? ORDER BY seq", {account});
    if (!rows)
        return std::unexpected(rows.error());
    json pets = json::array();
    for (const auto& r : *rows) {
        // An unreadable pet is left out of the list, whereas findPet() returns it as an empty
        // object.
        auto j = json::parse(Store::text(r[0]).value_or("{}"), nullptr, false);
        if (!j.is_discarded())
            pets.push_back(std::move(j));
    }
    return pets;
}

// ---- records

std::optional<json> recordFromBody(const json& body, json record) {
    // The callers pass a record with just its id and petId, so the result is built from the body
    // alone. On an update, whatever the body omits is gone.
    for (const char* key : {"kind", "title"})
        if (!textMember(body, key, HealthRoutes::maxShortText, false, record))
            return std::nullopt;
    // textMember runs first and proves that the date is there and is a string; isDay is then given
    // a value it can take.
    if (!textMember(body, "date", 10, false, record) || !HealthRoutes::isDay(record["date"]))
        return std::nullopt;
    auto data = body.find("data");
    if (data == body.end() || !data->is_object() || data->size() > HealthRoutes::maxDataKeys)
        return std::nullopt;
    json d = json::object();
    for (auto it = data->begin(); it != data->end(); ++it) {
        const auto& v = it.value();
        if (it.key().empty() || it.key().size() > 40)
            return std::nullopt;
        // The data stays flat: booleans, numbers and limited strings pass, while null, arrays and
        // nested objects refuse the whole record.
        if (!(v.is_boolean() || v.is_number() ||
              (v.is_string() && v.get_ref<const std::string&>().size() <= HealthRoutes::maxText)))
            return std::nullopt;
        d[it.key()] = v;
    }
    record["data"] = std::move(d);
    // An empty next-due day is kept as the user left it; a filled one must be a day.
    if (!textMember(body, "nextDue", 10, true, record))
        return std::nullopt;
    if (auto n = record.find("nextDue");
        n != record.end() && !n->get_ref<const std::string&>().empty() && !HealthRoutes::isDay(*n))
        return std::nullopt;
    // The upper limit is in cents: 10,000,000,000 cents are 100,000,000.00 in whole units. Zero is
    // allowed, a negative cost is not.
    if (!integerMember(body, "costCents", 0, 100'000'000'00, record) ||
        !textMember(body, "vetName", HealthRoutes::maxShortText, true, record))
        return std::nullopt;
    return record;
}

Result<json> records(Store::Tx& tx, std::int64_t account, const std::string& pet) {
    // Newest day first; entries of the same day keep the order of their sequence number.
    auto rows = tx.query(
        "SELECT body FROM health_records WHERE account_id = ? AND pet_id = ? ORDER BY date DESC, seq",
        {account, pet});
    if (!rows)
        return std::unexpected(rows.error());
    json out = json::array();
    for (const auto& r : *rows)
        out.push_back(json::parse(Store::text(r[0]).value_or("{}"), nullptr, false));
    return out;
}

// ---- reminders

Result<json> reminderRows(Store::Tx& tx, const std::string& where, const std::vector<Store::Value>& args) {
    // `where` becomes part of the SQL and must be fixed text with placeholders; values from a
    // request belong in `args`. The left join keeps a reminder even if its pet's row is missing,
    // in which case the name is simply absent. The indexes below follow the order of the selected
    // columns.
    auto rows =
        tx.query("SELECT r.id, r.pet_id, r.due_date, r.lead_days, r.done, r.body, p.body FROM reminders r "
                 "LEFT JOIN health_pets p ON p.id = r.pet_id WHERE " +
                     where + " ORDER BY r.due_date, r.seq",
                 args);
    if (!rows)
        return std::unexpected(rows.error());
    json out = json::array();
    for (const auto& r : *rows) {
        auto j = json::parse(Store::text(r[5]).value_or("{}"), nullptr, false);
        if (j.is_discarded())
            j = json::object();
        // Written over the parsed body, so the columns win if the body holds members of the same
        // names.
        j["id"] = Store::text(r[0]).value_or("");
        j["petId"] = Store::text(r[1]).value_or("");
        j["dueDate"] = Store::text(r[2]).value_or("");
        j["leadDays"] = Store::integer(r[3]);
        j["done"] = Store::integer(r[4]) != 0;
        auto pet = json::parse(Store::text(r[6]).value_or("{}"), nullptr, false);
        if (!pet.is_discarded() && pet.contains("name"))
            j["petName"] = pet["name"];
        out.push_back(std::move(j));
    }
    return out;
}

Result<std::string> insertReminder(Store::Tx& tx, std::int64_t account, const std::string& pet,
                                   const std::string& due, std::int64_t lead, json body) {
    auto id = newId();
    if (!id)
        return std::unexpected(id.error());
    // A new reminder starts as not done. The days and ids go into columns, so `body` should hold
    // just the remaining fields, such as title, kind and repeatDays.
    auto r = tx.exec("INSERT INTO reminders (id, account_id, pet_id, due_date, lead_days, done, body) "
                     "VALUES (?, ?, ?, ?, ?, 0, ?)",
                     {*id, account, pet, due, lead, body.dump()});
    if (!r)
        return std::unexpected(r.error());
    return *id;
}

Result<json> oneReminder(Store::Tx& tx, std::int64_t account, const std::string& id) {
    auto list = reminderRows(tx, "r.account_id = ? AND r.id = ?", {account, id});
    if (!list)
        return list;
    // Not found is a null JSON value and not an error; callers that look up an id from a request
    // must test for it.
    return list->empty() ? json() : list->front();
}

// ---- documents

json documentJson(const Store::Row& r) {
    // The indexes follow documentColumns, so a change to that list must be made here too. The
    // content is not among the columns, so listing documents does not load their bytes.
    json d = {{"id", Store::text(r[0]).value_or("")},
              {"petId", Store::text(r[1]).value_or("")},
              {"name", Store::text(r[3]).value_or("")},
              {"mime", Store::text(r[4]).value_or("")},
              {"size", Store::integer(r[5])}};
    if (auto rec = Store::text(r[2]))
        d["recordId"] = *rec;
    return d;
}

constexpr const char* documentColumns = "id, pet_id, record_id, name, mime, size";

Result<json> documents(Store::Tx& tx, std::int64_t account, const std::string& pet) {
    auto rows = tx.query(std::string("SELECT ") + documentColumns +
                             " FROM documents WHERE account_id = ? AND pet_id = ? ORDER BY seq",
                         {account, pet});
    if (!rows)
        return std::unexpected(rows.error());
    json out = json::array();
    for (const auto& r : *rows)
        out.push_back(documentJson(r));
    return out;
}

// "type/subtype" of letters, digits and "+-.", as a stored document's type must be.
bool isMime(const std::string& m) {
    // "image/png" passes. "text/plain; charset=utf-8" does not, because ";", the space and "=" are
    // outside the allowed set. A second slash fails as well, since a slash is accepted at the
    // first one's position alone.
    auto slash = m.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == m.size() || m.size() > 100)
        return false;
    for (std::size_t i = 0; i < m.size(); ++i) {
        char c = m[i];
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
                  c == '-' || c == '.' || (c == '/' && i == slash);
        if (!ok)
            return false;
    }
    return true;
}

std::string percentDecoded(const std::string& s) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // "a%20b" becomes "a b": 2 * 16 + 0 = 32, the space. The two digits are skipped here and
        // the loop's own step passes the percent sign. An incomplete or invalid sequence, as in
        // "100%" or "%zz", stays as it is, and so does a plus sign.
        if (s[i] == '%' && i + 2 < s.size() + 0 && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
            out.push_back(char(hex(s[i + 1]) * 16 + hex(s[i + 2])));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// ---- handlers

template <class F>
void withCaller(Service& svc, const httplib::Request& req, httplib::Response& res, F f, int ok = 200) {
    // When this yields no caller, nothing more is written to `res` here. Otherwise `f` runs inside
    // the transaction and before this function returns, which is why handlers may capture their
    // local variables by reference.
    auto caller = svc.authenticate(req, res);
    if (!caller)
        return;
    auto r =
        svc.store().transaction<Outcome>([&](Store::Tx& tx) -> Result<Outcome> { return f(tx, *caller); });
    answer(res, r, ok);
}

template <class F>
void withBody(Service& svc, const httplib::Request& req, httplib::Response& res, F f, int ok = 200) {
    // As withCaller, but `f` also receives the parsed body. Authentication and body are dealt with
    // before the transaction begins.
    auto request = svc.authenticateWithBody(req, res);
    if (!request)
        return;
    auto r = svc.store().transaction<Outcome>(
        [&](Store::Tx& tx) -> Result<Outcome> { return f(tx, request->caller, request->body); });
    answer(res, r, ok);
}

Result<Outcome> overview(Store::Tx& tx, const Caller& c) {
    auto pets = listPets(tx, c.accountId);
    if (!pets)
        return std::unexpected(pets.error());
    auto day = today();
    // Reminders already done are left out here; the page of a single pet lists them too.
    auto open = reminderRows(tx, "r.account_id = ? AND r.done = 0", {c.accountId});
    if (!open)
        return std::unexpected(open.error());
    json due = json::array();
    for (auto& r : *open) {
        // Due once the lead time before the due day has begun.
        auto from =
            HealthRoutes::addDays(r["dueDate"].get<std::string>(), -int(r["leadDays"].get<std::int64_t>()));
        // Due 2025-03-10 with 7 lead days gives 2025-03-03, so the reminder is listed from that
        // day on and stays listed after the due day until it is done. If the stored due date is
        // not a valid day, addDays returns nothing and the reminder is skipped.
        if (from && *from <= day)
            due.push_back(r);
    }
    std::int64_t unread = std::int64_t(due.size());
    return Outcome(
        json{{"pets", std::move(*pets)}, {"due", std::move(due)}, {"unread", unread}, {"today", day}});
}

void addRoutes(Service& svc) {
    svc.get("overview", [&svc](const httplib::Request& req, httplib::Response& res) {
        withCaller(svc, req, res, overview);
    });

    svc.get("pets", [&svc](const httplib::Request& req, httplib::Response& res) {
        withCaller(svc, req, res, [](Store::Tx& tx, const Caller& c) -> Result<Outcome> {
            auto pets = listPets(tx, c.accountId);
            if (!pets)
                return std::unexpected(pets.error());
            return Outcome(json{{"pets", std::move(*pets)}});
        });
    });

    svc.post("pets", [&svc](const httplib::Request& req, httplib::Response& res) {
        withBody(
            svc, req, res,
            [](Store::Tx& tx, const Caller& c, const json& body) -> Result<Outcome> {
                auto count = tx.query("SELECT count(*) FROM health_pets WHERE account_id = ?", {c.accountId});
                if (!count)
                    return std::unexpected(count.error());
                // Checked in the same transaction as the insert, and before an id is drawn or the
                // body is examined.
                if (Store::integer(count->front()[0]) >= std::int64_t(HealthRoutes::maxPets))
                    return Outcome(refused(400, "Es sind schon sehr viele Tiere angelegt."));
                auto id = newId();
                if (!id)
                    return std::unexpected(id.error());
                // The id is set before the body is applied. petFromBody copies just the members it
                // knows, so an "id" in the request cannot replace it.
                auto pet = petFromBody(body, json{{"id", *id}});
                if (!pet)
                    return Outcome(refused());
                auto r = tx.exec("INSERT INTO health_pets (id, account_id, body) VALUES (?, ?, ?)",
                                 {*id, c.accountId, pet->dump()});
                if (!r)
                    return std::unexpected(r.error());
                return Outcome(json{{"pet", *pet}});
            },
            201);
    });

    svc.get("pets/([^/]+)", [&svc](const httplib::Request& req, httplib::Response& res) {
        std::string id = req.matches[1];
        withCaller(svc, req, res, [&](Store::Tx& tx, const Caller& c) -> Result<Outcome> {
            auto pet = findPet(tx, c.accountId, id);
            if (!pet)
                return std::unexpected(pet.error());
            if (!*pet)
                return Outcome(refused(404, notFound));
            auto recs = records(tx, c.accountId, id);
            auto rems = reminderRows(tx, "r.account_id = ? AND r.pet_id = ?", {c.accountId, id});
            auto docs = documents(tx, c.accountId, id);
            // The three results are read unconditionally and checked together; the first error in
            // this order is the one reported.
            if (!recs || !rems || !docs)
                return std::unexpected(!recs ? recs.error() : !rems ? rems.error() : docs.error());
            return Outcome(
                json{{"pet", **pet}, {"records", *recs}, {"reminders", *rems}, {"documents", *docs}});
        });
    });

    svc.patch("pets/([^/]+)", [&svc](const httplib::Request& req, httplib::Response& res) {
        std::string id = req.matches[1];
        withBody(svc, req, res, [&](Store::Tx& tx, const Caller& c, const json& body) -> Result<Outcome> {
            auto old = findPet(tx, c.accountId, id);
            if (!old)
                return std::unexpected(old.error());
            if (!*old)
                return Outcome(refused(404, notFound));
            // Starts from the stored pet, so members the body cannot set, such as the id and an
            // appId, survive the update.
            auto pet = petFromBody(body, **old);
            if (!pet)
                return Outcome(refused());
            auto r = tx.exec("UPDATE health_pets SET body = ? WHERE id = ? AND account_id = ?",
                             {pet->dump(), id, c.accountId});
            if (!r)
                return std::unexpected(r.error());
            return Outcome(json{{"pet", *pet}});
        });
    });

    svc.del("pets/([^/]+)", [&svc](const httplib::Request& req, httplib::Response& res) {
        std::string id = req.matches[1];
        withCaller(
            svc, req, res,
            [&](Store::Tx& tx, const Caller& c) -> Result<Outcome> {
                auto gone =
                    tx.exec("DELETE FROM health_pets WHERE id = ? AND account_id = ?", {id, c.accountId});
                if (!gone)
                    return std::unexpected(gone.error());
                // No row removed means the pet is unknown or belongs to another account, and the
                // handler stops before it touches the dependent tables.
                if (*gone == 0)
                    return Outcome(refused(404, notFound));
                // The pet's whole record goes with it.
                for (const char* table : {"health_records", "reminders", "documents"}) {
                    // Each delete names the account again. All of them share the pet's
                    // transaction, and an error in one is returned as the error of the whole.
                    auto r =
                        tx.exec(std::string("DELETE FROM ") + table + " WHERE pet_id = ? AND account_id = ?",
                                {id, c.accountId});
                    if (!r)
                        return std::unexpected(r.error());
                }
                return Outcome(json());
            },
            204);
    });

    // A saved entry with repeat days and a next due day brings its reminder.
    auto reminderOfRecord = [](Store::Tx& tx, const Caller& c, const json& record,
                               const json& body) -> Result<void> {
        // repeatDays is not part of the stored record, so it is read from the request body.
        // Callers must have checked its range before, because it is copied into the reminder as it
        // is.
        auto repeat = body.find("repeatDays");
        if (repeat == body.end() || repeat->is_null())
            return {};
        // The day may be absent or empty in a valid record; then the entry is saved without a
        // reminder.
        auto next = record.find("nextDue");
        if (next == record.end() || !HealthRoutes::isDay(*next))
            return {};
        json r = {{"title", record["title"]},
                  {"kind", record["kind"]},
                  {"email", false},
                  {"recordId", record["id"]},
                  {"repeatDays", *repeat}};
        // The lead time is fixed at seven days: a next due day of 2025-05-20 makes the reminder
        // show from 2025-05-13.
        auto id = insertReminder(tx, c.accountId, record["petId"], *next, 7, r);
        if (!id)
            return std::unexpected(id.error());
        return {};
    };

    // reminderOfRecord is captured by value, because it is a local variable of addRoutes and the
    // handler runs long after that has returned.
    svc.post("pets/([^/]+)/records", [&svc, reminderOfRecord](const httplib::Request& req,
                                                              httplib::Response& res) {
        std::string pet = req.matches[1];
        withBody(
            svc, req, res,
            [&](Store::Tx& tx, const Caller& c, const json& body) -> Result<Outcome> {
                auto room = roomFor(tx, c.accountId, pet, "health_records", HealthRoutes::maxRecordsPerPet,
                                    "Für dieses Tier gibt es schon sehr viele Einträge.");
                if (!room)
                    return std::unexpected(room.error());
                if (*room)
                    return Outcome(**room);
                // Serves the check alone and is then dropped; reminderOfRecord reads the number
                // from the body again. The check stands before the insert so that a bad interval
                // is refused with nothing written.
                json checked = json::object();
                if (!integerMember(body, "repeatDays", 1, 3650, checked))
                    return Outcome(refused());
                auto id = newId();
                if (!id)
                    return std::unexpected(id.error());
                auto record = recordFromBody(body, json{{"id", *id}, {"petId", pet}});
                if (!record)
                    return Outcome(refused());
                auto r = tx.exec(
                    "INSERT INTO health_records (id, account_id, pet_id, date, body) VALUES (?, ?, ?, ?, ?)",
                    {*id, c.accountId, pet, (*record)["date"].get<std::string>(), record->dump()});
                if (!r)
                    return std::unexpected(r.error());
                // An error here is returned as the transaction's error, so the entry is not
                // reported as saved when its reminder could not be.
                if (auto rem = reminderOfRecord(tx, c, *record, body); !rem)
                    return std::unexpected(rem.error());
                return Outcome(json{{"record", *record}});
            },
            201);
    });

    svc.patch("records/([^/]+)", [&svc, reminderOfRecord](const httplib::Request& req,
                                                          httplib::Response& res) {
        std::string id = req.matches[1];
        withBody(svc, req, res, [&](Store::Tx& tx, const Caller& c, const json& body) -> Result<Outcome> {
            auto rows = tx.query("SELECT body FROM health_records WHERE id = ? AND account_id = ?",
                                 {id, c.accountId});
            if (!rows)
                return std::unexpected(rows.error());
            if (rows->empty())
                return Outcome(refused(404, notFound));
            json checked = json::object();
            if (!integerMember(body, "repeatDays", 1, 3650, checked))
                return Outcome(refused());
            auto old = json::parse(Store::text(rows->front()[0]).value_or("{}"), nullptr, false);
            // The pet's id has to come from the stored record, since the update does not take it
            // from the request. An unreadable record therefore ends as a service error and is not
            // overwritten.
            if (old.is_discarded())
                return fail("service", 1, "stored record " + id + " is unreadable");
            auto record = recordFromBody(body, json{{"id", id}, {"petId", old["petId"]}});
            if (!record)
                return Outcome(refused());
            auto r = tx.exec("UPDATE health_records SET date = ?, body = ? WHERE id = ? AND account_id = ?",
                             {(*record)["date"].get<std::string>(), record->dump(), id, c.accountId});
            if (!r)
                return std::unexpected(r.error());
            if (auto rem = reminderOfRecord(tx, c, *record, body); !rem)
                return std::unexpected(rem.error());
            return Outcome(json{{"record", *record}});
        });
    });

    // Registers one delete route per call. The handler keeps the `table` pointer, not a copy of
    // the text, so the argument must live as long as the routes do, as a string literal does. It
    // also goes into the SQL and must stay a fixed name.
    auto deleteById = [&svc](const char* path, const char* table) {
        svc.del(path, [&svc, table](const httplib::Request& req, httplib::Response& res) {
            std::string id = req.matches[1];
            withCaller(
                svc, req, res,
                [&](Store::Tx& tx, const Caller& c) -> Result<Outcome> {
                    auto gone =
                        tx.exec(std::string("DELETE FROM ") + table + " WHERE id = ? AND account_id = ?",
                                {id, c.accountId});
                    if (!gone)
                        return std::unexpected(gone.error());
                    if (*gone == 0)
                        return Outcome(refused(404, notFound));
                    return Outcome(json());
                },
                204);
        });
    };
    deleteById("records/([^/]+)", "health_records");
    deleteById("reminders/([^/]+)", "reminders");
    deleteById("documents/([^/]+)", "documents");

    svc.post("pets/([^/]+)/reminders", [&svc](const httplib::Request& req, httplib::Response& res) {
        std::string pet = req.matches[1];
        withBody(
            svc, req, res,
            [&](Store::Tx& tx, const Caller& c, const json& body) -> Result<Outcome> {
                // Without a table this tests just that the pet is the caller's; reminders are not
                // counted against a limit.
                auto room = roomFor(tx, c.accountId, pet);
                if (!room)
                    return std::unexpected(room.error());
                if (*room)
                    return Outcome(**room);
                json r = json::object();
                json due = json::object();
                // Two targets on purpose: `r` becomes the stored body, while `due` collects the
                // values that have columns of their own. The order matters, because isDay may look
                // at dueDate only after textMember has accepted it.
                if (!textMember(body, "title", HealthRoutes::maxShortText, false, r) ||
                    !textMember(body, "kind", 40, true, r) || !textMember(body, "dueDate", 10, false, due) ||
                    !HealthRoutes::isDay(due["dueDate"]) || !integerMember(body, "repeatDays", 1, 3650, r) ||
                    !integerMember(body, "leadDays", 0, 365, due))
                    return Outcome(refused());
                // The member is required: a missing one, null or a text such as "true" refuses the
                // request.
                auto email = body.find("email");
                if (email == body.end() || !email->is_boolean())
                    return Outcome(refused());
                r["email"] = *email;
                // A reminder without leadDays gets 0 and so becomes due on the day itself.
                auto id = insertReminder(tx, c.accountId, pet, due["dueDate"],
                                         due.value("leadDays", std::int64_t(0)), r);
                if (!id)
                    return std::unexpected(id.error());
                auto one = oneReminder(tx, c.accountId, *id);
                if (!one)
                    return std::unexpected(one.error());
                return Outcome(json{{"reminder", *one}});
            },
            201);
    });

    svc.post("reminders/([^/]+)/done", [&svc](const httplib::Request& req, httplib::Response& res) {
        std::string id = req.matches[1];
        withCaller(svc, req, res, [&](Store::Tx& tx, const Caller& c) -> Result<Outcome> {
            auto one = oneReminder(tx, c.accountId, id);
            if (!one)
                return std::unexpected(one.error());
            if (one->is_null())
                return Outcome(refused(404, notFound));
            // Marking a finished reminder again changes nothing and, above all, does not create a
            // second follow-up.
            if (!(*one)["done"].get<bool>()) {
                auto r = tx.exec("UPDATE reminders SET done = 1 WHERE id = ? AND account_id = ?",
                                 {id, c.accountId});
                if (!r)
                    return std::unexpected(r.error());
                // A repeating reminder comes back the interval after its due day.
                if (auto rep = one->find("repeatDays"); rep != one->end() && rep->is_number_integer()) {
                    // Counted from the due day, not from today: due 2025-01-31 with 30 days gives
                    // 2025-03-02, even if it was ticked off late. If the result leaves the
                    // supported years, the reminder is still marked done but has no successor.
                    if (auto next = HealthRoutes::addDays((*one)["dueDate"], int(rep->get<std::int64_t>()))) {
                        json body = *one;
                        // These come from columns or from the joined pet, and insertReminder
                        // stores the new values in columns. repeatDays stays in the body, so the
                        // successor repeats as well.
                        for (const char* k : {"id", "petId", "dueDate", "leadDays", "done", "petName"})
                            body.erase(k);
                        auto n = insertReminder(tx, c.accountId, (*one)["petId"], *next,
                                                (*one)["leadDays"].get<std::int64_t>(), body);
                        if (!n)
                            return std::unexpected(n.error());
                    }
                }
                (*one)["done"] = true;
            }
            return Outcome(json{{"reminder", *one}});
        });
    });

    svc.post("pets/([^/]+)/documents", [&svc](const httplib::Request& req, httplib::Response& res) {
        std::string pet = req.matches[1];
        // Size and type are tested from the request alone, before authentication and before a
        // transaction is opened.
        if (req.body.size() > HealthRoutes::maxDocumentBytes)
            return reply::error(res, 413, "Das Dokument ist zu groß (höchstens 2 MB).");
        auto mime = req.get_header_value("Content-Type");
        if (!isMime(mime))
            return reply::error(res, 400, reply::badRequest);
        std::string name = percentDecoded(req.get_header_value("X-Filename"));
        // An unusable name does not refuse the upload; the document gets a general name instead.
        // The length is tested after decoding, in bytes.
        if (name.empty() || name.size() > 255 || name.find('\0') != std::string::npos)
            name = "Dokument";
        std::optional<std::string> record;
        if (req.has_header("X-Record-Id"))
            record = req.get_header_value("X-Record-Id");
        withCaller(
            svc, req, res,
            [&](Store::Tx& tx, const Caller& c) -> Result<Outcome> {
                auto room = roomFor(tx, c.accountId, pet, "documents", HealthRoutes::maxDocumentsPerPet,
                                    "Für dieses Tier gibt es schon sehr viele Dokumente.");
                if (!room)
                    return std::unexpected(room.error());
                if (*room)
                    return Outcome(**room);
                // The record must belong to the same account and the same pet, so a document
                // cannot be attached to another pet's entry.
                if (record) {
                    auto rows = tx.query(
                        "SELECT 1 FROM health_records WHERE id = ? AND account_id = ? AND pet_id = ?",
                        {*record, c.accountId, pet});
                    if (!rows)
                        return std::unexpected(rows.error());
                    if (rows->empty())
                        return Outcome(refused(404, notFound));
                }
                auto id = newId();
                if (!id)
                    return std::unexpected(id.error());
                Store::Value rec = nullptr;
                if (record)
                    rec = *record;
                auto r = tx.exec(
                    "INSERT INTO documents (id, account_id, pet_id, record_id, name, mime, size, bytes) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                    {*id, c.accountId, pet, rec, name, mime, std::int64_t(req.body.size()),
                     Store::Blob{req.body}});
                if (!r)
                    return std::unexpected(r.error());
                // Has the same members as documentJson() gives for a listed document; a new member
                // should be added in both places.
                json d = {{"id", *id},
                          {"petId", pet},
                          {"name", name},
                          {"mime", mime},
                          {"size", std::int64_t(req.body.size())}};
                if (record)
                    d["recordId"] = *record;
                return Outcome(json{{"document", d}});
            },
            201);
    });

    svc.get("documents/([^/]+)", [&svc](const httplib::Request& req, httplib::Response& res) {
        // Does not use withCaller, because success sends the stored bytes with their own type and
        // not JSON. The three replies for failure, not found and success are therefore written out
        // here.
        auto caller = svc.authenticate(req, res);
        if (!caller)
            return;
        std::string id = req.matches[1];
        auto found = svc.store().transaction<std::optional<Store::Row>>(
            [&](Store::Tx& tx) -> Result<std::optional<Store::Row>> {
                auto rows = tx.query("SELECT mime, bytes FROM documents WHERE id = ? AND account_id = ?",
                                     {id, caller->accountId});
                if (!rows)
                    return std::unexpected(rows.error());
                if (rows->empty())
                    return std::optional<Store::Row>();
                return std::optional<Store::Row>(rows->front());
            });
        if (!found)
            return reply::internalError(res, found.error());
        if (!*found)
            return reply::error(res, 404, notFound);
        const auto& row = **found;
        std::string bytes;
        // A column that does not hold a blob leaves `bytes` empty, and the answer is then an empty
        // document.
        if (auto* b = std::get_if<Store::Blob>(&row[1]))
            bytes = b->bytes;
        res.status = 200;
        // Never shown by a browser as a page of this site.
        res.set_header("X-Content-Type-Options", "nosniff");
        // Makes a browser offer the content as a download.
        res.set_header("Content-Disposition", "attachment");
        res.set_content(std::move(bytes), Store::text(row[0]).value_or("application/octet-stream"));
    });
}

} // namespace

bool HealthRoutes::isDay(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    // Once every position is known to be a digit, the stoi calls below cannot throw. The calendar
    // check then decides: "2024-02-29" is a day, "2023-02-29" and "2024-13-01" are not.
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
        if (text[i] < '0' || text[i] > '9')
            return false;
    using namespace std::chrono;
    year_month_day d{year(std::stoi(text.substr(0, 4))), month(unsigned(std::stoi(text.substr(5, 2)))),
                     day(unsigned(std::stoi(text.substr(8, 2))))};
    return d.ok();
}

std::optional<std::string> HealthRoutes::addDays(const std::string& text, int n) {
    if (!isDay(text))
        return std::nullopt;
    using namespace std::chrono;
    year_month_day d{year(std::stoi(text.substr(0, 4))), month(unsigned(std::stoi(text.substr(5, 2)))),
                     day(unsigned(std::stoi(text.substr(8, 2))))};
    // Going through a count of days carries over month and year ends in both directions:
    // "2024-03-01" with n = -1 gives "2024-02-29".
    year_month_day r{sys_days(d) + days(n)};
    // Keeps the year to four digits, so the result has the ten characters isDay demands and still
    // sorts as text.
    if (!r.ok() || int(r.year()) < 0 || int(r.year()) > 9999)
        return std::nullopt;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", int(r.year()), unsigned(r.month()), unsigned(r.day()));
    return buf;
}

void HealthRoutes::add(Service& svc) {
    addRoutes(svc);
}

} // namespace px::service
