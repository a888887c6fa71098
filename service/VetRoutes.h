#pragma once
#include "service/Store.h"

#include <cstddef>
#include <filesystem>
#include <string>

namespace px::service {

class Service;

// vets, vets/search and me/vets: the directory of veterinary practices, searched by postcode,
// place or name (or near a position), and an account's favourite practices. The directory is a
// data file shipped with the service, loaded into its table at every start.
class VetRoutes {
  public:
    static void add(Service& service);

    // Replaces the directory with the practices of `file` ({"vets": [...]}); the number loaded.
    static Result<std::size_t> load(Store& store, const std::filesystem::path& file);
    // The data file beside the program, else the one in the source tree.
    static std::filesystem::path defaultFile();

    // A search answers at most this many practices; fewer than one is one.
    static constexpr int maxLimit = 100;
    static constexpr int defaultLimit = 40;
    // Words of a query that take part in the search.
    static constexpr std::size_t maxWords = 8;
    static constexpr std::size_t maxQuery = 200;
    static constexpr std::size_t maxFavorites = 200;

    // "%", "_" and the escape character itself as literal LIKE text (escape character "\").
    static std::string likeEscaped(const std::string& text);
};

} // namespace px::service
