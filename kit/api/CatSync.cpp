#include "kit/api/CatSync.h"

#include "kit/api/AccountSession.h"
#include "kit/api/PetMerge.h"
#include "kit/api/PetSyncAnswer.h"
#include "kit/api/PetSyncPush.h"
#include "kit/core/Clock.h"
#include "kit/core/MainQueue.h"

#include <cmath>

namespace px {

CatSync::CatSync(AccountSession& session, SyncStateStore store, MainQueue& queue, Background& background,
                 const WallClock& clock, Hooks hooks)
    : session_(session), store_(std::move(store)), queue_(queue), background_(background), clock_(clock),
      hooks_(std::move(hooks)), state_(store_.load()) {
    if (state_.dogs)
        dogs_ = *state_.dogs;
}

CatSync::~CatSync() {
    *alive_ = false;
}

std::int64_t CatSync::nowMs() const {
    return std::int64_t(std::llround(clock_.now() * 1000));
}

void CatSync::signedIn() {
    state_ = SyncState::signedIn();
    store_.save(state_);
    lastError_.reset();
}

void CatSync::signedOut() {
    state_ = SyncState{};
    store_.save(state_);
    remoteState_.clear();
    if (!dogs_.empty()) {
        dogs_.clear();
        if (hooks_.dogsChanged)
            hooks_.dogsChanged();
    }
}

void CatSync::sync(std::function<void()> done) {
    if (!session_.isSignedIn() || syncing_) {
        if (done)
            queue_.post(std::move(done));
        return;
    }
    syncing_ = true;
    auto local = hooks_.read ? hooks_.read() : std::vector<CatProfile>{};
    if (PetMerge::scan(local, state_, nowMs()))
        store_.save(state_);
    push(0, session_.epoch(), std::move(done));
}

void CatSync::push(int round, std::uint64_t epoch, std::function<void()> done) {
    auto live = hooks_.catState ? hooks_.catState() : PetState::Map{};
    PetSyncPush body{hooks_.read ? hooks_.read() : std::vector<CatProfile>{}, dogs_, &state_,
                     [&](const std::string& id) -> std::optional<nlohmann::json> {
                         if (hooks_.holds && !hooks_.holds(id))
                             return std::nullopt;
                         auto remote = remoteState_.find(id);
                         auto values = live.find(id);
                         return PetSyncPush::stateObject(
                             remote == remoteState_.end() ? std::nullopt : std::optional(remote->second),
                             values == live.end() ? std::map<std::string, double>{} : values->second,
                             std::nullopt);
                     }};
    auto request = session_.client().prepare("PUT", "sync/pets", {}, body.body());
    APIClient::start(
        std::move(request), background_, queue_,
        [this, alive = alive_, round, epoch, done = std::move(done)](APIResult<std::string> r) mutable {
            if (!*alive)
                return;
            // Signed out (and maybe in again) while the request was under way.
            if (epoch != session_.epoch() || !session_.isSignedIn()) {
                syncing_ = false;
                if (done)
                    done();
                return;
            }
            if (!r) {
                lastError_ = session_.handle(r.error());
                syncing_ = false;
                if (done)
                    done();
                return;
            }
            answered(*r, round, epoch, std::move(done));
        });
}

void CatSync::answered(const std::string& body, int round, std::uint64_t epoch, std::function<void()> done) {
    auto finish = [&] {
        syncing_ = false;
        if (done)
            done();
    };
    auto answer = PetSyncAnswer::read(body);
    if (!answer) {
        lastError_ = session_.handle(answer.error());
        return finish();
    }
    lastError_.reset();
    remoteState_ = answer->states;
    if (answer->dogs != dogs_) {
        dogs_ = answer->dogs;
        if (hooks_.dogsChanged)
            hooks_.dogsChanged();
    }
    std::optional<std::vector<CatProfile>> stored;
    if (!dogs_.empty())
        stored = dogs_;
    if (stored != state_.dogs)
        state_.dogs = stored;

    auto local = hooks_.read ? hooks_.read() : std::vector<CatProfile>{};
    auto merged = PetMerge::apply(local, answer->cats, state_, nowMs());
    store_.save(state_);
    if (merged.changed && hooks_.write)
        hooks_.write(merged.list);
    if (hooks_.adoptState) {
        auto numbers = PetState::numbers(remoteState_);
        std::erase_if(numbers, [](const auto& e) { return e.second.empty(); });
        if (!numbers.empty())
            hooks_.adoptState(numbers);
    }
    if (merged.pushAgain && round == 0)
        return push(1, epoch, std::move(done));
    finish();
}

} // namespace px
