/*
 * Merges the pets a device pushes into the account's stored pets and lists the result. A push is
 * read into checked entries first; then, in one transaction, each entry is matched to a stored pet
 * and inserted, updated, marked deleted or ignored by comparing its time stamp with the stored
 * one. Entries are applied in order, so a later entry sees what an earlier one in the same push
 * wrote. Stamps come from the pushed entries, while the service's clock is used only for placing a
 * new pet.
 */
#include "service/PetSyncRoutes.h"

#include "service/HomeRoutes.h"

#include "service/Reply.h"
#include "service/Secrets.h"
#include "service/Service.h"

#include <cstdio>

namespace px::service {

namespace {

using nlohmann::json;

// One entry of a push, checked.
struct Entry {
    std::string id;
    std::optional<std::string> petId;
    std::string species = "katze";
    std::optional<std::string> profile; // JSON text
    std::optional<std::string> name;    // from the profile
    std::optional<std::string> state;   // JSON text
    std::int64_t updatedAt = 0;
    bool deleted = false;
};

// Absent and null both count as not sent and leave `bad` alone. The flag is only ever set, so one
// flag can collect the outcome of several calls and be tested once.
std::optional<std::string> objectText(const json& e, const char* key, bool& bad) {
    auto it = e.find(key);
    if (it == e.end() || it->is_null())
        return std::nullopt;
    if (!it->is_object()) {
        bad = true;
        return std::nullopt;
    }
    auto text = it->dump(-1, ' ', false, json::error_handler_t::replace);
    if (text.size() > PetSyncRoutes::maxObjectBytes)
        bad = true;
    return text;
}

std::optional<Entry> readEntry(const json& e) {
    if (!e.is_object())
        return std::nullopt;
    Entry entry;
    auto id = reply::text(e, "id", PetSyncRoutes::maxIdLength);
    auto stamp = e.find("updatedAt");
    // is_number_integer also accepts unsigned values, and one above INT64_MAX, such as
    // 9223372036854775808, would turn negative when read as signed and so look older than ordinary
    // stamps.
    if (!id || id->empty() || stamp == e.end() || !stamp->is_number_integer() ||
        (stamp->is_number_unsigned() && stamp->get<std::uint64_t>() > std::uint64_t(INT64_MAX)))
        return std::nullopt;
    entry.id = *id;
    entry.updatedAt = stamp->get<std::int64_t>();
    if (auto d = e.find("deleted"); d != e.end() && !d->is_null()) {
        if (!d->is_boolean())
            return std::nullopt;
        entry.deleted = d->get<bool>();
    }
    // Unlike deleted, profile and state, a petId or species that is present may not be null: it
    // must be text, or the entry is invalid.
    if (e.contains("petId")) {
        entry.petId = reply::text(e, "petId", PetSyncRoutes::maxIdLength);
        if (!entry.petId)
            return std::nullopt;
    }
    if (e.contains("species")) {
        auto species = reply::text(e, "species", 32);
        if (!species)
            return std::nullopt;
        entry.species = *species;
    }
    bool bad = false;
    entry.profile = objectText(e, "profile", bad);
    entry.state = objectText(e, "state", bad);
    if (bad)
        return std::nullopt;
    if (entry.profile) {
        auto name = e["profile"].find("name");
        if (name != e["profile"].end() && name->is_string() && !name->get<std::string>().empty())
            entry.name = name->get<std::string>().substr(0, 200);
    }
    return entry;
}

// A pet of the account as stored.
struct Row {
    std::string petId;
    std::int64_t updatedAt = 0;
    bool deleted = false;
};

// `where` is pasted into the SQL, so it must be fixed text with exactly one placeholder, which
// `key` fills. An empty optional means no such pet; an error means the query failed.
Result<std::optional<Row>> find(Store::Tx& tx, std::int64_t account, const char* where,
                                const std::string& key) {
    auto rows = tx.query(
        std::string("SELECT pet_id, updated_ms, deleted FROM pets WHERE account_id = ? AND ") + where,
        {account, key});
    if (!rows)
        return std::unexpected(rows.error());
    if (rows->empty())
        return std::optional<Row>();
    auto& r = rows->front();
    return std::optional<Row>(
        Row{Store::text(r[0]).value_or(""), Store::integer(r[1]), Store::integer(r[2]) != 0});
}

// The stored pet an entry speaks of: the one pushed with its id; else one that has no id yet (made
// elsewhere, or a dog keyed by its service id) and that the entry names by service id, which is
// then bound to the entry's id.
Result<std::optional<Row>> match(Store::Tx& tx, std::int64_t account, const Entry& e) {
    auto byId = find(tx, account, "local_id = ?", e.id);
    if (!byId || *byId)
        return byId;
    for (const auto& key : {e.petId.value_or(""), e.species == "hund" ? e.id : std::string()}) {
        if (key.empty())
            continue;
        // Only a pet without an id can be bound, so an entry cannot take over a pet that already
        // belongs to another id; when nothing matches, the entry counts as unknown.
        auto unbound = find(tx, account, "pet_id = ? AND local_id IS NULL", key);
        if (!unbound)
            return unbound;
        if (*unbound) {
            // The binding happens before stamps are compared, so it is made even when the entry
            // turns out too old to change anything else.
            if (auto r = tx.exec("UPDATE pets SET local_id = ? WHERE pet_id = ?", {e.id, (*unbound)->petId});
                !r)
                return std::unexpected(r.error());
            return unbound;
        }
    }
    return std::optional<Row>();
}

// For a live pet stored at 20, a deletion at 20 wins and one at 19 is ignored; an update at 21
// replaces the version, while one at 20 or less can only bring state.
Result<void> apply(Store::Tx& tx, const Caller& caller, std::int64_t now, const Entry& e) {
    std::int64_t account = caller.accountId;
    auto found = match(tx, account, e);
    if (!found)
        return std::unexpected(found.error());
    const auto& row = *found;

    if (e.deleted) {
        // A deletion of a pet the service never had needs no record: no other device knows it.
        if (!row || (!row->deleted && row->updatedAt > e.updatedAt))
            return {};
        // max keeps an older, repeated deletion from moving the tombstone's stamp back: a
        // tombstone at 30 that gets a deletion at 25 stays at 30, so an update at 27 still loses.
        auto r = tx.exec("UPDATE pets SET deleted = 1, state = NULL, updated_ms = max(updated_ms, ?) "
                         "WHERE pet_id = ?",
                         {e.updatedAt, row->petId});
        return r ? Result<void>() : std::unexpected(r.error());
    }

    if (!row) {
        // The service id is generated here; a petId the entry named but that matched nothing is
        // not adopted.
        auto petId = secrets::randomHex(8);
        if (!petId)
            return std::unexpected(Error{"service", 1, "no random bytes for a pet id"});
        auto name = e.name.value_or(e.species == "hund" ? "Hund" : "Katze");
        auto r = tx.exec("INSERT INTO pets (account_id, pet_id, local_id, name, species, profile, state, "
                         "updated_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                         {account, *petId, e.id, name, e.species, Store::orNull(e.profile),
                          Store::orNull(e.state), e.updatedAt});
        if (!r)
            return std::unexpected(r.error());
        return HomeRoutes::placeNew(tx, caller, *petId, now);
    }

