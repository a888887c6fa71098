/*
 * Turns directory searches and favourite changes into client calls and decodes the returned
 * practice lists with VetPractice::readList. A search takes one of two routes, depending on
 * whether a position is given, and both trim the query first. When a call fails, its error is
 * passed on unchanged and nothing is decoded.
 */
#include "kit/api/VetAPI.h"

#include "kit/core/Numbers.h"

namespace px {

using nlohmann::json;

std::string VetAPI::trimmed(const std::string& query) {
    auto first = query.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    auto last = query.find_last_not_of(" \t");
    // A first match guarantees a last one at or after it. For " a b " first is 1 and last is 3, so
    // 3 characters are kept.
    return query.substr(first, last - first + 1);
}

QueryItems VetAPI::searchQuery(const std::string& query, bool emergency, int limit) {
    QueryItems items{{"limit", num::format(static_cast<long long>(limit))}};
    // A query of blanks alone trims to nothing and sends no "q" at all.
    if (auto q = trimmed(query); !q.empty())
        items.emplace_back("q", q);
    if (emergency)
        items.emplace_back("notdienst", "1");
    return items;
}

json VetAPI::searchBody(const std::string& query, Position near, bool emergency, int limit) {
    // Two decimals: about a kilometre, which is all a search needs of where the user is.
    json body = {{"lat", num::fixed(near.lat, 2)}, {"lon", num::fixed(near.lon, 2)}, {"limit", limit}};
    if (auto q = trimmed(query); !q.empty())
        body["q"] = q;
    if (emergency)
        body["notdienst"] = true;
    return body;
}

APIResult<std::vector<VetPractice>> VetAPI::search(const std::string& query, std::optional<Position> near,
                                                   bool emergency, int limit) const {
    // With a position the coordinates travel in the request body, not in the address.
    auto body =
        near ? client_.call("POST", "vets/search", {}, searchBody(query, *near, emergency, limit), false)
             : client_.call("GET", "vets", searchQuery(query, emergency, limit), std::nullopt, false);
    if (!body)
        return std::unexpected(body.error());
    return VetPractice::readList(*body);
}

APIResult<std::vector<VetPractice>> VetAPI::favorites() const {
    auto body = client_.call("GET", "me/vets");
    if (!body)
        return std::unexpected(body.error());
    return VetPractice::readList(*body);
}

APIResult<void> VetAPI::setFavorite(const std::string& id, bool on) const {
    auto r = client_.call(on ? "PUT" : "DELETE", APIPath("me/vets") / id);
    if (!r)
        return std::unexpected(r.error());
    return {};
}

} // namespace px
