/*
 * Keeps the local cats, the account's dogs and the pets' state values in step with the service. A
 * run notes local edits with catsChanged, sends everything with push, merges the answer with take
 * and hands the received numbers on with adopt; pull takes the same steps around a GET. syncing_
 * allows one run at a time, and callers of sync that arrive meanwhile wait in waiting_ until
 * finishRun. state_ is what is remembered between app runs, so changes to it are followed by save.
 * Answers for an earlier session epoch are not merged.
 */
#include "kit/api/CatSync.h"

#include "kit/api/AccountSession.h"
#include "kit/api/PetMerge.h"
#include "kit/api/PetSyncAnswer.h"
#include "kit/api/PetSyncPush.h"
#include "kit/core/Clock.h"

#include <set>

namespace px {

namespace {

std::expected<PetSyncAnswer, APIError> readAnswer(const APIResult<std::string>& r) {
    if (!r)
        return std::unexpected(r.error());
    return PetSyncAnswer::read(*r);
}

} // namespace

CatSync::CatSync(AccountSession& session, SyncStateStore store, MainQueue& queue, Background& background,
                 const WallClock& clock, Hooks hooks)
    : session_(session), store_(std::move(store)), queue_(queue), background_(background), clock_(clock),
      hooks_(std::move(hooks)), state_(store_.load()) {
    // The stored dogs show only while signed in; restored makes the same choice again later.
    if (state_.dogs && session_.isSignedIn())
        dogs_ = *state_.dogs;
}

CatSync::~CatSync() {
    *alive_ = false;
    // Both timers capture this without looking at alive_, so they have to be cancelled before the
    // object goes.
    if (loop_)
        queue_.cancel(*loop_);
    if (debounce_)
        queue_.cancel(*debounce_);
}

std::int64_t CatSync::nowMs() const {
    return std::int64_t(clock_.now() * 1000.0);
}

std::vector<CatProfile> CatSync::local() const {
    return hooks_.read ? hooks_.read() : std::vector<CatProfile>{};
}

void CatSync::save() {
    store_.save(state_);
}

void CatSync::setLastError(std::optional<std::string> error) {
    if (error == lastError_)
        return;
    lastError_ = std::move(error);
    changedSignal.emit();
}

// The shown list and the stored one are compared separately, because they can differ: while signed
// out, dogs_ may be empty although state_ still holds dogs.
void CatSync::setDogs(std::vector<CatProfile> dogs) {
    if (dogs != dogs_) {
        dogs_ = std::move(dogs);
        dogsChanged.emit();
        changedSignal.emit();
    }
    // An empty list is stored as absent, so that both forms of "no dogs" compare equal below.
    std::optional<std::vector<CatProfile>> stored;
    if (!dogs_.empty())
        stored = dogs_;
    if (stored != state_.dogs) {
        state_.dogs = std::move(stored);
        save();
    }
}

void CatSync::setActive(bool active, double every) {
    // Cancelling first means repeated calls leave one timer, running at the latest interval.
    if (loop_) {
        queue_.cancel(*loop_);
        loop_.reset();
    }
    // Becoming inactive stops the timer but still sends out one last run.
    if (!active) {
        if (session_.isSignedIn())
            sync();
        return;
    }
    // The first run goes out at once, the next ones every `every` seconds; a tick that finds a run
    // under way joins it instead of starting another.
    sync();
    loop_ = queue_.every(every, [this] { sync(); });
}

void CatSync::changed(double after) {
    if (!session_.isSignedIn())
        return;
    // Each call restarts the wait: with after = 2, edits at 0 s and 1 s lead to one run at 3 s.
    if (debounce_)
        queue_.cancel(*debounce_);
    debounce_ = queue_.after(after, [this] {
        // The timer has fired, so its handle is dropped before anything can try to cancel it.
        debounce_.reset();
        sync();
    });
}

void CatSync::syncSoon() {
    if (!session_.isSignedIn() || pending_)
        return;
    // Stays set until the sync has finished, not just until it starts, so further calls in that
    // time add nothing. sync calls its callback on the signed-out path too, which clears the flag
    // there as well.
    pending_ = true;
    std::weak_ptr<bool> alive = alive_;
    queue_.post([this, alive] {
        if (alive.expired())
            return;
        sync([this, alive] {
            if (!alive.expired())
                pending_ = false;
        });
    });
}

// done means that the run is over, not that it succeeded; when signed out it is called at once.
void CatSync::sync(std::function<void()> done) {
    if (syncing_) {
        if (done)
            waiting_.push_back(std::move(done));
        return;
    }
    if (!session_.isSignedIn()) {
        if (done)
            done();
        return;
    }
    // Has to be queued before run, because finishRun calls only what is in waiting_.
    if (done)
        waiting_.push_back(std::move(done));
    run();
}

void CatSync::run() {
    // Set before the signal, so that a listener calling sync joins this run instead of starting a
    // second one.
    syncing_ = true;
    changedSignal.emit();
    catsChanged();
    push(0, session_.epoch());
}

void CatSync::finishRun(bool ok) {
    // A failed run keeps the time of the last good one, and the error its caller has set.
    if (ok) {
        lastSync_ = clock_.now();
        lastError_.reset();
    }
    // Cleared before the signal and the callbacks; otherwise a sync asked for by one of them would
    // queue for a run that has already ended.
    syncing_ = false;
    changedSignal.emit();
    // Everyone who asked while the run was under way resumes now; a request made by one of them
    // starts a new run.
    auto waiting = std::move(waiting_);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly.
    waiting_.clear();
    for (auto& done : waiting)
        done();
}

void CatSync::catsChanged() {
    // applying_ is set while take writes the merged list; without this check that write could be
    // noted as an edit by the user.
    if (applying_ || !session_.isSignedIn())
        return;
    if (PetMerge::scan(local(), state_, nowMs()))
        save();
}

// round is 0 for the first request of a run and 1 for the repeat, so a run sends at most two.
void CatSync::push(int round, std::uint64_t epoch) {
    auto live = hooks_.catState ? hooks_.catState() : PetState::Map{};
    auto affection = hooks_.affection ? hooks_.affection() : std::map<std::string, double>{};
    std::set<std::string> dogIds;
    for (const auto& d : dogs_)
        dogIds.insert(d.id);
    auto holds = [&](const std::string& id) {
        // The question for the single pet takes precedence over the one for all pets; with neither
        // hook every pet counts as held.
        if (hooks_.holds)
            return hooks_.holds(id);
        return hooks_.holdsPets ? hooks_.holdsPets() : true;
    };
    PetSyncPush body{local(), dogs_, &state_, [&](const std::string& id) -> std::optional<nlohmann::json> {
                         if (!holds(id))
                             return std::nullopt;
                         auto values = live.find(id);
                         auto loved = affection.find(id);
                         bool hasLive = values != live.end() && !values->second.empty();
                         // A dog goes out only with something this device knows of it now.
                         if (dogIds.contains(id) && !hasLive && loved == affection.end())
                             return std::nullopt;
                         // The state last received for this pet is passed along with the device's
                         // own values.
                         auto remote = remoteState_.find(id);
                         return PetSyncPush::stateObject(
                             remote == remoteState_.end() ? std::nullopt : std::optional(remote->second),
                             hasLive ? values->second : std::map<std::string, double>{},
                             loved == affection.end() ? std::nullopt : std::optional(loved->second));
                     }};
    auto sent = body.body();
    // Remembers which kept dogs this request carries. They leave restoring_ only after a readable
    // answer, so a failed request leaves them for the next push.
    std::set<std::string> carried;
    for (const auto& dog : restoring_)
        if (!dogIds.contains(dog.id)) {
            sent["pets"].push_back(PetSyncPush::keptDog(dog));
            carried.insert(dog.id);
        }
    auto request = session_.client().prepare("PUT", "sync/pets", {}, std::move(sent));
    std::weak_ptr<bool> alive = alive_;
    APIClient::start(std::move(request), background_, queue_,
                     [this, alive, round, epoch, carried = std::move(carried)](APIResult<std::string> r) {
                         if (alive.expired())
                             return;
                         // Signed out (and maybe in again) while the request was under way: the
                         // answer belongs to a session that is over.
                         if (epoch != session_.epoch() || !session_.isSignedIn())
                             return finishRun(false);
                         auto answer = readAnswer(r);
                         if (!answer) {
                             // Set directly, without setLastError, because finishRun emits the
                             // signal right after.
                             lastError_ = session_.handle(answer.error());
                             return finishRun(false);
                         }
                         // The push that carried kept dogs was taken whole: the account has them
                         // now, or keeps its own version of them.
                         std::erase_if(restoring_,
                                       [&](const CatProfile& d) { return carried.contains(d.id); });
                         // take stores the received states that adopt then reads, so the order
                         // matters.
                         bool again = take(*answer);
                         adopt();
                         // If the second answer asks for another push as well, that waits for a
                         // later run; otherwise two sides that keep disagreeing could loop here.
                         if (again && round == 0)
                             return push(1, epoch);
                         finishRun(true);
                     });
}

// Does not look at syncing_ or waiting_ and leaves lastSync_ alone, so it can overlap with a run.
// done gets false when signed out, when the session has changed or when the answer is an error.
void CatSync::pull(std::function<void(bool)> done) {
    auto finish = [done = std::move(done)](bool ok) {
        if (done)
            done(ok);
    };
    if (!session_.isSignedIn())
        return finish(false);
    catsChanged();
    auto epoch = session_.epoch();
    auto request = session_.client().prepare("GET", "sync/pets");
    std::weak_ptr<bool> alive = alive_;
    APIClient::start(std::move(request), background_, queue_,
                     [this, alive, epoch, finish = std::move(finish)](APIResult<std::string> r) {
                         if (alive.expired())
                             return;
                         if (epoch != session_.epoch() || !session_.isSignedIn())
                             return finish(false);
                         auto answer = readAnswer(r);
                         if (!answer) {
                             setLastError(session_.handle(answer.error()));
                             return finish(false);
                         }
                         bool again = take(*answer);
                         adopt();
                         setLastError(std::nullopt);
                         // The GET has sent nothing, so changes that still have to go out need a
                         // run of their own.
                         if (again)
                             syncSoon();
                         finish(true);
                     });
}

bool CatSync::take(const PetSyncAnswer& answer) {
    remoteState_ = answer.states;
    setDogs(answer.dogs);

    // An edit made while the request was under way is noted before the merge rebuilds the
    // snapshots, or it would count as already sent and never go out.
    catsChanged();
    // Reads the local list afresh, so the merge starts from the same edits that were just noted.
    auto merged = PetMerge::apply(local(), answer.cats, state_, nowMs(), allowsEmpty_);
    // Saved even when the cat list stays the same, since the merge rebuilds the snapshots in
    // state_.
    save();
    if (merged.changed && hooks_.write) {
        applying_ = true;
        hooks_.write(std::move(merged.list));
        applying_ = false;
    }
    return merged.pushAgain;
}

void CatSync::adopt() {
    if (!hooks_.adoptState)
        return;
    auto numbers = PetState::numbers(remoteState_);
    // Pets without a single number are left out, and with none remaining the hook is not called.
    std::erase_if(numbers, [](const auto& e) { return e.second.empty(); });
    if (!numbers.empty())
        hooks_.adoptState(numbers);
}

void CatSync::signedIn() {
    // Replaces the whole state, so no snapshot or pet id of an earlier sign-in carries over.
    state_ = SyncState::signedIn();
    save();
    setLastError(std::nullopt);
    syncSoon();
}

// A request under way is not cancelled: its callback finds the session over and merges nothing.
// The repeating timer may go on too, as sync returns at once while signed out.
void CatSync::signedOut() {
    if (debounce_) {
        queue_.cancel(*debounce_);
        debounce_.reset();
    }
    state_ = SyncState{};
    save();
    restoring_.clear();
    remoteState_.clear();
    lastSync_.reset();
    // Cleared directly, not through setDogs: state_ is already saved without dogs, and
    // changedSignal follows once below.
    if (!dogs_.empty()) {
        dogs_.clear();
        dogsChanged.emit();
    }
    changedSignal.emit();
}

// Chooses the shown dogs again from state_ and the present sign-in. Signed out, the shown list
// becomes empty while the stored one stays.
void CatSync::restored() {
    std::vector<CatProfile> dogs;
    if (session_.isSignedIn() && state_.dogs)
        dogs = *state_.dogs;
    if (dogs != dogs_) {
        dogs_ = std::move(dogs);
        dogsChanged.emit();
        changedSignal.emit();
    }
}

// Only replaces the list of kept dogs; they go out with the next push.
void CatSync::restoreDogs(std::vector<CatProfile> dogs) {
    restoring_ = std::move(dogs);
}

std::optional<std::string> CatSync::petId(const std::string& id) const {
    auto it = state_.petIds.find(id);
    if (it == state_.petIds.end())
        return std::nullopt;
    return it->second;
}

std::optional<std::string> CatSync::catId(const std::string& petId) const {
    // The map is keyed by the local id, so the way back from a pet id is a search through all
    // entries.
    for (const auto& [id, pid] : state_.petIds)
        if (pid == petId)
            return id;
    return std::nullopt;
}

} // namespace px