    // A deletion at or after this version wins over it.
    if (row->deleted && row->updatedAt >= e.updatedAt)
        return {};
    // This also revives a deleted pet: a tombstone at 20 gives way to an entry at 21. Its profile
    // is still stored, but its state was cleared by the deletion and comes back only if an entry
    // carries one.
    if (row->deleted || row->updatedAt < e.updatedAt) {
        // A newer version (an entry that only carries state keeps the stored profile and name).
        auto r =
            tx.exec("UPDATE pets SET deleted = 0, species = ?, updated_ms = ?, "
                    "profile = coalesce(?, profile), name = coalesce(?, name), state = coalesce(?, state) "
                    "WHERE pet_id = ?",
                    {e.species, e.updatedAt, Store::orNull(e.profile), Store::orNull(e.name),
                     Store::orNull(e.state), row->petId});
        return r ? Result<void>() : std::unexpected(r.error());
    }
    // Not newer (equal stamps keep the stored version): only the live state of the device that
    // holds the pet is taken.
    if (e.state) {
        // updated_ms stays as it is, so live state does not count as a new version and cannot make
        // later edits look old.
        auto r = tx.exec("UPDATE pets SET state = ? WHERE pet_id = ?", {*e.state, row->petId});
        if (!r)
            return std::unexpected(r.error());
    }
    return {};
}

Result<json> list(Store::Tx& tx, std::int64_t account) {
    auto rows =
        tx.query("SELECT local_id, pet_id, name, species, profile, updated_ms, deleted, state, sample "
                 "FROM pets WHERE account_id = ? ORDER BY seq",
                 {account});
    if (!rows)
        return std::unexpected(rows.error());
    json pets = json::array();
    for (const auto& r : *rows) {
        json p = json::object();
        if (auto id = Store::text(r[0]))
            p["id"] = *id;
        p["petId"] = Store::text(r[1]).value_or("");
        p["name"] = Store::text(r[2]).value_or("");
        p["species"] = Store::text(r[3]).value_or("katze");
        // Stored text that is missing or does not parse to an object leaves its key out; parsing
        // without exceptions keeps one such text from failing the whole list.
        auto object = [&](const Store::Value& v, const char* key) {
            if (auto text = Store::text(v)) {
                auto j = json::parse(*text, nullptr, false);
                if (j.is_object())
                    p[key] = std::move(j);
            }
        };
        object(r[4], "profile");
        p["updatedAt"] = Store::integer(r[5]);
        p["deleted"] = Store::integer(r[6]) != 0;
        object(r[7], "state");
        if (auto sample = Store::text(r[8]))
            p["sample"] = *sample;
        pets.push_back(std::move(p));
    }
    return json{{"pets", std::move(pets)}};
}

void push(Service& svc, const httplib::Request& req, httplib::Response& res) {
    auto request = svc.authenticateWithBody(req, res);
    if (!request)
        return;
    const Caller& caller = request->caller;
    const auto* pets = reply::array(request->body, "pets", PetSyncRoutes::maxEntries);
    if (!pets)
        return reply::error(res, 400, reply::badRequest);
    // One invalid entry refuses the whole push before the transaction starts, so nothing of it is
    // stored.
    std::vector<Entry> entries;
    for (const auto& e : *pets) {
        auto entry = readEntry(e);
        if (!entry)
            return reply::error(res, 400, reply::badRequest);
        entries.push_back(std::move(*entry));
    }
    // The whole push and the list it answers with are one transaction: the answer is what is
    // committed, and no other device's push lands in between.
    auto now = svc.nowMs();
    auto answer = svc.store().transaction<json>([&](Store::Tx& tx) -> Result<json> {
        for (const auto& e : entries)
            if (auto r = apply(tx, caller, now, e); !r)
                return std::unexpected(r.error());
        return list(tx, caller.accountId);
    });
    if (!answer)
        return reply::internalError(res, answer.error());
    reply::json(res, 200, *answer);
}

} // namespace

void PetSyncRoutes::add(Service& svc) {
    svc.get("sync/pets",
            [&svc](const httplib::Request& req, httplib::Response& res) { svc.answerRead(req, res, list); });
    svc.put("sync/pets",
            [&svc](const httplib::Request& req, httplib::Response& res) { push(svc, req, res); });
}

} // namespace px::service
