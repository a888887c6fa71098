#pragma once
#include "kit/api/APIClient.h"
#include "kit/presence/PlacesText.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace px {

// The device that is the whole household's home.
struct HomePlace {
    std::string id;
    std::string client;
    std::string name;
    std::int64_t since = 0;

    bool operator==(const HomePlace&) const = default;
    nlohmann::json toJson() const;
    // Every key required; nullopt when one is missing or mistyped.
    static std::optional<HomePlace> fromJson(const nlohmann::json& j);
};

// The service's answer on where the single home is.
struct HomeStatus {
    bool here = false;
    std::optional<HomePlace> place;
    int version = 0;
    std::int64_t serverTime = 0;

    bool operator==(const HomeStatus&) const = default;
    // "here", "version" and "serverTime" are required, "place" may be missing or null; anything
    // else gives "Die Antwort des Servers war nicht lesbar." with status -1.
    static APIResult<HomeStatus> decode(const std::string& body);
};

// The single-home presence service.
class HomeService {
  public:
    virtual ~HomeService() = default;
    virtual APIResult<HomeStatus> status() = 0;
    // Makes the calling device the home.
    virtual APIResult<HomeStatus> callHere(const std::optional<std::string>& name) = 0;
    virtual APIResult<HomeStatus> setDeviceName(const std::string& name) = 0;
};

// The single-home service over the web service's "home" requests (always with the token, never a
// query).
class HomeAPI final : public HomeService {
  public:
    explicit HomeAPI(const APIClient& client) : client_(client) {}
    APIResult<HomeStatus> status() override;
    // The name goes out cut to 60 characters; none or an empty one sends an empty object.
    APIResult<HomeStatus> callHere(const std::optional<std::string>& name) override;
    APIResult<HomeStatus> setDeviceName(const std::string& name) override;

  private:
    APIResult<HomeStatus> send(const char* method, const char* path,
                               const std::optional<nlohmann::json>& body);
    const APIClient& client_;
};

// The German texts of the single-home presence.
namespace HomeText {
std::string away(const std::string& device);
std::string moved(const std::string& device);
inline constexpr const char* call = "Hierher rufen";
inline constexpr const char* flap = PlacesText::flap;
inline constexpr const char* offline = PlacesText::offline;
} // namespace HomeText

} // namespace px
