/*
 * Turns the service's JSON answers about the home into HomeStatus values and sends the requests
 * that fetch or change it. Each request goes through send(), which passes on the client's error
 * unchanged and otherwise hands the body to decode(). The JsonRead readers throw at the first bad
 * field, and the decoders catch that here, so callers see a value or an error but no exception
 * from a bad field.
 */
#include "kit/presence/HomeStatus.h"

#include "kit/core/Utf8.h"
#include "kit/presence/JsonRead.h"
#include "kit/presence/PlacesText.h"

namespace px {

using nlohmann::json;
namespace jr = jsonread;

namespace {

// Throws Unreadable instead of giving nullopt, so a bad place makes decode() reject the whole
// status.
HomePlace readHomePlace(const json& v) {
    jr::object(v);
    return HomePlace{jr::string(jr::need(v, "id")), jr::string(jr::need(v, "client")),
                     jr::string(jr::need(v, "name")), jr::instant(jr::need(v, "since"))};
}

} // namespace

json HomePlace::toJson() const {
    return {{"id", id}, {"client", client}, {"name", name}, {"since", since}};
}

std::optional<HomePlace> HomePlace::fromJson(const json& j) {
    try {
        return readHomePlace(j);
    } catch (const jr::Unreadable&) {
    }
    return std::nullopt;
}

APIResult<HomeStatus> HomeStatus::decode(const std::string& body) {
    // With exceptions turned off, a syntax error gives a discarded value, which has to be checked
    // before reading.
    auto j = json::parse(body, nullptr, false);
    if (j.is_discarded())
        return std::unexpected(APIError::unreadableAnswer());
    try {
        jr::object(j);
        HomeStatus s;
        s.here = jr::boolean(jr::need(j, "here"));
        if (auto* p = jr::opt(j, "place"))
            s.place = readHomePlace(*p);
        s.version = jr::count(jr::need(j, "version"));
        s.serverTime = jr::instant(jr::need(j, "serverTime"));
        return s;
    } catch (const jr::Unreadable&) {
    }
    return std::unexpected(APIError::unreadableAnswer());
}

APIResult<HomeStatus> HomeAPI::send(const char* method, const char* path, const std::optional<json>& body) {
    auto answer = client_.call(method, APIPath(path), {}, body, true);
    if (!answer)
        return std::unexpected(answer.error());
    return HomeStatus::decode(*answer);
}

APIResult<HomeStatus> HomeAPI::status() {
    return send("GET", "home", std::nullopt);
}

APIResult<HomeStatus> HomeAPI::callHere(const std::optional<std::string>& name) {
    json body = json::object();
    if (name && !name->empty())
        body["name"] = firstCharacters(*name, 60);
    return send("POST", "home/call", body);
}

// Unlike callHere(), this sends the name as given; PetHome cuts it to 60 characters beforehand.
APIResult<HomeStatus> HomeAPI::setDeviceName(const std::string& name) {
    return send("PUT", "home/device", json{{"name", name}});
}

std::string HomeText::away(const std::string& device) {
    return "Deine Tiere sind gerade auf " + device + ".";
}

std::string HomeText::moved(const std::string& device) {
    return "Deine Tiere sind jetzt auf " + device + ".";
}

} // namespace px
