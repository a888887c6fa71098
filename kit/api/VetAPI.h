#pragma once
#include "kit/api/APIClient.h"
#include "kit/api/VetPractice.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace px {

// The service's directory of veterinary practices and an account's favourites. Keeps nothing;
// every call is one blocking request (run it off the main thread).
class VetAPI {
  public:
    explicit VetAPI(const APIClient& client) : client_(client) {}

    struct Position {
        double lat = 0;
        double lon = 0;
    };

    // Practices for a query (postcode, place or name), in the service's order. Without a position:
    // GET vets with "limit", "q" (only when not empty) and "notdienst"=1 (only for emergencies);
    // with one: POST vets/search. Neither carries the token.
    APIResult<std::vector<VetPractice>> search(const std::string& query, std::optional<Position> near,
                                               bool emergency, int limit) const;
    // GET me/vets.
    APIResult<std::vector<VetPractice>> favorites() const;
    // PUT (on) or DELETE (off) me/vets/<id>; the answer is not read.
    APIResult<void> setFavorite(const std::string& id, bool on) const;

    // The query without blanks and tabs at either end (line breaks stay).
    static std::string trimmed(const std::string& query);
    // The query items of a search without a position, in the order they are sent.
    static QueryItems searchQuery(const std::string& query, bool emergency, int limit);
    // The body of a search with a position.
    static nlohmann::json searchBody(const std::string& query, Position near, bool emergency, int limit);

  private:
    const APIClient& client_;
};

} // namespace px
