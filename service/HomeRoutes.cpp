/*
 * Answers where an account's pets are: on one of its signed-in devices, or outside. A request
 * loads the account's devices and pets into an Account inside one transaction, settles whatever
 * time and the caller's flags have changed, applies the requested action, writes back the caller's
 * device and the changed pets, and answers with the resulting state. There is no timer: a
 * departure whose time ran out is finished by the next request of the account that comes through
 * here. Actions therefore rely on settling having run first, and on saving coming after them.
 */
#include "service/HomeRoutes.h"

#include "kit/core/Utf8.h"
#include "service/Reply.h"
#include "service/Secrets.h"
#include "service/Service.h"

#include <algorithm>
#include <map>

namespace px::service {

namespace {

using nlohmann::json;

struct Device {
    // Holds the token's hash, not the token; save finds the row by it.
    std::string token;
    std::string id;
    std::string client;
    std::string name;
    std::int64_t seen = 0;
    // Time of the last request sent without the idle flag; none until there was one. Unlike seen,
    // idle polling does not advance it, so it tells which device somebody is using.
    std::optional<std::int64_t> used;
    bool idle = false;
    bool reports = false;
};

// Where a departing pet is headed. It goes with a Leave: until that ends the pet still counts as
// being on its old device, and a Move found without a Leave is carried out at once by settle.
struct Move {
    std::optional<std::string> to; // a device id; none: outside
    std::int64_t at = 0;
    std::string why;
};

// The time span a device has to show the pet walking out. At until itself the span is over, as
// settle compares with <=.
struct Leave {
    std::int64_t since = 0;
    std::int64_t until = 0;
};

struct Pet {
    std::string petId;
    std::string id; // what the devices know it by
    std::string name;
    std::string species;
    // Tells a pet that has no row in places from one that is outside; both have no device. settle
    // gives the first kind to the caller and leaves the second where it is.
    bool placed = false;
    std::optional<std::string> device; // none: outside
    std::int64_t since = 0;
    std::optional<Move> move;
    std::optional<Leave> leave;
    // Must be set by whoever changes the place, move or leave, since save skips pets without it.
    bool dirty = false;
};

// The request's view of one account, loaded and written back inside one transaction.
struct Account {
    std::int64_t id = 0;
    std::int64_t now = 0;
    std::string caller; // the calling device's id
    std::vector<Device> devices;
    std::vector<Pet> pets;

    // Returns null both for no id and for an id that is not among the loaded devices, so a null
    // result covers outside as well as signed out. The pointer goes into the vector and holds as
    // long as no device is added or removed.
    const Device* device(const std::optional<std::string>& id) const {
        if (!id)
            return nullptr;
        for (const auto& d : devices)
            if (d.id == *id)
                return &d;
        return nullptr;
    }
    Pet* pet(const std::string& id) {
        for (auto& p : pets)
            if (p.id == id)
                return &p;
        return nullptr;
    }
    // Needs both a recent request and somebody there: an idle device that polls every moment is
    // still not active, and one silent for exactly staleMs no longer is.
    bool active(const Device& d) const { return !d.idle && now - d.seen < HomeRoutes::staleMs; }

