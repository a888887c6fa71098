#pragma once
#include "service/Store.h"

#include <cstdint>
#include <string>

namespace px::service {

class Service;
struct Caller;

// home, home/call, home/send, home/left, home/device, home/gassi: where each pet of the account
// is, across the account's devices (one device per signed-in session). The rules are written down
// in service/presence.md.
class HomeRoutes {
  public:
    static void add(Service& service);

    // A pet new to the account starts on the device that brought it in.
    static Result<void> placeNew(Store::Tx& tx, const Caller& caller, const std::string& petId,
                                 std::int64_t now);

    // A departure from a device that reports departures waits this long for its report.
    static constexpr std::int64_t leaveWindowMs = 90'000;
    // A device that has not asked for this long counts as gone: it is not in use, and a pet
    // leaving it does not wait for its report.
    static constexpr std::int64_t staleMs = 30'000;
    // Most pets one request may name.
    static constexpr std::size_t maxPets = 200;
};

} // namespace px::service
