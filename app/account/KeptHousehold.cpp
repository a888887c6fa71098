/*
 * Stores households as JSON files in one folder and reads them back. keep() writes a file under a
 * free name, waiting() later loads those of one email, missing() and dogs() reduce the loaded
 * households to single profiles, and broughtBack() renames a file so that waiting() passes over
 * it. Nothing is remembered between calls: the file name alone says whether a household still
 * waits, so the three functions that touch files have to agree on prefix and suffix.
 */
#include "app/account/KeptHousehold.h"

#include "kit/core/BoundedFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace px {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view keptPrefix = "signed-out-";
constexpr std::string_view restoredSuffix = ".restored.json";
// A household of a few hundred pets with their appearance stays far below this.
constexpr std::uint64_t maxKeptBytes = 16u << 20;

// write() may take only part of the data, so the loop drops what was taken and goes on, and
// repeats an interrupted call. A result of 0 counts as a failure although errno may not be set;
// keep() has a fallback for that.
bool writeAllTo(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data.remove_prefix(std::size_t(n));
    }
    return true;
}

} // namespace

Result<fs::path> KeptHousehold::keep(const fs::path& folder, const Kept& household, std::int64_t nowMs) {
    std::error_code ec;
    // The error is not looked at here: without a usable folder the open() below fails, and its
    // errno is what the caller gets.
    fs::create_directories(folder, ec);
    nlohmann::json doc{{"email", household.email},
                       {"keptAt", nowMs},
                       {"cats", nlohmann::json::array()},
                       {"dogs", nlohmann::json::array()},
                       {"states", nlohmann::json::object()}};
    for (const auto& c : household.cats)
        doc["cats"].push_back(toJson(c));
    for (const auto& d : household.dogs)
        doc["dogs"].push_back(toJson(d));
    for (const auto& [id, values] : household.states) {
        nlohmann::json state = nlohmann::json::object();
        // JSON has no NaN or infinity, so such a value is left out while the pet's other values
        // are kept.
        for (const auto& [key, value] : values)
            if (std::isfinite(value))
                state[key] = value;
        doc["states"][id] = std::move(state);
    }
    const std::string text = doc.dump(2) + "\n";
    // A taken name leads to the next one: for 1000 ms signed-out-1000.json, then
    // signed-out-1000-2.json, up to signed-out-1000-999.json. Any other error of open() ends the
    // search at once.
    for (int n = 1; n < 1000; ++n) {
        // Appended piece by piece: GCC 12 warns (-Wrestrict) wrongly about a text put in front of a
        // temporary string.
        auto name = std::string(keptPrefix).append(std::to_string(nowMs));
        if (n > 1)
            name.append("-").append(std::to_string(n));
        name.append(".json");
        auto path = folder / name;
        // O_EXCL: a file of an earlier sign-out is never touched.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return fail("KeptHousehold", errno,
                        "cannot create " + path.string() + ": " + std::strerror(errno));
        bool ok = writeAllTo(fd, text) && ::fsync(fd) == 0;
        // errno is saved right away because close() and unlink() may change it. A failing close()
        // counts as a failed write too, but does not replace an earlier error.
        int e = ok ? 0 : errno;
        if (::close(fd) != 0 && ok) {
            ok = false;
            e = errno;
        }
        if (!ok) {
            if (e == 0)
                e = EIO;
            // A cut household would pass for a whole one at the next sign-in.
            ::unlink(path.c_str());
            return fail("KeptHousehold", e, "cannot write " + path.string() + ": " + std::strerror(e));
        }
        return path;
    }
    return fail("KeptHousehold", EEXIST, "no free file name in " + folder.string());
}

