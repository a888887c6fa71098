#pragma once
#include "kit/api/APIClient.h"
#include "kit/api/VetPractice.h"
#include "kit/core/Signal.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace px {

class Background;
class Defaults;
class MainQueue;

// The vets tab's search: the text (remembered across launches), the emergency switch, the
// practices found, a busy flag and one message line. Main thread only; the request runs on the
// background and its answer comes back on the main queue.
class VetSearch {
  public:
    static constexpr const char* queryKey = "Purrmanorix.vets.lastQuery";
    static constexpr int limit = 40;
    static constexpr const char* emptyQuery = "Gib eine PLZ, einen Ort oder einen Namen ein.";
    static constexpr const char* nothingFound =
        "Hier haben wir niemanden gefunden. Versuch es mit einer PLZ oder einem Ort in der Nähe.";

    VetSearch(Defaults& defaults, const APIClient& client, Background& background, MainQueue& queue);
    ~VetSearch();
    VetSearch(const VetSearch&) = delete;
    VetSearch& operator=(const VetSearch&) = delete;

    const std::string& query() const { return query_; }
    bool emergency() const { return emergency_; }
    const std::vector<VetPractice>& results() const { return results_; }
    bool busy() const { return busy_; }
    const std::optional<std::string>& message() const { return message_; }

    // The views write the two inputs; neither starts a search.
    void setQuery(std::string query);
    void setEmergency(bool on);

    // Starts a search for the trimmed text (an empty one only gets a hint). Searches may overlap
    // (Return in the field still searches while one runs): only the newest one's answer is shown,
    // and only it ends the busy state, so a slow older answer never replaces newer results.
    void search();
    // The tab came on screen: a text remembered from earlier is searched once while nothing is
    // shown.
    void appeared();

    Signal<> changed;

  private:
    Defaults& defaults_;
    const APIClient& client_;
    Background& background_;
    MainQueue& queue_;
    std::string query_;
    bool emergency_ = false;
    std::vector<VetPractice> results_;
    bool busy_ = false;
    std::optional<std::string> message_;
    std::uint64_t latest_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace px
