/*
 * Turns calls about sample pets and new dogs into requests through client_ and reads the sample
 * answer. samples fetches the list, has readSamples check it entry by entry with readSample, then
 * drops what offered rejects; a failed call or an unreadable body comes back as the error, without
 * a partial list. addDog joins newDogId, dogBody and the clock into one request and returns the id
 * it made itself, not one read from the answer.
 */
#include "kit/api/PetsAPI.h"

#include "kit/core/Clock.h"
#include "kit/core/SafePath.h"
#include "kit/sprites/Dogs.h"

#include <cstdio>
#include <random>

namespace px {

using nlohmann::json;

namespace {

// The first `n` characters (code points) of UTF-8 text.
std::string firstCharacters(const std::string& s, std::size_t n) {
    std::size_t i = 0, count = 0;
    while (i < s.size() && count < n) {
        auto c = static_cast<unsigned char>(s[i]);
        // The lead byte tells the length of the character; a stray byte counts as one, so the loop
        // always moves on. For "Bär" and n = 2, B takes 1 byte and ä (lead byte 0xC3) takes 2, so
        // i ends at 3 and "Bä" is kept.
        i += c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        ++count;
    }
    return s.substr(0, std::min(i, s.size()));
}

// Returns nullopt in two cases the caller must tell apart: with unreadable set the whole list
// fails, with it left false just this sample is skipped.
std::optional<SamplePet> readSample(const json& s, bool& unreadable) {
    if (!s.is_object()) {
        unreadable = true;
        return std::nullopt;
    }
    auto key = s.find("key");
    auto name = s.find("name");
    auto species = s.find("species");
    if (key == s.end() || !key->is_string() || name == s.end() || !name->is_string() ||
        (species != s.end() && !species->is_null() && !species->is_string())) {
        unreadable = true;
        return std::nullopt;
    }
    SamplePet pet;
    pet.key = key->get<std::string>();
    pet.name = name->get<std::string>();
    pet.species = species != s.end() && species->is_string() ? species->get<std::string>() : "katze";
    // The key comes back as an id (of the choice, of a dog's profile and its art): one that could
    // name something else here is not offered.
    if (!isSafeComponent(pet.key))
        return std::nullopt;
    // The profile carries an id of its own, so it needs the same check as the key; if that fails,
    // the sample stays in the list without a cat.
    if (pet.species == "katze")
        if (auto p = s.find("profile"); p != s.end())
            if (auto profile = profileFromJson(*p); profile && isSafeComponent(profile->id))
                pet.cat = std::move(*profile);
    if (auto a = s.find("about"); a != s.end() && a->is_string())
        pet.about = a->get<std::string>();
    if (pet.species == "hund") {
        // The key doubles as the breed key. An unknown breed leaves dog empty but keeps the
        // sample, and an about text from the service wins over the breed's.
        if (auto breed = Dogs::breed(pet.key)) {
            if (!pet.about)
                pet.about = breed->about;
            pet.dog = Dogs::profile(pet.key, pet.name, std::nullopt, std::nullopt, std::nullopt);
        }
    }
    return pet;
}

} // namespace

APIResult<std::vector<SamplePet>> PetsAPI::readSamples(const std::string& body) {
    auto j = json::parse(body, nullptr, false);
    if (j.is_discarded() || !j.is_object())
        return std::unexpected(APIError::unreadableAnswer());
    auto samples = j.find("samples");
    if (samples == j.end() || !samples->is_array())
        return std::unexpected(APIError::unreadableAnswer());
    std::vector<SamplePet> out;
    for (const auto& s : *samples) {
        bool unreadable = false;
        auto pet = readSample(s, unreadable);
        if (unreadable)
            return std::unexpected(APIError::unreadableAnswer());
        if (pet)
            out.push_back(std::move(*pet));
    }
    return out;
}

bool PetsAPI::offered(const SamplePet& sample, std::optional<Household> household) {
    if (!household || *household == Household::both)
        return true;
    // Only "hund" counts as a dog, so a species that is neither dog nor cat is dropped for a dogs
    // household and kept otherwise.
    bool dog = sample.species == "hund";
    return *household == Household::dogs ? dog : !dog;
}

APIResult<std::vector<SamplePet>> PetsAPI::samples(std::optional<Household> household) const {
    auto body = client_.call("GET", "samples", {}, std::nullopt, false);
    if (!body)
        return std::unexpected(body.error());
    auto all = readSamples(*body);
    if (!all)
        return all;
    std::erase_if(*all, [&](const SamplePet& s) { return !offered(s, household); });
    return all;
}

APIResult<void> PetsAPI::adopt(const std::vector<std::string>& keys) const {
    if (keys.empty())
        return {};
    auto r = client_.call("POST", "pets/samples", {}, json{{"keys", keys}});
    if (!r)
        return std::unexpected(r.error());
    return {};
}

std::string PetsAPI::newDogId() {
    std::random_device device;
    char hex[9];
    // Eight digits and the terminating zero fill the 9 bytes; %08x pads small values, so 0x2a
    // gives dog-0000002a.
    std::snprintf(hex, sizeof hex, "%08x", unsigned(device()));
    return std::string("dog-") + hex;
}

json PetsAPI::dogBody(const std::string& id, const std::string& name, const std::optional<DogBreed>& breed,
                      std::int64_t nowMs) {
    json profile = {{"name", firstCharacters(name, maxDogName)}, {"species", "dog"}};
    if (breed) {
        profile["sprite"] = breed->key;
        profile["personality"] = toJson(breed->personality);
    }
    return {{"pets",
             json::array({{{"id", id}, {"species", "hund"}, {"profile", profile}, {"updatedAt", nowMs}}})}};
}

APIResult<std::string> PetsAPI::addDog(const std::string& name, const std::optional<DogBreed>& breed) const {
    auto id = newDogId();
    // The clock's seconds become the milliseconds of updatedAt: 12.5 gives 12500.
    auto r =
        client_.call("PUT", "sync/pets", {}, dogBody(id, name, breed, std::int64_t(clock_.now() * 1000.0)));
    if (!r)
        return std::unexpected(r.error());
    return id;
}

} // namespace px
