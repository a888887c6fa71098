/*
 * Builds snapshots of where pets are, answers questions about them, and converts them to and from
 * JSON. The derive step computes places and called from the pet list, whereas fromJson takes both
 * exactly as stored and does not check them against the pets. The queries draw on different
 * members: here reads places, leaving reads pets, and staying combines the two. The file-local
 * helpers come in write and read pairs for place, device and pet, so a changed key has to be
 * changed in both halves of its pair.
 */
#include "kit/presence/PlacesStatus.h"

#include "kit/presence/JsonRead.h"

namespace px {

using nlohmann::json;
namespace jr = jsonread;

// Takes both lists by value and moves them into the snapshot, so a caller that passes temporaries
// pays for no copy of the vectors.
PlacesStatus PlacesStatus::derive(std::vector<PetDevice> devices, std::vector<PlacedPet> pets) {
    PlacesStatus s;
    s.devices = std::move(devices);
    for (const auto& p : pets) {
        // With two entries for "a", the first here and the second outside, places keeps here,
        // while pets still holds both entries.
        s.places.try_emplace(p.id, p.place); // the first pet of an id wins
        // Unlike the place, this looks at every entry: a later duplicate with a call to this
        // device still marks its id as called.
        if (p.move && p.move->here && p.move->isCall())
            s.called.insert(p.id);
    }
    // Moved only after the loop, which still reads the ids, places and moves from the parameter.
    s.pets = std::move(pets);
    return s;
}

std::set<std::string> PlacesStatus::here() const {
    std::set<std::string> ids;
    for (const auto& [id, place] : places)
        if (place.isHere())
            ids.insert(id);
    return ids;
}

std::set<std::string> PlacesStatus::leaving() const {
    std::set<std::string> ids;
    for (const auto& p : pets)
        if (p.place.isHere() && p.leave)
            ids.insert(p.id);
    return ids;
}

// Erasing an id that here() did not return does nothing, so the two sets need not match. With here
// {a, b} and leaving {b}, the result is {a}.
std::set<std::string> PlacesStatus::staying() const {
    auto ids = here();
    for (const auto& id : leaving())
        ids.erase(id);
    return ids;
}

// The result points into the pets vector: it is null for an unknown id and dangles once that
// vector is changed or the snapshot is destroyed.
const PlacedPet* PlacesStatus::pet(const std::string& id) const {
    for (const auto& p : pets)
        if (p.id == id)
            return &p;
    return nullptr;
}

const PetDevice* PlacesStatus::device(const std::string& id) const {
    for (const auto& d : devices)
        if (d.id == id)
            return &d;
    return nullptr;
}

// ---------------------------------------------------------------- the stored form

namespace {

// Each place becomes an object with a single key naming its case, for example {"here": {}} or
// {"device": {"_0": "x"}} for device id "x". The device id is written for that case alone.
json placeJson(const PetPlace& p) {
    switch (p.kind) {
    case PetPlace::Kind::here:
        return {{"here", json::object()}};
    case PetPlace::Kind::device:
        return {{"device", {{"_0", p.device}}}};
    case PetPlace::Kind::outside:
        break;
    }
    return {{"outside", json::object()}};
}

PetPlace readPlace(const json& v) {
    jr::object(v);
    // Counting the keys first rejects {} (0) and an object with both "here" and "outside" (2), so
    // the order of the lookups below cannot decide an ambiguous place.
    int cases = int(v.contains("here")) + int(v.contains("device")) + int(v.contains("outside"));
    if (cases != 1)
        throw jr::Unreadable{}; // one case key, never none or two
    if (auto it = v.find("here"); it != v.end()) {
        jr::object(*it);
        return PetPlace::here();
    }
    if (auto it = v.find("outside"); it != v.end()) {
        jr::object(*it);
        return PetPlace::outside();
    }
    // Exactly one key is present and it is neither "here" nor "outside", so at() finds "device".
    const json& d = jr::object(v.at("device"));
    return PetPlace::onDevice(jr::string(jr::need(d, "_0")));
}

json deviceJson(const PetDevice& d) {
    json j = {{"id", d.id},           {"client", d.client}, {"name", d.name},
              {"current", d.current}, {"active", d.active}, {"pets", d.pets}};
    // An absent time leaves the key out instead of writing null, and readDevice treats the key as
    // optional, so absence survives a round trip.
    if (d.lastSeen)
        j["lastSeen"] = *d.lastSeen;
    return j;
}

PetDevice readDevice(const json& v) {
    jr::object(v);
    PetDevice d;
    d.id = jr::string(jr::need(v, "id"));
    d.client = jr::string(jr::need(v, "client"));
    d.name = jr::string(jr::need(v, "name"));
    d.current = jr::boolean(jr::need(v, "current"));
    if (auto* s = jr::opt(v, "lastSeen"))
        d.lastSeen = jr::instant(*s);
    d.active = jr::boolean(jr::need(v, "active"));
    d.pets = jr::count(jr::need(v, "pets"));
    return d;
}

json petJson(const PlacedPet& p) {
    json j = {{"id", p.id},
              {"petId", p.petId},
              {"name", p.name},
              {"species", p.species},
              {"place", placeJson(p.place)},
              {"since", p.since}};
    if (p.move) {
        json m = {{"here", p.move->here}, {"at", p.move->at}, {"why", p.move->why}};
        // A move to the outside has no target, so "to" is omitted and readPet leaves it unset.
        if (p.move->to)
            m["to"] = *p.move->to;
        j["move"] = std::move(m);
    }
    if (p.leave)
        j["leave"] = {{"since", p.leave->since}, {"until", p.leave->until}};
    if (p.walk)
        j["walk"] = {{"until", p.walk->until}};
    return j;
}

PlacedPet readPet(const json& v) {
    jr::object(v);
    PlacedPet p;
    p.id = jr::string(jr::need(v, "id"));
    p.petId = jr::string(jr::need(v, "petId"));
    p.name = jr::string(jr::need(v, "name"));
    p.species = jr::string(jr::need(v, "species"));
    p.place = readPlace(jr::need(v, "place"));
    p.since = jr::instant(jr::need(v, "since"));
    // The outer key is optional but its contents are not: a move without "at" fails the whole pet,
    // and with it the snapshot, rather than being dropped.
    if (auto* m = jr::opt(v, "move")) {
        jr::object(*m);
        PetMove move;
        if (auto* to = jr::opt(*m, "to"))
            move.to = jr::string(*to);
        move.here = jr::boolean(jr::need(*m, "here"));
        move.at = jr::instant(jr::need(*m, "at"));
        move.why = jr::string(jr::need(*m, "why"));
        p.move = std::move(move);
    }
    if (auto* l = jr::opt(v, "leave")) {
        jr::object(*l);
        p.leave = PetLeave{jr::instant(jr::need(*l, "since")), jr::instant(jr::need(*l, "until"))};
    }
    if (auto* w = jr::opt(v, "walk")) {
        jr::object(*w);
        p.walk = PetWalk{jr::instant(jr::need(*w, "until"))};
    }
    return p;
}

} // namespace

json PlacesStatus::toJson() const {
    json devs = json::array();
    for (const auto& d : devices)
        devs.push_back(deviceJson(d));
    json pl = json::object();
    for (const auto& [id, place] : places)
        pl[id] = placeJson(place);
    json ps = json::array();
    for (const auto& p : pets)
        ps.push_back(petJson(p));
    return {
        {"devices", std::move(devs)}, {"places", std::move(pl)}, {"called", called}, {"pets", std::move(ps)}};
}

std::optional<PlacesStatus> PlacesStatus::fromJson(const json& j) {
    try {
        jr::object(j);
        PlacesStatus s;
        for (const auto& d : jr::array(jr::need(j, "devices")))
            s.devices.push_back(readDevice(d));
        for (const auto& [id, place] : jr::object(jr::need(j, "places")).items())
            s.places[id] = readPlace(place);
        for (const auto& id : jr::array(jr::need(j, "called")))
            s.called.insert(jr::string(id));
        for (const auto& p : jr::array(jr::need(j, "pets")))
            s.pets.push_back(readPet(p));
        return s;
    } catch (const jr::Unreadable&) {
    } catch (const json::exception&) {
    }
    // Both kinds of failure end here, and the partly filled snapshot is discarded, so callers get
    // a complete result or none.
    return std::nullopt;
}

} // namespace px
