/*
 * Finds which pictures a prop kind offers and turns a stored id into an art name. Lookups go
 * through one cached map, filled on first use from a variant file or the drawn list and guarded by
 * a mutex until it is dropped. Kinds missing from that map fall back to the built-in list, and a
 * chosen picture without art falls back to the first variant.
 */
#include "kit/props/PropVariants.h"

#include "kit/core/BoundedFile.h"
#include "kit/core/JsonText.h"
#include "kit/core/SafePath.h"
#include "kit/props/PropArt.h"
#include "kit/props/PropDrawing.h"

#include <algorithm>
#include <mutex>
#include <set>

namespace px {

namespace propVariantKind {
std::string_view toString(PropVariantKind k) {
    switch (k) {
    case PropVariantKind::catBowl:
        return "catBowl";
    case PropVariantKind::dogBowl:
        return "dogBowl";
    case PropVariantKind::fountain:
        return "fountain";
    }
    return "catBowl";
}
// Compares with the names from toString, so both directions share one spelling, and case matters.
std::optional<PropVariantKind> fromString(std::string_view s) {
    for (auto k : allCases)
        if (toString(k) == s)
            return k;
    return std::nullopt;
}
std::string_view title(PropVariantKind k) {
    switch (k) {
    case PropVariantKind::catBowl:
        return "Katzennapf";
    case PropVariantKind::dogBowl:
        return "Hundenapf";
    case PropVariantKind::fountain:
        return "Trinkbrunnen";
    }
    return "Katzennapf";
}
} // namespace propVariantKind

namespace {

// The variants we draw ourselves, shipped when the resources bring no list of their own.
constexpr std::string_view drawnList = R"({
  "catBowl": [
    {"id": "klassisch", "file": "bowl", "title": "Schlicht hellblau"},
    {"id": "rosa", "file": "bowl-rosa", "title": "Rosa mit Pfote"}
  ],
  "dogBowl": [
    {"id": "klassisch", "file": "bowl", "title": "Schlicht hellblau"},
    {"id": "edelstahl", "file": "dogbowl-steel", "title": "Edelstahl"},
    {"id": "rot", "file": "dogbowl-red", "title": "Rot mit Knochen"}
  ],
  "fountain": [
    {"id": "klassisch", "file": "fountain", "title": "Klassisch weiß"},
    {"id": "mint", "file": "fountain-mint", "title": "Mintgrün"}
  ]
})";

std::mutex cacheLock;
std::optional<PropVariantMap> cache;

// Returns a copy, so a caller's map stays valid when forget() clears the cache meanwhile. The lock
// is held through reading and decoding and is not recursive, so nothing called from here may look
// up variants or call forget().
PropVariantMap loaded() {
    std::lock_guard lock(cacheLock);
    if (cache)
        return *cache;
    // Stored before reading, so a file that can't be read or decoded leaves an empty map behind.
    // Later lookups then use the built-in lists without trying the file again until forget().
    cache = PropVariantMap{};
    auto folders = PropArt::folders();
    // The existence of the file decides, not its content: a broken variants.json does not bring
    // back the drawn list.
    if (folders.resources && std::filesystem::exists(*folders.resources / "variants.json")) {
        if (auto bytes = BoundedFile::read(*folders.resources / "variants.json", 1 << 20))
            if (auto map = PropVariants::decode(*bytes))
                cache = std::move(*map);
    } else if (auto map = PropVariants::decode(drawnList)) {
        cache = std::move(*map);
    }
    return *cache;
}

// Expects a JSON object; a missing key, another type and "" all give false.
bool nonEmptyString(const nlohmann::json& o, const char* key) {
    auto it = o.find(key);
    return it != o.end() && it->is_string() && !it->get<std::string>().empty();
}

} // namespace

namespace PropVariants {

const PropVariantMap& builtIn() {
    static const PropVariantMap map{
        {PropVariantKind::catBowl, {{"klassisch", "bowl", "Schlicht hellblau"}}},
        {PropVariantKind::dogBowl, {{"klassisch", "bowl", "Schlicht hellblau"}}},
        {PropVariantKind::fountain, {{"klassisch", "fountain", "Klassisch weiß"}}},
    };
    return map;
}

std::vector<PropVariant> all(PropVariantKind kind) {
    auto map = loaded();
    // Replaces a whole kind and never merges, so a shipped list hides the built-in entries of its
    // kind.
    if (auto it = map.find(kind); it != map.end() && !it->second.empty())
        return it->second;
    if (auto it = builtIn().find(kind); it != builtIn().end())
        return it->second;
    return {};
}

PropVariant defaultVariant(PropVariantKind kind) {
    auto list = all(kind);
    return list.empty() ? PropVariant{} : list.front();
}

PropVariant resolve(PropVariantKind kind, const std::optional<std::string>& id) {
    auto list = all(kind);
    if (list.empty())
        return {};
    if (id)
        for (auto& v : list)
            if (v.id == *id)
                return v;
    return list.front();
}

std::string file(PropVariantKind kind, const std::optional<std::string>& id) {
    auto chosen = resolve(kind, id);
    // Only the chosen variant is checked for art. The fallback name is returned as it is, so a
    // caller may still receive one that has no picture.
    if (hasArt(chosen.file))
        return chosen.file;
    return defaultVariant(kind).file;
}

bool hasArt(std::string_view name) {
    // Drawn names are answered first and need no disk access.
    if (PropDrawing::draws(name))
        return true;
    std::string fileName = std::string(name) + ".png";
    auto folders = PropArt::folders();
    for (const auto& folder : {folders.resources, folders.user}) {
        if (!folder)
            continue;
        std::error_code ec;
        // The error code overload reports a file system error as false instead of throwing, and
        // the search goes on with the next folder.
        if (auto path = joinUnder(*folder, fileName); path && std::filesystem::is_regular_file(*path, ec))
            return true;
    }
    return false;
}

std::optional<PropVariantMap> decode(std::string_view bytes) {
    auto parsed = JsonText::parse(bytes);
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    PropVariantMap out;
    for (auto kind : propVariantKind::allCases) {
        auto member = parsed->find(std::string(propVariantKind::toString(kind)));
        if (member == parsed->end() || !member->is_array())
            continue;
        // One element that is no object discards the list of this kind, whereas an object lacking
        // an id or a file costs just that entry.
        if (!std::all_of(member->begin(), member->end(), [](const auto& e) { return e.is_object(); }))
            continue;
        std::vector<PropVariant> list;
        std::set<std::string> ids;
        for (const auto& e : *member) {
            if (!nonEmptyString(e, "id") || !nonEmptyString(e, "file"))
                continue;
            std::string id = e["id"].get<std::string>();
            // The first entry with an id wins: for id "a" with file "x" and again with file "y",
            // only "x" is kept, titled "a" if it names no title.
            if (!ids.insert(id).second)
                continue;
            std::string title = id;
            if (auto t = e.find("title"); t != e.end() && t->is_string())
                title = t->get<std::string>();
            list.push_back({id, e["file"].get<std::string>(), title});
        }
        // Empty lists are left out so that the kind falls back to its default. An object without
        // any usable kind still gives a map, an empty one.
        if (!list.empty())
            out[kind] = std::move(list);
    }
    return out;
}

void forget() {
    std::lock_guard lock(cacheLock);
    cache.reset();
}

} // namespace PropVariants

} // namespace px
