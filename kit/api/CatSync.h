#pragma once
#include "kit/api/APIClient.h"
#include "kit/api/PetState.h"
#include "kit/api/SyncStateStore.h"
#include "kit/model/CatProfile.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace px {

class AccountSession;
class Background;
class MainQueue;
class WallClock;

// The two-way sync of the local cat list with the account's pets: a run notes the local changes,
// pushes this device's view to sync/pets, and merges the answer into the list. It also keeps the
// account's dogs and the pets' state values of the last answer. Main thread only.
//
// Every request is tied to the sign-in it started under: an answer that arrives after a sign-out
// (or a sign-out and a new sign-in) is dropped, so no pet of one account lands in the next one's
// list.
class CatSync {
  public:
    struct Hooks {
        std::function<std::vector<CatProfile>()> read;
        std::function<void(std::vector<CatProfile>)> write;
        // The live state values of the pets, by pet id.
        std::function<PetState::Map()> catState;
        // Whether this device holds the pet (absent: every pet).
        std::function<bool(const std::string& id)> holds;
        // The numeric state values of the last answer, when there are any.
        std::function<void(const PetState::Map&)> adoptState;
        // After the dog list changed.
        std::function<void()> dogsChanged;
    };

    CatSync(AccountSession& session, SyncStateStore store, MainQueue& queue, Background& background,
            const WallClock& clock, Hooks hooks);
    ~CatSync();

    // One run: scan, push, merge (and a second push when the answer brought new pets). `done` runs
    // on the main queue when it ends, also when it was dropped or failed.
    void sync(std::function<void()> done = {});
    void signedIn();
    void signedOut();

    const std::vector<CatProfile>& dogs() const { return dogs_; }
    const SyncState& state() const { return state_; }
    const std::optional<std::string>& lastError() const { return lastError_; }
    bool syncing() const { return syncing_; }

  private:
    void push(int round, std::uint64_t epoch, std::function<void()> done);
    void answered(const std::string& body, int round, std::uint64_t epoch, std::function<void()> done);
    std::int64_t nowMs() const;

    AccountSession& session_;
    SyncStateStore store_;
    MainQueue& queue_;
    Background& background_;
    const WallClock& clock_;
    Hooks hooks_;
    SyncState state_;
    std::vector<CatProfile> dogs_;
    std::map<std::string, nlohmann::json> remoteState_;
    std::optional<std::string> lastError_;
    bool syncing_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace px
