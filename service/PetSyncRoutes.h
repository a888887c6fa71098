#pragma once

#include <cstddef>

namespace px::service {

class Service;

// sync/pets: the account's pets. GET reads the whole list; PUT merges a device's view into it and
// answers with the whole list. Deleted pets stay in the list as tombstones, so every device learns
// of a deletion; each pet keeps the "id" its first device pushed it with.
class PetSyncRoutes {
  public:
    static void add(Service& service);

    // Limits of one push.
    static constexpr std::size_t maxEntries = 1000;
    static constexpr std::size_t maxIdLength = 128;
    static constexpr std::size_t maxObjectBytes = 16 * 1024;
};

} // namespace px::service
