/*
 * Loads a directory of veterinary practices from JSON into the store and answers searches over it,
 * along with each account's favourites. Both search handlers turn their request into a Search and
 * pass it to respond, which reads the matches and, if no position was given, a centre in one
 * transaction. answer then measures, sorts and cuts the list outside that transaction. Favourites
 * need a signed-in caller, the searches do not. Loading replaces the whole directory in one
 * transaction, so a search sees the old list or the new one, not a mixture.
 */
#include "service/VetRoutes.h"

#include "service/Reply.h"
#include "service/Service.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace px::service {

namespace {

using nlohmann::json;

// The order is a contract with practice(), which reads the row by position. The favourites query
// puts "v." in front, which qualifies the id alone; the other names must stay unique across the
// two joined tables.
constexpr const char* columns = "id, name, street, housenumber, postcode, city, phone, email, website, "
                                "opening_hours, emergency, lat, lon, url";

// The coordinates are kept beside the JSON so that distances can be computed without reading them
// back out of it.
struct Practice {
    json j;
    double lat = 0, lon = 0;
};

// Expects a row selected with `columns`. Missing optional texts are left out of the object, not
// sent as null.
Practice practice(const Store::Row& r) {
    json j = {{"id", Store::text(r[0]).value_or("")}, {"name", Store::text(r[1]).value_or("")}};
    const char* optional[] = {"street", "housenumber", "postcode", "city",
                              "phone",  "email",       "website",  "openingHours"};
    // Names 0 to 7 match columns 2 to 9: "street" is r[2] and "openingHours" is r[9].
    for (int i = 0; i < 8; ++i)
        if (auto t = Store::text(r[std::size_t(i) + 2]))
            j[optional[i]] = *t;
    j["emergency"] = Store::integer(r[10]) != 0;
    j["lat"] = Store::real(r[11]);
    j["lon"] = Store::real(r[12]);
    if (auto u = Store::text(r[13]))
        j["url"] = *u;
    return {std::move(j), Store::real(r[11]), Store::real(r[12])};
}

// A whole text as a number, in no locale.
template <class T> std::optional<T> parse(const std::string& s) {
    T v{};
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The end check refuses trailing characters: "12" gives 12, while "12x", " 12" and "+12" give
    // nothing. A value too large for T sets ec and is refused as well.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return v;
}

// The haversine formula on a sphere, taking degrees and giving kilometres. One degree of latitude
// comes to 6371 * pi / 180, about 111.19 km.
double distanceKm(double lat1, double lon1, double lat2, double lon2) {
    constexpr double radius = 6371.0, rad = 3.14159265358979323846 / 180.0;
    double dLat = (lat2 - lat1) * rad, dLon = (lon2 - lon1) * rad;
    double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
               std::cos(lat1 * rad) * std::cos(lat2 * rad) * std::sin(dLon / 2) * std::sin(dLon / 2);
    return 2 * radius * std::atan2(std::sqrt(a), std::sqrt(1 - a));
}

// Splits at whitespace and silently drops words beyond maxWords. That bounds the SQL built from
// them, as each word adds four bound values in find and two in placeCentre.
std::vector<std::string> words(const std::string& q) {
    std::vector<std::string> out;
    std::istringstream in(q);
    std::string w;
    while (in >> w && out.size() < VetRoutes::maxWords)
        out.push_back(w);
    return out;
}

struct Search {
    std::string query;
    bool emergency = false;
    int limit = VetRoutes::defaultLimit;
    std::optional<std::pair<double, double>> near;
};

// Out-of-range limits are moved to the nearest bound, not refused: 0 and -5 both become 1.
// Comparing as long long comes before narrowing to int, so a huge number cannot wrap.
int clampLimit(long long n) {
    return int(std::min<long long>(VetRoutes::maxLimit, std::max<long long>(1, n)));
}

// Every word must be found: as the start of a postcode, or inside the name, town or street. The
// words only ever travel as bound values, with LIKE's wildcards escaped, so "%" finds a "%".
Result<std::vector<Practice>> find(Store::Tx& tx, const Search& s) {
    // WHERE 1 lets each condition be appended with AND. With no words and no emergency switch the
    // whole directory matches.
    std::string sql = std::string("SELECT ") + columns + " FROM vets WHERE 1";
    std::vector<Store::Value> args;
    if (s.emergency)
        sql += " AND emergency = 1";
    auto ws = words(s.query);
    for (const auto& w : ws) {
        auto e = VetRoutes::likeEscaped(w);
        sql += " AND (postcode LIKE ? ESCAPE '\\' OR name LIKE ? ESCAPE '\\' OR city LIKE ? ESCAPE '\\' "
               "OR street LIKE ? ESCAPE '\\')";
        // Four values in the order of the four placeholders above; "10 Berlin" makes two AND
        // groups and eight values.
        args.insert(args.end(), {e + "%", "%" + e + "%", "%" + e + "%", "%" + e + "%"});
    }
    // There is no LIMIT here, because the nearest practices may come last by name; answer() cuts
    // the list after sorting. The id settles equal names.
    sql += " ORDER BY name, id";
    auto rows = tx.query(sql, args);
    if (!rows)
        return std::unexpected(rows.error());
    std::vector<Practice> out;
    for (const auto& r : *rows)
        out.push_back(practice(r));
    return out;
}

// Folds ASCII letters only, as SQLite's LIKE does by default. The bytes of a UTF-8 umlaut pass
// through unchanged.
std::string lower(std::string t) {
    for (char& c : t)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return t;
}

// The place the words name: the middle of every practice whose postcode starts with a word or
// whose town holds one. Asked of the whole directory, so the emergency switch or a practice's name
// among the words never moves the point the distances are measured from. None when no word names
// a place.
Result<std::optional<std::pair<double, double>>> placeCentre(Store::Tx& tx, const std::string& query) {
    auto ws = words(query);
    if (ws.empty())
        return std::nullopt;
    // WHERE 0 is the neutral start for a chain of ORs: one matching word is enough here, whereas
    // find demands all of them.
    std::string sql = "SELECT postcode, city, lat, lon FROM vets WHERE 0";
    std::vector<Store::Value> args;
    for (const auto& w : ws) {
        auto e = VetRoutes::likeEscaped(w);
        sql += " OR postcode LIKE ? ESCAPE '\\' OR city LIKE ? ESCAPE '\\'";
        args.insert(args.end(), {e + "%", "%" + e + "%"});
    }
    auto rows = tx.query(sql, args);
    if (!rows)
        return std::unexpected(rows.error());
    double lat = 0, lon = 0;
    int n = 0;
    for (const auto& r : *rows) {
        // LIKE folds the case of a postcode's letters too; a postcode is matched as written.
        auto pc = Store::text(r[0]).value_or(""), city = lower(Store::text(r[1]).value_or(""));
        // Checks again what SQL let through. For the word "ab1", LIKE accepts postcode "AB12" but
        // starts_with does not, so that row counts only if its town holds a word.
        if (std::none_of(ws.begin(), ws.end(), [&](const std::string& w) {
                return pc.starts_with(w) || city.find(lower(w)) != std::string::npos;
            }))
            continue;
        lat += Store::real(r[2]);
        lon += Store::real(r[3]);
        ++n;
    }
    // Also keeps the division below from dividing by zero.
    if (n == 0)
        return std::nullopt;
    // A plain average of degrees: practices at (48, 11) and (50, 13) give (49, 12).
    return std::pair(lat / n, lon / n);
}

struct Found {
    std::vector<Practice> practices;
    std::optional<std::pair<double, double>> centre;
};

// A position sent by the caller wins over the place found from the words. With neither, no
// distance is added and the order by name from find stays.
json answer(Found found, const Search& s) {
    std::optional<std::pair<double, double>> centre = s.near ? s.near : found.centre;
    if (centre) {
        for (auto& p : found.practices) {
            double d = distanceKm(centre->first, centre->second, p.lat, p.lon);
            // Rounded to two decimals, so 3.14159 becomes 3.14. The sort compares these rounded
            // values; equal ones keep their order by name because the sort is stable.
            p.j["distanceKm"] = std::round(d * 100) / 100;
        }
        std::stable_sort(found.practices.begin(), found.practices.end(),
                         [](const Practice& a, const Practice& b) {
                             return a.j["distanceKm"].get<double>() < b.j["distanceKm"].get<double>();
                         });
    }
    json vets = json::array();
    for (auto& p : found.practices) {
        // Cut only after sorting, so the limit keeps the nearest practices.
        if (int(vets.size()) >= s.limit)
            break;
        vets.push_back(std::move(p.j));
    }
    return json{{"vets", std::move(vets)}};
}

// The transaction covers just the reading, as the store's lock is held while it runs. Distances
// and sorting come after it.
void respond(Service& svc, httplib::Response& res, const Search& s) {
    auto found = svc.store().transaction<Found>([&](Store::Tx& tx) -> Result<Found> {
        auto practices = find(tx, s);
        if (!practices)
            return std::unexpected(practices.error());
        Found f{std::move(*practices), std::nullopt};
        // The centre is looked up only when the caller gave no position, since answer() would
        // ignore it.
        if (!s.near) {
            auto centre = placeCentre(tx, s.query);
            if (!centre)
                return std::unexpected(centre.error());
            f.centre = *centre;
        }
        return f;
    });
    if (!found)
        return reply::internalError(res, found.error());
    reply::json(res, 200, answer(std::move(*found), s));
}

// A limit that is present but not a whole number is refused, while a missing one keeps the
// default. A missing q reads as empty text, which matches every practice.
void searchByQuery(Service& svc, const httplib::Request& req, httplib::Response& res) {
    Search s;
    if (req.has_param("limit")) {
        auto n = parse<long long>(req.get_param_value("limit"));
        if (!n)
            return reply::error(res, 400, reply::badRequest);
        s.limit = clampLimit(*n);
    }
    s.query = req.get_param_value("q");
    if (s.query.size() > VetRoutes::maxQuery)
        return reply::error(res, 400, reply::badRequest);
    s.emergency = req.get_param_value("notdienst") == "1";
    respond(svc, res, s);
}

// Accepts a JSON number or a string holding one, such as "52.5". The bound itself is allowed: 90
// passes as a latitude, 90.1 does not.
std::optional<double> coordinate(const json& body, const char* key, double bound) {
    auto it = body.find(key);
    if (it == body.end())
        return std::nullopt;
    std::optional<double> v;
    if (it->is_number())
        v = it->get<double>();
    else if (it->is_string())
        v = parse<double>(it->get<std::string>());
    // parse accepts "nan", and a comparison with NaN is false, so the bound alone would let it
    // through.
    if (!v || !std::isfinite(*v) || std::fabs(*v) > bound)
        return std::nullopt;
    return v;
}

void searchNear(Service& svc, const httplib::Request& req, httplib::Response& res) {
    auto body = reply::objectBody(req, res);
    if (!body)
        return;
    auto lat = coordinate(*body, "lat", 90), lon = coordinate(*body, "lon", 180);
    if (!lat || !lon)
        return reply::error(res, 400, reply::badRequest);
    Search s;
    s.near = std::pair(*lat, *lon);
    // Stricter than the coordinates: "5" as a string and 5.0 are both refused.
    if (auto l = body->find("limit"); l != body->end()) {
        if (!l->is_number_integer())
            return reply::error(res, 400, reply::badRequest);
        s.limit = clampLimit(l->get<long long>());
    }
    if (body->contains("q")) {
        auto q = reply::text(*body, "q", VetRoutes::maxQuery);
        if (!q)
            return reply::error(res, 400, reply::badRequest);
        s.query = *q;
    }
    // Anything but a JSON true leaves the emergency filter off, without an error.
    if (auto e = body->find("notdienst"); e != body->end())
        s.emergency = e->is_boolean() && e->get<bool>();
    respond(svc, res, s);
}

// The join hides favourites whose practice is no longer in the directory. Their rows stay, so they
// show again if a later load brings the same id back. Oldest favourites come first.
Result<json> favorites(Store::Tx& tx, std::int64_t account) {
    auto rows = tx.query(std::string("SELECT v.") + columns +
                             " FROM vet_favorites f JOIN vets v ON v.id = f.vet_id WHERE f.account_id = ? "
                             "ORDER BY f.at_ms, v.id",
                         {account});
    if (!rows)
        return std::unexpected(rows.error());
    json vets = json::array();
    for (const auto& r : *rows)
        vets.push_back(practice(r).j);
    return json{{"vets", std::move(vets)}};
}

// The transaction returns an HTTP status as its value, so a refusal is told apart from a database
// error, which travels as Error and becomes an internal error.
void setFavorite(Service& svc, const httplib::Request& req, httplib::Response& res, bool on) {
    auto caller = svc.authenticate(req, res);
    if (!caller)
        return;
    const std::string id = req.matches[1];
    auto now = svc.nowMs();
    auto r = svc.store().transaction<int>([&](Store::Tx& tx) -> Result<int> {
        // Removing needs no look at the directory: a favourite that is not there, or whose
        // practice has gone, gets 204 too.
        if (!on) {
            auto d = tx.exec("DELETE FROM vet_favorites WHERE account_id = ? AND vet_id = ?",
                             {caller->accountId, id});
            if (!d)
                return std::unexpected(d.error());
            return 204;
        }
        auto known = tx.query("SELECT 1 FROM vets WHERE id = ?", {id});
        if (!known)
            return std::unexpected(known.error());
        if (known->empty())
            return 404;
        auto count = tx.query("SELECT count(*) FROM vet_favorites WHERE account_id = ?", {caller->accountId});
        if (!count)
            return std::unexpected(count.error());
        // Counting and inserting share one transaction, so two requests at once cannot both take
        // the last free place.
        if (Store::integer(count->front()[0]) >= std::int64_t(VetRoutes::maxFavorites))
            return 400;
        // Marking the same practice again keeps the first at_ms, and with it the favourite's
        // position in the list.
        auto i = tx.exec("INSERT OR IGNORE INTO vet_favorites (account_id, vet_id, at_ms) VALUES (?, ?, ?)",
                         {caller->accountId, id, now});
        if (!i)
            return std::unexpected(i.error());
        return 204;
    });
    if (!r)
        return reply::internalError(res, r.error());
    if (*r == 404)
        return reply::error(res, 404, "Diese Praxis gibt es nicht.");
    if (*r == 400)
        return reply::error(res, 400, "Du hast schon sehr viele Lieblingspraxen.");
    reply::empty(res);
}

// A value of another type counts as absent: a postcode written as a JSON number is stored as NULL.
std::optional<std::string> optionalText(const json& v, const char* key) {
    auto it = v.find(key);
    if (it != v.end() && it->is_string())
        return it->get<std::string>();
    return std::nullopt;
}

} // namespace

