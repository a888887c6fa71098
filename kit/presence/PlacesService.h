#pragma once
#include "kit/api/APIClient.h"
#include "kit/presence/PlacesStatus.h"

#include <string>
#include <vector>

namespace px {

// The presence service: ten operations, each answering with where every pet and device is.
// Every operation blocks until the answer is there, so callers run them off the main thread;
// an implementation must allow calls from any thread.
class PlacesService {
  public:
    virtual ~PlacesService() = default;

    virtual APIResult<PlacesStatus> status() = 0;
    // Also tells the service whether nobody is at this device (idle true).
    virtual APIResult<PlacesStatus> status(bool idle) { return status(); }
    // Asks for one pet to come to this device.
    virtual APIResult<PlacesStatus> call(const std::string& id) = 0;
    // Asks for several pets; `arrival` when they are welcomed rather than called. By default one
    // call after the other, the first failure ending the run; no ids: the status.
    virtual APIResult<PlacesStatus> call(const std::vector<std::string>& ids, bool arrival);
    // Sends a pet from this device to the outside.
    virtual APIResult<PlacesStatus> sendAway(const std::string& id) = 0;
    virtual APIResult<PlacesStatus> setDeviceName(const std::string& name) = 0;
    // Whether this device reports its departures itself (pets walk out before they are gone).
    virtual bool reportsLeaving() const { return false; }
    // Pets that went out through the flap.
    virtual APIResult<PlacesStatus> left(const std::vector<std::string>& ids) { return status(true); }
    // This device stops reporting departures (at quit).
    virtual APIResult<PlacesStatus> stopReporting() { return status(true); }
    // Sends dogs for a walk; a service without walks refuses with 404.
    virtual APIResult<PlacesStatus> gassi(const std::vector<std::string>& ids);
};

} // namespace px
