/*
 * Speaks to the places service over HTTP and turns its JSON into a PlacesStatus. Each request
 * method builds a query and a body and hands them to send, which passes a client error on
 * unchanged and gives a good answer to decode. Since reads and changes are answered with the same
 * full status, callers can treat every result alike. The readers below are strict: one malformed
 * entry makes the whole answer unreadable, while missing optional fields get defaults.
 */
#include "kit/presence/PlacesAPI.h"

#include "kit/presence/JsonRead.h"
#include "kit/presence/PlacesText.h"

namespace px {

using nlohmann::json;
namespace jr = jsonread;

// ---------------------------------------------------------------- the interface's defaults

APIResult<PlacesStatus> PlacesService::call(const std::vector<std::string>& ids, bool) {
    // Nothing to call still has to yield a status, so a plain status request stands in.
    if (ids.empty())
        return status();
    APIResult<PlacesStatus> last = std::unexpected(APIError{});
    // Calls the pets one by one and returns the last status. It stops at the first failure: with
    // three ids and an error on the second, the first stays called and the third is never tried.
    for (const auto& id : ids) {
        last = call(id);
        if (!last)
            return last;
    }
    return last;
}

APIResult<PlacesStatus> PlacesService::gassi(const std::vector<std::string>&) {
    // The 404 is what PetPlaces::gassi takes as a refusal, so the user gets a notice and the state
    // does not turn offline.
    return std::unexpected(APIError{PlacesText::gassiUnavailable, 404});
}

// ---------------------------------------------------------------- requests

QueryItems PlacesAPI::leaveQuery() const {
    // Goes with each changing request too, not only with the status poll, so the service hears the
    // same setting whichever request comes next.
    if (reportsLeaving_)
        return {{"leave", "1"}};
    return {};
}

APIResult<PlacesStatus> PlacesAPI::send(const char* method, const char* path, const QueryItems& query,
                                        const std::optional<json>& body) const {
    auto answer = client_.call(method, APIPath(path), query, body, true);
    if (!answer)
        return std::unexpected(answer.error());
    return decode(*answer);
}

APIResult<PlacesStatus> PlacesAPI::status(bool idle) {
    QueryItems q;
    if (idle)
        q.emplace_back("idle", "1");
    if (reportsLeaving_)
        q.emplace_back("leave", "1");
    return send("GET", "home", q, std::nullopt);
}

APIResult<PlacesStatus> PlacesAPI::call(const std::string& id) {
    return send("POST", "home/call", leaveQuery(), json{{"pets", json::array({id})}});
}

APIResult<PlacesStatus> PlacesAPI::call(const std::vector<std::string>& ids, bool arrival) {
    json body = {{"pets", ids}};
    if (arrival)
        body["arrival"] = true;
    return send("POST", "home/call", leaveQuery(), body);
}

APIResult<PlacesStatus> PlacesAPI::sendAway(const std::string& id) {
    return send("POST", "home/send", leaveQuery(), json{{"pets", json::array({id})}});
}

APIResult<PlacesStatus> PlacesAPI::setDeviceName(const std::string& name) {
    return send("PUT", "home/device", leaveQuery(), json{{"name", name}});
}

APIResult<PlacesStatus> PlacesAPI::left(const std::vector<std::string>& ids) {
    return send("POST", "home/left", leaveQuery(), json{{"pets", ids}});
}

APIResult<PlacesStatus> PlacesAPI::stopReporting() {
    // Sends leave as 0 whatever reportsLeaving_ says, because this request is the one that takes
    // the setting back.
    return send("GET", "home", {{"idle", "1"}, {"leave", "0"}}, std::nullopt);
}

APIResult<PlacesStatus> PlacesAPI::gassi(const std::vector<std::string>& ids, std::optional<int> minutes) {
    json body = {{"pets", ids}};
    if (minutes)
        body["minutes"] = *minutes;
    return send("POST", "home/gassi", leaveQuery(), body);
}

// ---------------------------------------------------------------- the answer

namespace {

std::optional<std::string> optString(const json& o, const char* key) {
    // A missing field gives nullopt, but a present one must pass the type reader, so a wrong type
    // is not taken for a missing value. The two readers below work the same way.
    if (auto* v = jr::opt(o, key))
        return jr::string(*v);
    return std::nullopt;
}

std::optional<bool> optBool(const json& o, const char* key) {
    if (auto* v = jr::opt(o, key))
        return jr::boolean(*v);
    return std::nullopt;
}

std::optional<std::int64_t> optInstant(const json& o, const char* key) {
    if (auto* v = jr::opt(o, key))
        return jr::instant(*v);
    return std::nullopt;
}

// A device object ("device", a pet's "place", a move's "to"): its id; client and name are checked
// for their type and not used.
std::string deviceId(const json& v) {
    jr::object(v);
    optString(v, "client");
    optString(v, "name");
    return jr::string(jr::need(v, "id"));
}

PetDevice listed(const json& v, const std::optional<std::string>& caller) {
    jr::object(v);
    PetDevice d;
    d.id = jr::string(jr::need(v, "id"));
    d.client = optString(v, "client").value_or("");
    d.name = optString(v, "name").value_or("Gerät");
    // The entry's own flag wins. Without it the device is current if its id equals the caller's,
    // so with no caller given it is not current.
    if (auto here = optBool(v, "here"))
        d.current = *here;
    else
        d.current = caller && *caller == d.id;
    d.active = optBool(v, "active").value_or(false);
    d.lastSeen = optInstant(v, "lastActive");
    if (auto* n = jr::opt(v, "pets"))
        d.pets = jr::count(*n);
    return d;
}

PlacedPet pet(const json& v) {
    jr::object(v);
    PlacedPet p;
    p.id = jr::string(jr::need(v, "id"));
    p.petId = optString(v, "petId").value_or(p.id);
    p.name = optString(v, "name").value_or("");
    p.species = optString(v, "species").value_or("katze");
    bool here = optBool(v, "here").value_or(false);
    // The place is read even if the pet is here, so a malformed one still spoils the answer. For
    // the result here comes first: here true with a place of d2 gives here, here false gives d2,
    // and neither gives outside.
    std::optional<std::string> place;
    if (auto* pl = jr::opt(v, "place"))
        place = deviceId(*pl);
    p.place = here ? PetPlace::here() : place ? PetPlace::onDevice(*place) : PetPlace::outside();
    p.since = optInstant(v, "since").value_or(0);
    if (auto* m = jr::opt(v, "move")) {
        jr::object(*m);
        PetMove move;
        if (auto* to = jr::opt(*m, "to"))
            move.to = deviceId(*to);
        move.here = optBool(*m, "here").value_or(false);
        move.at = optInstant(*m, "at").value_or(0);
        move.why = optString(*m, "why").value_or("");
        p.move = std::move(move);
    }
    if (auto* l = jr::opt(v, "leave")) {
        jr::object(*l);
        // An empty leave object still means that the pet is leaving, with both times 0. A walk, in
        // contrast, exists only with its end time.
        p.leave = PetLeave{optInstant(*l, "since").value_or(0), optInstant(*l, "until").value_or(0)};
    }
    if (auto* w = jr::opt(v, "walk")) {
        jr::object(*w);
        if (auto until = optInstant(*w, "until"))
            p.walk = PetWalk{*until};
    }
    return p;
}

} // namespace

APIResult<PlacesStatus> PlacesAPI::decode(const std::string& body) {
    // With exceptions turned off, the parser reports broken text as a discarded value.
    auto j = json::parse(body, nullptr, false);
    if (j.is_discarded())
        return std::unexpected(APIError::unreadableAnswer());
    try {
        jr::object(j);
        std::optional<std::string> caller;
        // Read before the device list, whose entries are compared with this id.
        if (auto* d = jr::opt(j, "device"))
            caller = deviceId(*d);
        // The pets field is required, though its array may be empty; a missing device list simply
        // gives no devices.
        const json* pets = jr::opt(j, "pets");
        if (!pets)
            return std::unexpected(APIError::unreadableAnswer());
        std::vector<PetDevice> devices;
        if (auto* ds = jr::opt(j, "devices"))
            for (const auto& d : jr::array(*ds))
                devices.push_back(listed(d, caller));
        std::vector<PlacedPet> list;
        for (const auto& p : jr::array(*pets))
            list.push_back(pet(p));
        return PlacesStatus::derive(std::move(devices), std::move(list));
    } catch (const jr::Unreadable&) {
    } catch (const json::exception&) {
    }
    return std::unexpected(APIError::unreadableAnswer());
}

} // namespace px
