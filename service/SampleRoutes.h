#pragma once

#include <cstddef>

#include <nlohmann/json.hpp>

namespace px::service {

class Service;

// samples and pets/samples: the pets the service proposes to a new household, and their adoption
// into the account. Adoption is remembered by key, so a retry (or a second device of the same
// household) never adopts the same sample twice.
class SampleRoutes {
  public:
    static void add(Service& service);

    // The catalogue as GET samples answers it: {"samples": [...]}, cats first, then dogs.
    static const nlohmann::json& catalogue();

    // Keys of one adoption.
    static constexpr std::size_t maxKeys = 32;
};

} // namespace px::service
