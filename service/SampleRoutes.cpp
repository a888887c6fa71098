/*
 * Offers a fixed catalogue of sample pets and copies the chosen ones into the caller's account.
 * Listing answers the whole catalogue; adoption takes only keys from the client and looks
 * everything else up there. Caller and keys are checked before the transaction opens, which then
 * writes a note, a pet and its placement for each sample not yet noted.
 */
#include "service/SampleRoutes.h"

#include "service/HomeRoutes.h"

#include "service/Reply.h"
#include "service/Secrets.h"
#include "service/Service.h"

#include <cstdio>
#include <set>

namespace px::service {

namespace {

using nlohmann::json;

// The profile carries the whole look because adoption stores it as it stands. Its id comes from
// the key: "mimi" gives "sample-mimi".
json cat(const char* key, const char* name, const char* about, const char* pattern, const char* base,
         const char* secondary, const char* accent, const char* eyes, const char* nose, json personality) {
    return {{"key", key},
            {"species", "katze"},
            {"name", name},
            {"about", about},
            {"profile",
             {{"id", std::string("sample-") + key},
              {"name", name},
              {"enabled", true},
              {"appearance",
               {{"pattern", pattern},
                {"base", base},
                {"secondary", secondary},
                {"accent", accent},
                {"eyes", eyes},
                {"nose", nose}}},
              {"personality", std::move(personality)}}}};
}

json personality(double activity, double sleepiness, double curiosity, double shyness, double sociability) {
    return {{"activity", activity},
            {"sleepiness", sleepiness},
            {"curiosity", curiosity},
            {"shyness", shyness},
            {"sociability", sociability}};
}

// A dog sample is named by the key of the breed it shows; the client fills in the breed's look.
json dog(const char* key, const char* name, const char* about) {
    json d = {{"key", key}, {"species", "hund"}, {"name", name}};
    // A null text leaves the field out; a JSON string cannot be built from a null pointer.
    if (about)
        d["about"] = about;
    return d;
}

// Searches the catalogue in order; null for an unknown key. The pointer leads into the static
// catalogue, so it stays valid after the call.
const json* sample(const std::string& key) {
    for (const auto& s : SampleRoutes::catalogue()["samples"])
        if (s["key"] == key)
            return &s;
    return nullptr;
}

void list(const httplib::Request&, httplib::Response& res) {
    reply::json(res, 200, SampleRoutes::catalogue());
}

void adopt(Service& svc, const httplib::Request& req, httplib::Response& res) {
    // When this is empty the error answer is already in res, so the handler just returns.
    auto request = svc.authenticateWithBody(req, res);
    if (!request)
        return;
    const Caller& caller = request->caller;
    const auto* keys = reply::array(request->body, "keys", SampleRoutes::maxKeys);
    if (!keys)
        return reply::error(res, 400, reply::badRequest);
    std::vector<const json*> chosen;
    std::set<std::string> seen;
    // One unknown key, or an element that is not a string, refuses the whole request before
    // anything is written.
    for (const auto& k : *keys) {
        const json* s = k.is_string() ? sample(k.get<std::string>()) : nullptr;
        if (!s)
            return reply::error(res, 400, "Dieses Tier gibt es nicht.");
        // Repeats are dropped and the first order kept: mimi, balu, mimi chooses mimi, then balu.
        if (seen.insert(k.get<std::string>()).second)
            chosen.push_back(s);
    }
    auto now = svc.nowMs();
    // Every chosen sample and the note that it was adopted are one transaction: a retry after a
    // lost answer finds the note and adds nothing.
    auto done = svc.store().transaction<json>([&](Store::Tx& tx) -> Result<json> {
        // Made an array explicitly, so that adopting nothing answers [] and not null.
        json adopted = json::array();
        for (const json* s : chosen) {
            auto key = (*s)["key"].get<std::string>();
            // IGNORE skips the row only when it would break a constraint, so this needs account
            // and sample to be unique together in the table.
            auto noted =
                tx.exec("INSERT OR IGNORE INTO adoptions (account_id, sample, at_ms) VALUES (?, ?, ?)",
                        {caller.accountId, key, now});
            if (!noted)
                return std::unexpected(noted.error());
            // No row was written: the account adopted this sample before. It is left out of the
            // answer, so asking for mimi and balu with mimi already noted answers only balu.
            if (*noted == 0)
                continue;
            auto petId = secrets::randomHex(8);
            if (!petId)
                return fail("service", 1, "no random bytes for a pet id");
            bool isDog = (*s)["species"] == "hund";
            // A dog gets a short profile whose species is "dog", while the species column keeps
            // "hund"; balu's sprite is "balu". A cat's profile is copied whole, so the id inside
            // it stays "sample-mimi" and differs from the random pet id.
            Store::Value profile = nullptr;
            if (isDog)
                profile = json{{"name", (*s)["name"]}, {"species", "dog"}, {"sprite", key}}.dump();
            else if (s->contains("profile"))
                profile = (*s)["profile"].dump();
            // No local id: each device takes the pet in as one made elsewhere and binds its own id.
            auto r = tx.exec("INSERT INTO pets (account_id, pet_id, local_id, name, species, profile, "
                             "sample, updated_ms) VALUES (?, ?, NULL, ?, ?, ?, ?, ?)",
                             {caller.accountId, *petId, (*s)["name"].get<std::string>(),
                              (*s)["species"].get<std::string>(), profile, key, now});
            if (!r)
                return std::unexpected(r.error());
            // Runs in the same transaction, after the pet's row is in.
            if (auto placed = HomeRoutes::placeNew(tx, caller, *petId, now); !placed)
                return std::unexpected(placed.error());
            adopted.push_back(key);
        }
        return json{{"adopted", std::move(adopted)}};
    });
    if (!done)
        return reply::internalError(res, done.error());
    reply::json(res, 200, *done);
}

} // namespace

// Built on the first call, which C++ makes safe across threads, and never changed after. Adoptions
// are noted by key: a renamed key would count as a new sample for accounts that already have it.
const json& SampleRoutes::catalogue() {
    static const json samples = {
        {"samples",
         {cat("mimi", "Mimi", "Getigert und neugierig. Schaut in jede Kiste.", "tabby", "#B98A5A", "#EAD8BE",
              "#6E4A2E", "#8BBF4A", "#D98A8A", personality(0.6, 0.4, 0.85, 0.3, 0.6)),
          cat("kasimir", "Kasimir", "Ein Kater im Frack. Gemütlich und verschmust.", "tuxedo", "#2B2A30",
              "#F4F1EA", "#2B2A30", "#E3C04A", "#E7A0A8", personality(0.35, 0.7, 0.4, 0.25, 0.8)),
          cat("flocke", "Flocke", "Weiß wie frischer Schnee. Etwas schüchtern.", "solid", "#F2EFEA",
              "#FFFFFF", "#D8D2C8", "#6FA8DC", "#F0A6B2", personality(0.4, 0.55, 0.5, 0.7, 0.4)),
          cat("paula", "Paula", "Glückskatze mit drei Farben. Immer unterwegs.", "calico", "#F4F1EA",
              "#E09A4A", "#2E2B2C", "#C9A23A", "#D98A8A", personality(0.8, 0.3, 0.7, 0.35, 0.55)),
          dog("balu", "Balu", "Ein sanfter Riese. Liebt lange Spaziergänge."),
          dog("frieda", "Frieda", nullptr), dog("milo", "Milo", nullptr)}}};
    return samples;
}

void SampleRoutes::add(Service& svc) {
    svc.get("samples", [](const httplib::Request& req, httplib::Response& res) { list(req, res); });
    // The handler keeps a reference to the service, which must outlive the route.
    svc.post("pets/samples",
             [&svc](const httplib::Request& req, httplib::Response& res) { adopt(svc, req, res); });
}

} // namespace px::service
