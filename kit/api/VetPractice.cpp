/*
 * Decodes practices from the directory's JSON and derives display texts and links from them.
 * readList runs fromJson on every entry and gives up at the first that fails. The link builders
 * work from the decoded fields alone; the phone and website links are absent when their field
 * yields nothing usable. websiteURL only prepares the text and leaves the verdict to isWebLink,
 * which asks libcurl's URL parser.
 */
#include "kit/api/VetPractice.h"

#include "kit/api/APIPath.h"
#include "kit/api/JsonFields.h"
#include "kit/core/Numbers.h"

#include "kit/api/Curl.h"

#include <memory>

namespace px {

using nlohmann::json;
namespace jf = jsonfield;

const char* const VetPractice::attribution =
    "Die Praxisdaten stammen von den Mitwirkenden von OpenStreetMap und stehen unter der Open "
    "Database License. Die Liste ist nicht vollständig, und Einträge können veraltet sein.";

std::optional<VetPractice> VetPractice::fromJson(const json& j) {
    if (!j.is_object())
        return std::nullopt;
    VetPractice p;
    // The chain stops at the first field that fails, and the partly filled practice is dropped
    // with it.
    if (!jf::text(j, "id", p.id) || !jf::text(j, "name", p.name) ||
        !jf::optionalText(j, "street", p.street) || !jf::optionalText(j, "housenumber", p.housenumber) ||
        !jf::optionalText(j, "postcode", p.postcode) || !jf::optionalText(j, "city", p.city) ||
        !jf::optionalText(j, "phone", p.phone) || !jf::optionalText(j, "email", p.email) ||
        !jf::optionalText(j, "website", p.website) || !jf::number(j, "lat", p.lat) ||
        !jf::number(j, "lon", p.lon) || !jf::optionalNumber(j, "distanceKm", p.distanceKm) ||
        !jf::optionalText(j, "url", p.url))
        return std::nullopt;
    if (!jf::optionalText(j, "openingHours", p.openingHours))
        return std::nullopt;
    // The second spelling is looked at only when the first gave no value, so "openingHours" wins
    // when both are there.
    if (!p.openingHours && !jf::optionalText(j, "opening_hours", p.openingHours))
        return std::nullopt;
    // A flag, else a number (non-zero: yes), else no; never a reason to refuse the practice.
    if (auto e = j.find("emergency"); e != j.end()) {
        if (e->is_boolean())
            p.emergency = e->get<bool>();
        else if (e->is_number_integer())
            p.emergency = e->get<std::int64_t>() != 0;
    }
    return p;
}

APIResult<std::vector<VetPractice>> VetPractice::readList(const std::string& body) {
    return APIClient::decode<std::vector<VetPractice>>(
        body, [](const json& j) -> std::optional<std::vector<VetPractice>> {
            if (!j.is_object())
                return std::nullopt;
            auto vets = j.find("vets");
            if (vets == j.end() || !vets->is_array())
                return std::nullopt;
            // An empty "vets" array is a valid answer and gives an empty list, unlike a missing
            // one.
            std::vector<VetPractice> out;
            for (const auto& v : *vets) {
                auto p = fromJson(v);
                if (!p)
                    return std::nullopt;
                out.push_back(std::move(*p));
            }
            return out;
        });
}

std::string VetPractice::address() const {
    auto join = [](const std::optional<std::string>& a, const std::optional<std::string>& b) {
        std::string line = a.value_or("");
        if (b) {
            // The blank goes in only after a present first part, so a town without a postcode
            // starts the line directly.
            if (a)
                line += " ";
            line += *b;
        }
        return line;
    };
    std::string first = join(street, housenumber);
    std::string second = join(postcode, city);
    if (first.empty())
        return second;
    if (second.empty())
        return first;
    return first + ", " + second;
}

std::optional<std::string> VetPractice::phoneURL() const {
    if (!phone)
        return std::nullopt;
    // The first of several numbers ("030 123 / 030 456", "…; …").
    std::string first;
    std::size_t start = 0;
    const std::string& s = *phone;
    // Skips empty pieces until one has text. For "/030 123;456" the first separator is at 0, so
    // start moves to 1 and the piece runs up to the ";" at 8. The "<=" lets start reach the end of
    // the text once; the next step then goes past it and ends the loop.
    while (start <= s.size()) {
        auto end = s.find_first_of(";,/", start);
        if (end == std::string::npos)
            end = s.size();
        if (end > start) {
            first = s.substr(start, end - start);
            break;
        }
        start = end + 1;
    }
    // Reached when the text is empty or holds nothing but separators; the digit filter below then
    // keeps nothing and no link is made.
    if (first.empty())
        first = s;
    std::string kept;
    for (char c : first) {
        if (c >= '0' && c <= '9')
            kept.push_back(c);
        else if (c == '+' && kept.empty())
            kept.push_back(c);
    }
    if (kept.empty() || kept == "+")
        return std::nullopt;
    return "tel:" + kept;
}

// Without the curl library there is nothing to judge the link with, so the answer is no.
bool isWebLink(const std::string& url) {
    auto* lib = curl::library();
    if (!lib)
        return false;
    // The handle is released by its deleter on every return path below.
    std::unique_ptr<CURLU, decltype(lib->url_cleanup)> u(lib->url(), lib->url_cleanup);
    // With flags 0 libcurl guesses no scheme, so a bare host name is refused here; websiteURL
    // therefore adds one beforehand.
    if (!u || lib->url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return false;
    char* scheme = nullptr;
    char* host = nullptr;
    // Each successful url_get allocates a string that must be released with curl's own free. If
    // the scheme fails, the host is never asked for and stays null, which curl's free accepts.
    bool ok = lib->url_get(u.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
              lib->url_get(u.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK && scheme && host && *host;
    // Copied before the release below, because the comparison at the end still needs the text.
    std::string sc = scheme ? scheme : "";
    lib->free(scheme);
    lib->free(host);
    return ok && (sc == "http" || sc == "https");
}

std::optional<std::string> VetPractice::websiteURL() const {
    if (!website || website->empty())
        return std::nullopt;
    // An entry that names another scheme, such as ftp, keeps it and is then refused by isWebLink,
    // not rewritten to https.
    std::string text = website->find("://") == std::string::npos ? "https://" + *website : *website;
    // Characters no address may carry (blanks, control characters) make it no address.
    for (unsigned char c : text)
        if (c <= 0x20 || c == 0x7f)
            return std::nullopt;
    if (!isWebLink(text))
        return std::nullopt;
    return text;
}

std::string VetPractice::coordinate(double v) {
    // A plain "52" becomes "52.0"; text that already has a point or an exponent, or that spells
    // inf or nan, stays as it is.
    std::string s = num::format(v);
    if (s.find_first_of(".eE") == std::string::npos && s.find("inf") == std::string::npos &&
        s.find("nan") == std::string::npos)
        s += ".0";
    return s;
}

std::optional<std::string> VetPractice::mapURL() const {
    // Both values are escaped, since a "&" or a blank in a practice's name would otherwise break
    // the query apart.
    return std::string(mapBase) + "?ll=" + APIPath::escape(coordinate(lat) + "," + coordinate(lon)) +
           "&q=" + APIPath::escape(name);
}

std::optional<std::string> VetPractice::distanceText() const {
    if (!distanceKm)
        return std::nullopt;
    // Fixed to one decimal, then the point is swapped for the German comma: 12.34 gives "12.3" and
    // ends as "12,3 km".
    std::string s = num::fixed(*distanceKm, 1);
    for (char& c : s)
        if (c == '.')
            c = ',';
    return s + " km";
}

} // namespace px
