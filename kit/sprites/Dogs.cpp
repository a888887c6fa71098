/*
 * Decides which built-in breed a dog shows and supplies its profile and sprite set. spriteKey()
 * settles the breed, profile() combines it with the pet record, and sprites() loads that breed's
 * strips and fills the gaps. Loaded sets are kept in a cache that sprites() and forgetSprites()
 * share under one mutex.
 */
#include "kit/sprites/Dogs.h"

#include "kit/sprites/Coat.h"
#include "kit/sprites/SpriteFactory.h"

#include <nlohmann/json.hpp>

#include <mutex>

namespace px::Dogs {

namespace {

std::mutex& cacheLock() {
    static std::mutex m;
    return m;
}
// Hold cacheLock() while using the map or an iterator into it.
std::map<std::string, SpriteSetPtr>& cache() {
    static std::map<std::string, SpriteSetPtr> c;
    return c;
}

bool isBreedKey(std::string_view key) {
    for (const auto& b : breeds())
        if (b.key == key)
            return true;
    return false;
}

// Gives nothing for a non-object, a missing member or a member of another type, so a malformed
// record leads to the defaults instead of an exception from get().
std::optional<std::string> stringMember(const nlohmann::json& j, const char* key) {
    if (!j.is_object())
        return std::nullopt;
    auto it = j.find(key);
    if (it == j.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

} // namespace

// The list must not be empty, as spriteKey() divides by its size and profile() uses front().
// Adding or reordering breeds changes which one the hash picks for existing dogs.
const std::vector<DogBreed>& breeds() {
    static const std::vector<DogBreed> list{
        {"balu",
         "Balu",
         "Golden Retriever",
         "Golden Retriever. Verschmust und gemütlich.",
         {CoatPattern::solid, "#D9A441", "#F0D9A0", "#B37A2A", "#5A3A22", "#2A2220"},
         {0.6, 0.55, 0.55, 0.1, 0.95}},
        {"frieda",
         "Frieda",
         "Rauhaardackel",
         "Rauhaardackel. Neugierig und eigensinnig.",
         {CoatPattern::solid, "#6E4A30", "#C49A6C", "#3A281C", "#3A2A1E", "#1E1A18"},
         {0.55, 0.6, 0.9, 0.35, 0.6}},
        {"milo",
         "Milo",
         "Border Collie",
         "Border Collie. Wild und verspielt.",
         {CoatPattern::bicolor, "#25242A", "#F4F1EA", "#25242A", "#6B4A2A", "#1E1C1E"},
         {0.95, 0.25, 0.8, 0.2, 0.8}},
    };
    return list;
}

std::optional<DogBreed> breed(const std::optional<std::string>& key) {
    if (!key)
        return std::nullopt;
    for (const auto& b : breeds())
        if (b.key == *key)
            return b;
    return std::nullopt;
}

const std::map<AnimKind, std::vector<AnimKind>>& substitutes() {
    using K = AnimKind;
    static const std::map<AnimKind, std::vector<AnimKind>> table{
        {K::knead, {K::loaf}},    {K::groomLeg, {K::groom}},   {K::arch, {K::stretch}},
        {K::squat, {K::crouch}},  {K::slide, {K::dragged}},    {K::hang, {K::dragged}},
        {K::climb, {K::walk}},    {K::struggle, {K::dragged}}, {K::leapUp, {K::jump}},
        {K::leapDown, {K::jump}}, {K::roll, {K::sleep}},       {K::dig, {K::crouch}},
        {K::swat, {K::meow}},     {K::lookAround, {K::idle}},  {K::run, {K::walk}},
        {K::wag, {K::happy}},     {K::pant, {K::idle}},        {K::sniff, {K::walk}},
        {K::carry, {K::walk}},    {K::beg, {K::meow}},         {K::shake, {K::stretch}},
        {K::waitDoor, {K::idle}}, {K::catchBall, {K::jump}},
    };
    return table;
}

std::string spriteKey(std::string_view id, const std::optional<std::string>& sample,
                      const std::optional<std::string>& wanted) {
    if (isBreedKey(id))
        return std::string(id);
    if (sample && isBreedKey(*sample))
        return *sample;
    if (wanted && isBreedKey(*wanted))
        return *wanted;
    // The cast makes the value unsigned, so the index cannot be negative. With three breeds a hash
    // of 7 gives 7 % 3 = 1, which is "frieda".
    return breeds()[std::size_t(scalarFold(id, 0)) % breeds().size()].key;
}

// spriteKey() returns only keys from breeds(), so the look-up succeeds. Colours come from the
// breed, while a given personality takes precedence over the breed's own.
CatProfile profile(const std::string& id, const std::string& name, const std::optional<std::string>& sample,
                   const std::optional<std::string>& wanted, const std::optional<Personality>& personality) {
    std::string key = spriteKey(id, sample, wanted);
    DogBreed b = breed(key).value_or(breeds().front());
    return CatProfile{id, name, true, b.appearance, personality.value_or(b.personality), "dog", key};
}

// Members that are missing or of the wrong type are skipped one by one: a personality that cannot
// be decoded leaves the breed's in force, and a valid "sprite" beside it still counts.
CatProfile profile(const nlohmann::json& pet, const std::string& id) {
    std::optional<std::string> wanted;
    std::optional<Personality> personality;
    if (pet.is_object()) {
        auto it = pet.find("profile");
        if (it != pet.end() && it->is_object()) {
            wanted = stringMember(*it, "sprite");
            if (auto p = it->find("personality"); p != it->end())
                if (auto decoded = personalityFromJson(*p))
                    personality = *decoded;
        }
    }
    std::string name = stringMember(pet, "name").value_or("Hund");
    return profile(id, name, stringMember(pet, "sample"), wanted, personality);
}

SpriteSetPtr sprites(const std::string& breedKey) {
    // Only the built-in breeds have art: a key from outside never names a folder.
    if (!isBreedKey(breedKey))
        return nullptr;
    // Held during loading too, so two simultaneous requests do not read the same strips twice.
    std::lock_guard lock(cacheLock());
    if (auto it = cache().find(breedKey); it != cache().end())
        return it->second;

    auto strips = SpriteFactory::loadCustom(breedKey);
    // Idle is the last resort for each gap, so no set can be built without it. The null result is
    // not cached, and the next request tries the disk again.
    auto idle = strips.find(AnimKind::idle);
    if (idle == strips.end())
        return nullptr;

    std::map<AnimKind, SpriteAnimation> anims;
    std::set<AnimKind> custom;
    for (AnimKind kind : anim::allCases) {
        if (auto it = strips.find(kind); it != strips.end()) {
            anims[kind] = it->second;
            custom.insert(kind);
            continue;
        }
        // Stand-ins come from the breed's own strips only, never from kinds filled in here.
        std::vector<SpriteFramePtr> frames = idle->second.frames;
        if (auto sub = substitutes().find(kind); sub != substitutes().end())
            for (AnimKind other : sub->second)
                if (auto s = strips.find(other); s != strips.end()) {
                    frames = s->second.frames;
                    break;
                }
        // Only the frames are borrowed; whether they loop is decided by the requested kind.
        anims[kind] = SpriteAnimation{std::move(frames), anim::loops(kind)};
    }
    auto set = std::make_shared<const SpriteSet>(std::move(anims), std::move(custom));
    cache()[breedKey] = set;
    return set;
}

// Without a stored sprite the id alone decides. A stored key that is no built-in breed's gives
// null.
SpriteSetPtr sprites(const CatProfile& dog) {
    return sprites(dog.sprite ? *dog.sprite : spriteKey(dog.id, std::nullopt, std::nullopt));
}

// Sets already handed out stay valid, as their holders share ownership.
void forgetSprites() {
    std::lock_guard lock(cacheLock());
    cache().clear();
}

} // namespace px::Dogs
