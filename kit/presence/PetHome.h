#pragma once
#include "kit/api/AccountSession.h"
#include "kit/core/MainQueue.h"
#include "kit/core/Signal.h"
#include "kit/presence/HomeStatus.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace px {

class Background;
class WallClock;

// The intervals of the single-home model, in seconds.
struct PetHomeTiming {
    double poll = 5;     // between two status rounds
    double sync = 60;    // least time between two profile syncs of the loop
    double debounce = 2; // from a local change to its profile sync
};

// Presence for a household whose pets are always together: the whole household lives on one
// device at a time, and this model follows it leaving this device, being away and coming back.
// Main thread only; requests run on the background, one at a time, and every answer is tied to
// the sign-in it was asked under.
class PetHome {
  public:
    struct Phase {
        enum class Kind { leaving, away, local, here, arriving };
        Kind kind = Kind::local;
        HomePlace place; // for leaving and away

        static Phase leaving(HomePlace p) { return {Kind::leaving, std::move(p)}; }
        static Phase away(HomePlace p) { return {Kind::away, std::move(p)}; }
        static Phase local() { return {Kind::local, {}}; }
        static Phase here() { return {Kind::here, {}}; }
        static Phase arriving() { return {Kind::arriving, {}}; }
        bool hasPlace() const { return kind == Kind::leaving || kind == Kind::away; }
        bool operator==(const Phase& o) const { return kind == o.kind && (!hasPlace() || place == o.place); }
    };

    using Timing = PetHomeTiming;

    // The record kept across a relaunch.
    struct Stored {
        std::optional<HomePlace> away;
        std::optional<int> held;
        nlohmann::json toJson() const;
        // Unreadable data counts as no record.
        static std::optional<Stored> load(const std::optional<nlohmann::json>& j);
    };

    // The profile sync as this model uses it.
    struct Sync {
        std::function<void(std::function<void()> done)> sync;
        std::function<void(std::function<void(bool ok)> done)> pull;
        // Receives the question whether this device holds the pets (asked by the sync).
        std::function<void(std::function<bool()>)> setHoldsPets;
    };

    // `service` may be null: the web service's home requests over the session's client are used.
    PetHome(AccountSession& session, std::shared_ptr<HomeService> service, Sync sync,
            AccountSession::Storage storage, std::string key, MainQueue& queue, Background& background,
            const WallClock& clock, Timing timing = {});
    ~PetHome();
    PetHome(const PetHome&) = delete;
    PetHome& operator=(const PetHome&) = delete;

    void signedIn();
    void signedOut();
    void setActive(bool active);
    // A local change of the pets' profiles: a profile sync a moment later.
    void changed();
    // One queued round; `full` runs a profile sync first.
    void refresh(bool full, std::function<void()> done = {});
    void callHere();
    void deviceRenamed();
    // The owner has played the arrival or departure.
    void arrived();
    void left();

    std::function<void()> onArrive;
    std::function<void(const HomePlace&)> onLeave;

    const Phase& phase() const { return phase_; }
    bool offline() const { return offline_; }
    bool calling() const { return calling_; }
    bool moved() const { return moved_; }
    const std::optional<HomeStatus>& status() const { return status_; }
    bool trusted() const { return trusted_; }
    std::optional<int> heldVersion() const { return heldVersion_; }

    bool sendsState() const;
    bool showsPets() const { return phase_.kind != Phase::Kind::away; }
    std::optional<HomePlace> place() const;
    std::optional<std::string> hint() const;
    bool canCall() const { return phase_.kind == Phase::Kind::away && !offline_ && !calling_; }
    std::string callTitle() const { return offline_ ? HomeText::offline : HomeText::call; }

    // After every change of what the model shows.
    Signal<> changedSignal;

  private:
    using Done = std::function<void()>;
    using Fallible = std::function<void(std::optional<APIError>)>;
    void serial(std::function<void(Done)> work);
    void next();
    void ask(bool full, Done done);
    void askName(Done done);
    void askStatus(Done done);
    void take(const HomeStatus& answer, bool called, Fallible done);
    void settle(const HomeStatus& answer, Done done);
    void fail(const APIError& e);
    void store();
    void setPhase(Phase p);
    std::optional<std::string> deviceName() const;
    // Runs a blocking request on the background; `then` gets its result on the main thread,
    // unless the model is gone or the sign-in it was asked under has ended (then `dropped`).
    void request(std::function<APIResult<HomeStatus>(HomeService&)> call,
                 std::function<void(APIResult<HomeStatus>)> then, Done dropped);
    void loopRound(std::uint64_t generation);

    AccountSession& session_;
    std::shared_ptr<HomeService> service_;
    Sync sync_;
    AccountSession::Storage storage_;
    std::string key_;
    MainQueue& queue_;
    Background& background_;
    const WallClock& clock_;
    Timing timing_;

    Phase phase_;
    bool offline_ = false;
    bool calling_ = false;
    bool moved_ = false;
    std::optional<HomeStatus> status_;
    std::optional<int> heldVersion_;
    bool trusted_ = false;
    bool nameSent_ = false;

    std::uint64_t loopGeneration_ = 0;
    std::optional<TimerId> loopTimer_;
    double lastSync_ = 0;
    std::optional<TimerId> pending_;
    std::deque<std::function<void(Done)>> line_;
    bool busy_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace px