    // Ends whatever was under way: clearing move and leave together keeps an old departure from
    // later carrying off a pet that has already arrived. since restarts here, even when the device
    // is the same as before.
    void place(Pet& p, std::optional<std::string> device) {
        p.device = std::move(device);
        p.since = now;
        p.move.reset();
        p.leave.reset();
        p.placed = p.dirty = true;
    }
    // Ends a pending departure: the pet is at the move's target, or outside when that is gone.
    void complete(Pet& p) {
        // Stays none when the move leads outside, when there is no move, or when the target signed
        // out during the departure.
        std::optional<std::string> target;
        if (p.move && device(p.move->to))
            target = p.move->to;
        place(p, target);
    }
    // Moves a pet, through a pending departure when its device reports departures and is there.
    void relocate(Pet& p, std::optional<std::string> target, const std::string& why) {
        const Device* source = device(p.device);
        // A device that has gone silent could not show the departure, so its pet is placed at
        // once. Being idle does not matter here, as an idle device that still polls can play it.
        if (source && source->reports && now - source->seen < HomeRoutes::staleMs) {
            // device and since are left alone, so the pet stays counted at its source. If it
            // leaves at 1000, the leave runs from 1000 to 1000 + leaveWindowMs, and complete then
            // sets the new device.
            p.move = Move{std::move(target), now, why};
            p.leave = Leave{now, now + HomeRoutes::leaveWindowMs};
            p.dirty = true;
            return;
        }
        place(p, std::move(target));
    }
};

std::string deviceIdFor(const std::string& tokenHash) {
    // The same hash gives the same id each time, and the id can be sent to other devices without
    // showing the hash itself. It is 20 characters long: "dev-" and 16 hex digits.
    return "dev-" + secrets::sha256Hex("device:" + tokenHash).substr(0, 16);
}

// The id the devices know a pet by: the local id it was pushed with, else the one every device
// gives a pet made elsewhere (a dog keeps its service id).
std::string presenceId(const std::optional<std::string>& localId, const std::string& petId,
                       const std::string& species) {
    // Comes before the species check, so a dog pushed with a local id is known by that one.
    if (localId)
        return *localId;
    if (species == "hund")
        return petId;
    // Takes the last 12 characters: "abcdefghijklmnop" becomes "pet-efghijklmnop", while an id of
    // 12 or fewer is used whole.
    return "pet-" + (petId.size() > 12 ? petId.substr(petId.size() - 12) : petId);
}

// Returns the id of the calling device and creates its row on first contact. Name and client come
// from the session where it has them, else from the defaults; an empty session name counts as
// none.
Result<std::string> ensureDevice(Store::Tx& tx, std::int64_t account, const std::string& token,
                                 std::int64_t now) {
    auto rows = tx.query("SELECT id FROM devices WHERE token_hash = ?", {token});
    if (!rows)
        return std::unexpected(rows.error());
    if (!rows->empty())
        return Store::text(rows->front()[0]).value_or("");
    auto session = tx.query("SELECT client, device FROM sessions WHERE token_hash = ?", {token});
    if (!session)
        return std::unexpected(session.error());
    std::string client = "web", name = "Gerät";
    if (!session->empty()) {
        client = Store::text(session->front()[0]).value_or(client);
        if (auto n = Store::text(session->front()[1]); n && !n->empty())
            name = firstCharacters(*n, 60);
    }
    auto id = deviceIdFor(token);
    // A new device starts idle and never used, so it cannot draw pets to itself until settle has
    // recorded a request from it without the idle flag.
    auto r = tx.exec("INSERT INTO devices (token_hash, account_id, id, client, name, seen_ms, used_ms, idle, "
                     "reports) VALUES (?, ?, ?, ?, ?, ?, NULL, 1, 0)",
                     {token, account, id, client, name, now});
    if (!r)
        return std::unexpected(r.error());
    return id;
}

Result<Account> load(Store::Tx& tx, const Caller& caller, std::int64_t now) {
    Account a;
    a.id = caller.accountId;
    a.now = now;
    // Has to come before the device query, or a device calling for the first time would be missing
    // from its own list.
    auto id = ensureDevice(tx, caller.accountId, caller.tokenHash, now);
    if (!id)
        return std::unexpected(id.error());
    a.caller = *id;
    // The join leaves out devices whose session is revoked. Their rows may still be named as a
    // pet's place, and settle recognises such pets by the failed lookup.
    auto devices =
        tx.query("SELECT d.token_hash, d.id, d.client, d.name, d.seen_ms, d.used_ms, d.idle, d.reports "
                 "FROM devices d JOIN sessions s ON s.token_hash = d.token_hash "
                 "WHERE d.account_id = ? AND s.revoked_ms IS NULL ORDER BY d.rowid",
                 {caller.accountId});
    if (!devices)
        return std::unexpected(devices.error());
    for (const auto& r : *devices) {
        Device d;
        d.token = Store::text(r[0]).value_or("");
        d.id = Store::text(r[1]).value_or("");
        d.client = Store::text(r[2]).value_or("");
        d.name = Store::text(r[3]).value_or("");
        d.seen = Store::integer(r[4]);
        // A null must stay none rather than become a time, because settle passes over devices that
        // were never used.
        if (std::holds_alternative<std::int64_t>(r[5]))
            d.used = Store::integer(r[5]);
        d.idle = Store::integer(r[6]) != 0;
        d.reports = Store::integer(r[7]) != 0;
        a.devices.push_back(std::move(d));
    }
    auto pets = tx.query(
        "SELECT p.pet_id, p.local_id, p.name, p.species, pl.pet_id, pl.device, pl.since_ms, pl.move_why, "
        "pl.move_to, pl.move_at, pl.leave_since, pl.leave_until "
        "FROM pets p LEFT JOIN places pl ON pl.pet_id = p.pet_id "
        "WHERE p.account_id = ? AND p.deleted = 0 ORDER BY p.seq",
        {caller.accountId});
    if (!pets)
        return std::unexpected(pets.error());
    for (const auto& r : *pets) {
        Pet p;
        p.petId = Store::text(r[0]).value_or("");
        p.name = Store::text(r[2]).value_or("");
        p.species = Store::text(r[3]).value_or("katze");
        // Needs petId and species, so it follows them. This is the id that requests name a pet by;
        // petId is the one the tables use.
        p.id = presenceId(Store::text(r[1]), p.petId, p.species);
        p.placed = Store::text(r[4]).has_value();
        p.device = Store::text(r[5]);
        p.since = Store::integer(r[6]);
        // move_why decides whether there is a move, because a null move_to is a valid target
        // meaning outside.
        if (auto why = Store::text(r[7]))
            p.move = Move{Store::text(r[8]), Store::integer(r[9]), *why};
        if (std::holds_alternative<std::int64_t>(r[10]))
            p.leave = Leave{Store::integer(r[10]), Store::integer(r[11])};
        a.pets.push_back(std::move(p));
    }
    return a;
}

// The query's word on this device: someone there or not, and whether it reports departures.
struct Flags {
    bool idle = false;
    std::optional<bool> leave; // "1": reports; "0": stops reporting; none: does not report
};

Flags flagsOf(const httplib::Request& req) {
    Flags f;
    // Any value other than "1", or no parameter, counts as somebody being there.
    f.idle = req.has_param("idle") && req.get_param_value("idle") == "1";
    if (req.has_param("leave")) {
        auto v = req.get_param_value("leave");
        if (v == "1")
            f.leave = true;
        else if (v == "0")
            f.leave = false;
    }
    return f;
}

// The rules that hold whatever the request: the caller's flags, pets without a place, pets of
// signed-out devices, departures whose time ran out, and pets following the user.
void settle(Account& a, const Flags& flags) {
    for (auto& d : a.devices)
        if (d.id == a.caller) {
            // Other devices keep what they last reported. With seen set to now, the caller passes
            // the staleness check for the rest of this request.
            d.seen = a.now;
            d.idle = flags.idle;
            if (!flags.idle)
                d.used = a.now;
            // Has to be repeated with each request: leaving the parameter out turns reporting off,
            // though without ending departures already under way as "0" does.
            d.reports = flags.leave.value_or(false);
        }
    for (auto& p : a.pets) {
        if (!p.placed) {
            a.place(p, a.caller);
            continue;
        }
        // Comes before the departure checks, so a pet leaving a device that signed out ends up
        // outside even if its move had another target.
        if (p.device && !a.device(p.device)) {
            a.place(p, std::nullopt);
            continue;
        }
        // A device that stops reporting lets its pets go at once; so does a departure's end.
        bool stopped = flags.leave == false && p.device == a.caller;
        if (p.leave && (stopped || p.leave->until <= a.now))
            a.complete(p);
        else if (p.move && !p.leave)
            a.place(p, a.device(p.move->to) ? p.move->to : std::nullopt);
    }
    // Picks the active device used last; with equal times the earlier one in the list stays. A
    // caller that is not idle has just been given now as its time. With A used at 100 and B at
    // 200, both active, B is chosen, yet pets on A stay there as long as A is active.
    const Device* inUse = nullptr;
    for (const auto& d : a.devices)
        if (a.active(d) && d.used && (!inUse || *d.used > *inUse->used))
            inUse = &d;
    if (!inUse)
        return;
    std::string target = inUse->id;
    for (auto& p : a.pets) {
        // Pets outside are not fetched in, and a departure under way keeps its target even if
        // another device has become the one in use.
        if (!p.device || p.move || p.leave || *p.device == target)
            continue;
        const Device* at = a.device(p.device);
        if (at && !a.active(*at))
            a.relocate(p, target, "folgt");
    }
}

// Writes the caller's device and the dirty pets, leaving other rows alone. The device's name is
// not among the columns, so rename has to store it itself.
Result<void> save(Store::Tx& tx, const Account& a) {
    for (const auto& d : a.devices)
        if (d.id == a.caller) {
            Store::Value used = nullptr;
            if (d.used)
                used = *d.used;
            if (auto r = tx.exec("UPDATE devices SET seen_ms = ?, used_ms = ?, idle = ?, reports = ? "
                                 "WHERE token_hash = ?",
                                 {d.seen, used, std::int64_t(d.idle), std::int64_t(d.reports), d.token});
                !r)
                return std::unexpected(r.error());
        }
    auto opt = [](const std::optional<std::string>& s) -> Store::Value {
        if (s)
            return *s;
        return nullptr;
    };
    for (const auto& p : a.pets) {
        if (!p.dirty)
            continue;
        Store::Value why = nullptr, to = nullptr, at = nullptr, since = nullptr, until = nullptr;
        if (p.move) {
            why = p.move->why;
            to = opt(p.move->to);
            at = p.move->at;
        }
        if (p.leave) {
            since = p.leave->since;
            until = p.leave->until;
        }
        // Replaces the whole row, so the columns of an ended move or leave must be written as null
        // to disappear.
        if (auto r = tx.exec("INSERT OR REPLACE INTO places (pet_id, account_id, device, since_ms, move_why, "
                             "move_to, move_at, leave_since, leave_until) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                             {p.petId, a.id, opt(p.device), p.since, why, to, at, since, until});
            !r)
            return std::unexpected(r.error());
    }
    return {};
}

json answer(const Account& a) {
    auto deviceObject = [&](const Device& d) {
        return json{{"id", d.id}, {"client", d.client}, {"name", d.name}};
    };
    // Counts by current device, so a pet on its way out still belongs to the device it is leaving.
    std::map<std::string, int> counts;
    for (const auto& p : a.pets)
        if (p.device)
            ++counts[*p.device];
    json devices = json::array();
    json self = json::object();
    for (const auto& d : a.devices) {
        json o = deviceObject(d);
        o["here"] = d.id == a.caller;
        o["active"] = a.active(d);
        o["lastActive"] = d.used.value_or(d.seen);
        o["pets"] = counts[d.id];
        if (d.id == a.caller)
            self = deviceObject(d);
        devices.push_back(std::move(o));
    }
    json pets = json::array();
    for (const auto& p : a.pets) {
        json o = {
            {"id", p.id}, {"petId", p.petId}, {"name", p.name}, {"species", p.species}, {"since", p.since}};
        // A pet outside gets neither "here" nor "place"; their absence is how the answer says so.
        if (p.device && *p.device == a.caller)
            o["here"] = true;
        else if (const Device* d = a.device(p.device))
            o["place"] = deviceObject(*d);
        if (p.move) {
            json m = {{"here", p.move->to == a.caller}, {"at", p.move->at}, {"why", p.move->why}};
            // "to" is left out when the target is the caller, which "here" already tells, and when
            // the pet is going outside or its target is gone.
            if (p.move->to != a.caller)
                if (const Device* d = a.device(p.move->to))
                    m["to"] = deviceObject(*d);
            o["move"] = std::move(m);
        }
        if (p.leave)
            o["leave"] = {{"since", p.leave->since}, {"until", p.leave->until}};
        pets.push_back(std::move(o));
    }
    return {{"device", self}, {"devices", std::move(devices)}, {"pets", std::move(pets)}};
}

// The ids of a body's "pets": a list of texts.
std::optional<std::vector<std::string>> petIds(const json& body) {
    const auto* list = reply::array(body, "pets", HomeRoutes::maxPets);
    if (!list)
        return std::nullopt;
    std::vector<std::string> ids;
    for (const auto& v : *list) {
        // One unsuitable entry refuses the whole list, so a request is never carried out for just
        // part of it. The limit of 128 is in bytes.
        if (!v.is_string() || v.get_ref<const std::string&>().size() > 128)
            return std::nullopt;
        ids.push_back(v.get<std::string>());
    }
    return ids;
}

using Action = std::function<Result<void>(Store::Tx&, Account&)>;

void run(Service& svc, const Caller& caller, const httplib::Request& req, httplib::Response& res,
         const Action& action) {
    auto flags = flagsOf(req);
    // Read once, so that staleness, departures and stored times within the request all compare
    // against the same moment.
    auto now = svc.nowMs();
    auto done = svc.store().transaction<json>([&](Store::Tx& tx) -> Result<json> {
        auto a = load(tx, caller, now);
        if (!a)
            return std::unexpected(a.error());
        // Before the action, so that it sees finished departures as finished. A pet the action
        // moves is not checked for following the user until the next request.
        settle(*a, flags);
        if (action)
            if (auto r = action(tx, *a); !r)
                return std::unexpected(r.error());
        if (auto r = save(tx, *a); !r)
            return std::unexpected(r.error());
        return answer(*a);
    });
    if (!done)
        return reply::internalError(res, done.error());
    reply::json(res, 200, *done);
}

// A POST naming pets: checks the token and the body, then runs `each` for every named pet.
void perPet(Service& svc, const httplib::Request& req, httplib::Response& res,
            std::function<void(Account&, Pet&)> each) {
    auto request = svc.authenticateWithBody(req, res);
    if (!request)
        return;
    auto ids = petIds(request->body);
    if (!ids)
        return reply::error(res, 400, reply::badRequest);
    run(svc, request->caller, req, res, [&](Store::Tx&, Account& a) -> Result<void> {
        // Ids that match none of the account's pets are skipped without an error. A repeated id
        // runs the action again, which the actions here must bear: a second "send" finds the pet
        // already leaving or gone and does nothing.
        for (const auto& id : *ids)
            if (Pet* p = a.pet(id))
                each(a, *p);
        return {};
    });
}

// Brings a pet to the caller from any state. One already resting here is left untouched, so its
// since does not restart.
void call(Account& a, Pet& p) {
    if (p.device == a.caller) {
        if (p.leave) { // called back on its way out
            p.move.reset();
            p.leave.reset();
            p.dirty = true;
        }
        return;
    }
    // Already on its way here, perhaps following the user: the reason changes, while the departure
    // keeps its times.
    if (p.move && p.move->to == a.caller) {
        p.move->why = "ruf";
        p.dirty = true;
        return;
    }
    if (p.leave) { // already walking out elsewhere: it comes here instead
        // The leave is kept as it is, so redirecting a pet does not give it more time to walk out.
        p.move = Move{a.caller, a.now, "ruf"};
        p.dirty = true;
        return;
    }
    a.relocate(p, a.caller, "ruf");
}

void rename(Service& svc, const httplib::Request& req, httplib::Response& res) {
    auto request = svc.authenticateWithBody(req, res);
    if (!request)
        return;
    auto raw = reply::text(request->body, "name", 1024);
    if (!raw)
        return reply::error(res, 400, reply::badRequest);
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    std::string name = *raw;
    // The end is trimmed first, which empties a name made of blanks alone; it is then refused
    // below. "  Tablet \n" becomes "Tablet". Trimming before the cut to 60 keeps leading blanks
    // from using up characters.
    while (!name.empty() && isBlank(name.back()))
        name.pop_back();
    name.erase(0, std::min(name.size(),
                           std::size_t(std::find_if_not(name.begin(), name.end(), isBlank) - name.begin())));
    name = firstCharacters(name, 60);
    if (name.empty())
        return reply::error(res, 400, reply::badRequest);
    run(svc, request->caller, req, res, [&](Store::Tx& tx, Account& a) -> Result<void> {
        // Updates the loaded copy too, since the answer is built from it and would otherwise still
        // show the old name.
        for (auto& d : a.devices)
            if (d.id == a.caller)
                d.name = name;
        auto r = tx.exec("UPDATE devices SET name = ? WHERE id = ?", {name, a.caller});
        if (!r)
            return std::unexpected(r.error());
        return {};
    });
}

} // namespace

// Puts a new pet on the caller's device within the transaction of whoever creates it. A pet that
// already has a place keeps it, because the insert is ignored then.
Result<void> HomeRoutes::placeNew(Store::Tx& tx, const Caller& caller, const std::string& petId,
                                  std::int64_t now) {
    auto device = ensureDevice(tx, caller.accountId, caller.tokenHash, now);
    if (!device)
        return std::unexpected(device.error());
    auto r =
        tx.exec("INSERT OR IGNORE INTO places (pet_id, account_id, device, since_ms) VALUES (?, ?, ?, ?)",
                {petId, caller.accountId, *device, now});
    if (!r)
        return std::unexpected(r.error());
    return {};
}

void HomeRoutes::add(Service& svc) {
    svc.get("home", [&svc](const httplib::Request& req, httplib::Response& res) {
        auto caller = svc.authenticate(req, res);
        // The empty action leaves just the settling, so even this GET writes: it refreshes the
        // caller's times and can finish departures.
        if (caller)
            run(svc, *caller, req, res, {});
    });
    svc.post("home/call",
             [&svc](const httplib::Request& req, httplib::Response& res) { perPet(svc, req, res, call); });
    svc.post("home/send", [&svc](const httplib::Request& req, httplib::Response& res) {
        perPet(svc, req, res, [](Account& a, Pet& p) {
            // Lets a device send away just the pets resting on it; for one already leaving, target
            // and time stay as they are.
            if (p.device == a.caller && !p.leave)
                a.relocate(p, std::nullopt, "weg");
        });
    });
    svc.post("home/left", [&svc](const httplib::Request& req, httplib::Response& res) {
        perPet(svc, req, res, [](Account& a, Pet& p) {
            // Ends the departure early, once the device has shown it. Requiring a leave makes a
            // late or repeated report harmless: a pet that has since been called back stays.
            if (p.device == a.caller && p.leave)
                a.complete(p);
        });
    });
    svc.put("home/device",
            [&svc](const httplib::Request& req, httplib::Response& res) { rename(svc, req, res); });
    svc.post("home/gassi", [&svc](const httplib::Request& req, httplib::Response& res) {
        if (svc.authenticate(req, res))
            reply::error(res, 404, "Gassi geht gerade nicht.");
    });
}

} // namespace px::service
