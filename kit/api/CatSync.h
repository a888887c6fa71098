#pragma once
#include "kit/api/APIClient.h"
#include "kit/api/PetState.h"
#include "kit/api/SyncStateStore.h"
#include "kit/core/MainQueue.h"
#include "kit/core/Signal.h"
#include "kit/model/CatProfile.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace px {

class AccountSession;
class Background;
class WallClock;
struct PetMerge;
struct PetSyncAnswer;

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
        // Replaces the local list. A change hook that runs inside it and asks for a scan is
        // ignored: the merge snapshots what it writes.
        std::function<void(std::vector<CatProfile>)> write;
        // Affection per pet id, laid over the live state values.
        std::function<std::map<std::string, double>()> affection;
        // The live state values of the pets, by pet id.
        std::function<PetState::Map()> catState;
        // Whether this device holds the pets; asked only while `holds` is absent (absent: true).
        std::function<bool()> holdsPets;
        // Whether this device holds one pet.
        std::function<bool(const std::string& id)> holds;
        // The numeric state values of the last answer, when there are any.
        std::function<void(const PetState::Map&)> adoptState;
    };

    CatSync(AccountSession& session, SyncStateStore store, MainQueue& queue, Background& background,
            const WallClock& clock, Hooks hooks);
    ~CatSync();
    CatSync(const CatSync&) = delete;
    CatSync& operator=(const CatSync&) = delete;

    // Active: a run now and then every `every` seconds. Inactive: the loop stops, and one more run
    // goes out when signed in.
    void setActive(bool active, double every);
    // A run `after` seconds from now, unless another edit comes first (then from that one).
    void changed(double after);
    // A run soon, unless one was asked for already and has not ended.
    void syncSoon();
    // One run: scan, push, merge (and a second push when the answer brought new pets). A run asked
    // for while one is under way joins it. `done` runs when it ends, also when it was dropped or
    // failed or nothing ran (signed out).
    void sync(std::function<void()> done = {});
    // Reads the account's pets without pushing and merges them; `done` gets whether that worked.
    void pull(std::function<void(bool)> done = {});
    // Notes edits and deletions of the local list (ignored while the sync writes it itself).
    void catsChanged();
    void signedIn();
    void signedOut();
    // The session's signed-in state came back at start: the stored dogs count when signed in.
    void restored();
    // Dogs a sign-out kept, offered to the account with the next push of this sign-in that gets an
    // answer (an account that lacks them takes them in; one that has them keeps its own version).
    void restoreDogs(std::vector<CatProfile> dogs);

    // The service's id of a local pet, and the first local pet of a service id.
    std::optional<std::string> petId(const std::string& id) const;
    std::optional<std::string> catId(const std::string& petId) const;

    void setAllowsEmpty(bool allows) { allowsEmpty_ = allows; }
    Hooks& hooks() { return hooks_; }

    const std::vector<CatProfile>& dogs() const { return dogs_; }
    const SyncState& state() const { return state_; }
    const std::optional<std::string>& lastError() const { return lastError_; }
    void setLastError(std::optional<std::string> error);
    // End of the last successful run, seconds since 1970.
    const std::optional<double>& lastSync() const { return lastSync_; }
    bool syncing() const { return syncing_; }

    // After a change of `syncing`, `lastSync`, `lastError` or `dogs`.
    Signal<> changedSignal;
    // After a change of `dogs`.
    Signal<> dogsChanged;

  private:
    void run();
    void push(int round, std::uint64_t epoch);
    void finishRun(bool ok);
    // Takes a readable answer: states, dogs, the merge. Whether new pets must be pushed.
    bool take(const PetSyncAnswer& answer);
    void adopt();
    void setDogs(std::vector<CatProfile> dogs);
    void save();
    std::int64_t nowMs() const;
    std::vector<CatProfile> local() const;

    AccountSession& session_;
    SyncStateStore store_;
    MainQueue& queue_;
    Background& background_;
    const WallClock& clock_;
    Hooks hooks_;
    SyncState state_;
    std::vector<CatProfile> dogs_;
    std::vector<CatProfile> restoring_;
    std::map<std::string, nlohmann::json> remoteState_;
    std::optional<std::string> lastError_;
    std::optional<double> lastSync_;
    bool syncing_ = false;
    bool applying_ = false;
    bool allowsEmpty_ = false;
    bool pending_ = false;
    std::vector<std::function<void()>> waiting_;
    std::optional<TimerId> loop_;
    std::optional<TimerId> debounce_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace px
