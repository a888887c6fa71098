#include "kit/api/PetSyncAnswer.h"

#include "kit/core/SafePath.h"
#include "kit/sprites/Dogs.h"

namespace px {

using nlohmann::json;

namespace {

std::optional<std::string> stringMember(const json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

// The strict reading of one entry; nullopt when a required key is missing or mistyped.
std::optional<ServerCat> strictEntry(const json& e) {
    if (!e.is_object())
        return std::nullopt;
    auto petId = e.find("petId");
    auto name = e.find("name");
    auto updatedAt = e.find("updatedAt");
    auto deleted = e.find("deleted");
    if (petId == e.end() || !petId->is_string() || name == e.end() || !name->is_string() ||
        updatedAt == e.end() || !updatedAt->is_number_integer() || deleted == e.end() ||
        !deleted->is_boolean())
        return std::nullopt;
    // A stamp beyond 64 signed bits is no stamp.
    if (updatedAt->is_number_unsigned() && updatedAt->get<std::uint64_t>() > std::uint64_t(INT64_MAX))
        return std::nullopt;
    ServerCat cat;
    if (auto id = e.find("id"); id != e.end()) {
        if (!id->is_string())
            return std::nullopt;
        cat.id = id->get<std::string>();
    }
    cat.petId = petId->get<std::string>();
    cat.name = name->get<std::string>();
    cat.species = stringMember(e, "species").value_or("katze");
    if (auto p = e.find("profile"); p != e.end())
        if (auto decoded = profileFromJson(*p))
            cat.profile = std::move(*decoded);
    cat.updatedAt = updatedAt->get<std::int64_t>();
    cat.deleted = deleted->get<bool>();
    return cat;
}

// The id an entry will be known by here: its own, else (dogs) its service id, else (cats) the
// local id made for a pet from elsewhere.
std::string localKey(const ServerCat& cat, bool dog) {
    if (cat.id)
        return *cat.id;
    return dog ? cat.petId : PetSyncAnswer::localIdForPet(cat.petId);
}

} // namespace

std::string PetSyncAnswer::localIdForPet(const std::string& petId) {
    return "pet-" + (petId.size() > 12 ? petId.substr(petId.size() - 12) : petId);
}

std::expected<PetSyncAnswer, APIError> PetSyncAnswer::read(const std::string& body) {
    auto j = json::parse(body, nullptr, false);
    if (j.is_discarded())
        return std::unexpected(APIError::unreadableAnswer());
    return read(j);
}

std::expected<PetSyncAnswer, APIError> PetSyncAnswer::read(const json& body) {
    if (!body.is_object())
        return std::unexpected(APIError::unreadableAnswer());
    auto pets = body.find("pets");
    if (pets == body.end() || !pets->is_array())
        return std::unexpected(APIError::unreadableAnswer());

    PetSyncAnswer answer;
    std::vector<ServerCat> entries;
    for (const auto& e : *pets) {
        auto cat = strictEntry(e);
        if (!cat)
            return std::unexpected(APIError::unreadableAnswer());
        entries.push_back(std::move(*cat));
    }

    // States and dogs come from the whole entries (every one an object, the strict reading made
    // sure of it).
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const json& e = (*pets)[i];
        ServerCat& cat = entries[i];
        bool dog = cat.species == "hund";
        if (!isSafeComponent(localKey(cat, dog))) {
            ++answer.refused;
            continue;
        }
        if (cat.id)
            if (auto s = e.find("state"); s != e.end() && s->is_object())
                answer.states[*cat.id] = *s;
        if (dog) {
            if (!cat.deleted)
                answer.dogs.push_back(Dogs::profile(e, localKey(cat, true)));
        } else if (cat.species == "katze") {
            answer.cats.push_back(std::move(cat));
        }
    }
    return answer;
}

} // namespace px
