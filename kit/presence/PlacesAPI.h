#pragma once
#include "kit/presence/PlacesService.h"

#include <optional>
#include <string>

namespace px {

// The presence service over the web service's "home" requests.
class PlacesAPI final : public PlacesService {
  public:
    PlacesAPI(const APIClient& client, bool reportsLeaving)
        : client_(client), reportsLeaving_(reportsLeaving) {}

    APIResult<PlacesStatus> status() override { return status(false); }
    APIResult<PlacesStatus> status(bool idle) override;
    APIResult<PlacesStatus> call(const std::string& id) override;
    APIResult<PlacesStatus> call(const std::vector<std::string>& ids, bool arrival) override;
    APIResult<PlacesStatus> sendAway(const std::string& id) override;
    APIResult<PlacesStatus> setDeviceName(const std::string& name) override;
    bool reportsLeaving() const override { return reportsLeaving_; }
    APIResult<PlacesStatus> left(const std::vector<std::string>& ids) override;
    APIResult<PlacesStatus> stopReporting() override;
    APIResult<PlacesStatus> gassi(const std::vector<std::string>& ids) override {
        return gassi(ids, std::nullopt);
    }
    APIResult<PlacesStatus> gassi(const std::vector<std::string>& ids, std::optional<int> minutes);

    const APIClient& client() const { return client_; }
    // The query of the requests that report departures: "leave=1" when this device does.
    QueryItems leaveQuery() const;

    // Reads the service's presence answer. Optional keys may be missing or null; a missing "pets",
    // a missing id or a value of the wrong type anywhere makes the whole answer unreadable
    // ("Die Antwort des Servers war nicht lesbar.", status -1).
    static APIResult<PlacesStatus> decode(const std::string& body);

  private:
    APIResult<PlacesStatus> send(const char* method, const char* path, const QueryItems& query,
                                 const std::optional<nlohmann::json>& body) const;

    const APIClient& client_;
    bool reportsLeaving_;
};

} // namespace px