std::vector<KeptHousehold::Kept> KeptHousehold::waiting(const fs::path& folder, const std::string& email) {
    std::vector<std::pair<std::string, Kept>> found;
    std::error_code ec;
    // A missing folder sets the error code and gives an empty list; an error midway ends the loop
    // with what was found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        auto name = it->path().filename().string();
        // A restored name ends in .json as well, so it needs the test of its own.
        if (!name.starts_with(keptPrefix) || !name.ends_with(".json") || name.ends_with(restoredSuffix))
            continue;
        auto text = BoundedFile::read(it->path(), maxKeptBytes);
        if (!text)
            continue;
        // With exceptions switched off, broken JSON gives a discarded value, which is no object
        // and fails the next test.
        auto doc = nlohmann::json::parse(*text, nullptr, false);
        if (!doc.is_object() || !doc.contains("email") || !doc["email"].is_string() ||
            doc["email"].get<std::string>() != email || !doc.contains("cats") || !doc["cats"].is_array())
            continue;
        Kept kept{it->path(), email, {}, {}, {}};
        for (const auto& c : doc["cats"])
            if (auto profile = profileFromJson(c))
                kept.cats.push_back(std::move(*profile));
        // Files of older builds have no dogs and no states.
        if (auto d = doc.find("dogs"); d != doc.end() && d->is_array())
            for (const auto& c : *d)
                if (auto profile = profileFromJson(c); profile && profile->isDog())
                    kept.dogs.push_back(std::move(*profile));
        if (auto st = doc.find("states"); st != doc.end() && st->is_object())
            for (const auto& [id, values] : st->items())
                if (values.is_object())
                    for (const auto& [key, value] : values.items())
                        if (value.is_number())
                            kept.states[id][key] = value.get<double>();
        // A missing or non-integer time counts as 0, which puts the file ahead of those with a
        // positive time.
        const auto at = doc.value("keptAt", nlohmann::json()).is_number_integer()
                            ? doc["keptAt"].get<std::int64_t>()
                            : std::int64_t(0);
        // Oldest first; of one moment in the order written ("signed-out-1.json" before
        // "signed-out-1-2.json" before "signed-out-1-10.json").
        char key[48];
        // Zero padding makes text order follow number order: 20 digits of time, 6 of name length,
        // then the name itself. The three names above have 17, 19 and 20 characters, so "-2" sorts
        // before "-10", which comparing the names alone would reverse.
        std::snprintf(key, sizeof key, "%020lld%06zu", static_cast<long long>(at), name.size());
        found.emplace_back(std::string(key) + name, std::move(kept));
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Kept> out;
    for (auto& f : found)
        out.push_back(std::move(f.second));
    return out;
}

std::vector<CatProfile> KeptHousehold::missing(const std::vector<Kept>& kept,
                                               const std::vector<CatProfile>& current) {
    std::set<std::string> have;
    for (const auto& c : current)
        have.insert(c.id);
    std::vector<CatProfile> out;
    // insert() reports whether the id was new, so the set also catches repeats between files: with
    // a present and files holding a, b and b, c, the result is b from the first file and c from
    // the second.
    for (const auto& k : kept)
        for (const auto& c : k.cats)
            if (have.insert(c.id).second)
                out.push_back(c);
    return out;
}

// Unlike missing(), this compares with no current list; of dogs sharing an id, the one in the
// earliest household wins.
std::vector<CatProfile> KeptHousehold::dogs(const std::vector<Kept>& kept) {
    std::set<std::string> seen;
    std::vector<CatProfile> out;
    for (const auto& k : kept)
        for (const auto& d : k.dogs)
            if (seen.insert(d.id).second)
                out.push_back(d);
    return out;
}

// Needs a household whose file is set and ends in .json, as those from waiting() do, since the
// last five characters are cut off before the new suffix goes on. One held only in memory has no
// file and must not be passed.
void KeptHousehold::broughtBack(const Kept& kept) {
    auto name = kept.file.filename().string();
    auto stem = name.substr(0, name.size() - std::string_view(".json").size());
    auto target = kept.file.parent_path() / stem.append(restoredSuffix);
    // Never over an existing file: without a free name the file simply stays waiting.
    if (::access(target.c_str(), F_OK) != 0)
        ::rename(kept.file.c_str(), target.c_str());
}

} // namespace px