// Puts a backslash before each wildcard: "50%_a" becomes "50\%\_a". The backslash itself is
// escaped too; otherwise a word ending in one would turn the "%" appended by the queries into a
// literal. Each LIKE has to name the same ESCAPE character.
std::string VetRoutes::likeEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '%' || c == '_')
            out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

// For a program at /usr/bin/x it tries /usr/bin/vets.json, then /usr/share/purrmanorix/vets.json.
// The path built in at compile time is returned without a check, so a missing file shows up in
// load.
std::filesystem::path VetRoutes::defaultFile() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // Beside the program in a build folder; under <prefix>/share/purrmanorix once installed.
        for (auto candidate : {exe.parent_path() / "vets.json",
                               exe.parent_path().parent_path() / "share" / "purrmanorix" / "vets.json"})
            if (std::filesystem::exists(candidate, ec))
                return candidate;
    }
    return std::filesystem::path(PX_SERVICE_DATA) / "vets.json";
}

Result<std::size_t> VetRoutes::load(Store& store, const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return fail("vets", 1, "cannot read " + file.string());
    std::stringstream buffer;
    buffer << in.rdbuf();
    // With exceptions off, malformed JSON comes back as a discarded value and is reported like a
    // wrong structure.
    auto j = json::parse(buffer.str(), nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("vets") || !j["vets"].is_array())
        return fail("vets", 2, file.string() + " is not a practice list");
    return store.transaction<std::size_t>([&](Store::Tx& tx) -> Result<std::size_t> {
        // The error returns below roll this delete back, so a bad file leaves the previous
        // directory in place. A valid but empty list does clear it.
        if (auto d = tx.exec("DELETE FROM vets"); !d)
            return std::unexpected(d.error());
        std::size_t n = 0;
        for (const auto& v : j["vets"]) {
            // contains() has to come before each v[...], because reading a missing key of a const
            // JSON object is undefined. The n in the message is the zero-based position, as it
            // counts the practices already inserted.
            if (!v.is_object() || !v.contains("id") || !v["id"].is_string() || !v.contains("name") ||
                !v["name"].is_string() || !v.contains("lat") || !v["lat"].is_number() || !v.contains("lon") ||
                !v["lon"].is_number())
                return fail("vets", 3, file.string() + ": practice " + std::to_string(n) + " is incomplete");
            auto e = v.find("emergency");
            bool emergency = e != v.end() && e->is_boolean() && e->get<bool>();
            // An id that occurs twice breaks the primary key and makes the whole load fail.
            auto r = tx.exec(
                "INSERT INTO vets (id, name, street, housenumber, postcode, city, phone, email, website, "
                "opening_hours, emergency, lat, lon, url) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {v["id"].get<std::string>(), v["name"].get<std::string>(),
                 Store::orNull(optionalText(v, "street")), Store::orNull(optionalText(v, "housenumber")),
                 Store::orNull(optionalText(v, "postcode")), Store::orNull(optionalText(v, "city")),
                 Store::orNull(optionalText(v, "phone")), Store::orNull(optionalText(v, "email")),
                 Store::orNull(optionalText(v, "website")), Store::orNull(optionalText(v, "openingHours")),
                 std::int64_t(emergency ? 1 : 0), v["lat"].get<double>(), v["lon"].get<double>(),
                 Store::orNull(optionalText(v, "url"))});
            if (!r)
                return std::unexpected(r.error());
            ++n;
        }
        return n;
    });
}

// The handlers keep a reference to the service, so it must outlive them. In the last two patterns
// the group is the practice id that setFavorite reads as matches[1]; it cannot be empty or contain
// a slash.
void VetRoutes::add(Service& svc) {
    svc.get("vets",
            [&svc](const httplib::Request& req, httplib::Response& res) { searchByQuery(svc, req, res); });
    svc.post("vets/search",
             [&svc](const httplib::Request& req, httplib::Response& res) { searchNear(svc, req, res); });
    svc.get("me/vets", [&svc](const httplib::Request& req, httplib::Response& res) {
        svc.answerRead(req, res, favorites);
    });
    svc.put("me/vets/([^/]+)", [&svc](const httplib::Request& req, httplib::Response& res) {
        setFavorite(svc, req, res, true);
    });
    svc.del("me/vets/([^/]+)", [&svc](const httplib::Request& req, httplib::Response& res) {
        setFavorite(svc, req, res, false);
    });
}

} // namespace px::service
