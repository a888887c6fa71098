#pragma once
#include "kit/api/AccountSession.h"
#include "kit/core/MainQueue.h"
#include "kit/core/Signal.h"
#include "kit/core/TimeZone.h"
#include "kit/presence/PlacesService.h"
#include "kit/presence/PlacesStatus.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace px {

class Background;

// The presence controller: the last known places of the signed-in account, kept fresh by polling
// while the app is active, every request to the service strictly one after the other (each answer
// adopted before the next request leaves), a copy in the user defaults, and hooks that tell the
// owner when the pets on this device change. Also the per-pet rules, actions and texts.
//
// Main thread only. Every request belongs to the sign-in it was asked under: a request still in
// line at a sign-out (or an account switch) is never sent with the next token, and a late answer
// from before it is never adopted.
class PetPlaces {
  public:
    using Done = std::function<void()>;
    using Ids = std::set<std::string>;

    PetPlaces(AccountSession& session, std::shared_ptr<PlacesService> service,
              AccountSession::Storage storage, std::string key, MainQueue& queue, Background& background,
              double poll);
    ~PetPlaces();
    PetPlaces(const PetPlaces&) = delete;
    PetPlaces& operator=(const PetPlaces&) = delete;

    // ---- observable state; `changed` follows every change of these four
    const std::optional<PlacesStatus>& status() const { return status_; }
    bool offline() const { return offline_; }
    const Ids& busy() const { return busy_; }
    const std::optional<std::string>& notice() const { return notice_; }
    Signal<> changed;

    // ---- hooks set by the owner
    // Asked once per status request: true tells the service that nobody is at this device.
    std::function<bool()> idle;
    // The pets that stay on this device and whether to animate; (none, false) when forgotten.
    std::function<void(const std::optional<Ids>&, bool animated)> onChange;
    // Awaited before an answer that brings pets here is adopted, and before departures are reported.
    std::function<void(Done)> beforeArrival;
    std::function<void(Done)> beforeLeft;
    std::function<void(const std::string&, Done)> beforeGassi;
    // The dogs back from a walk.
    std::function<void(const Ids&)> onWalkReturn;

    // ---- the machinery
    // True starts (or restarts) polling with a refresh at once; false stops it.
    void setActive(bool active);
    bool active() const { return active_; }
    bool polling() const { return loopTimer_.has_value() || loopRunning_; }
    // One status request, then the departures still to report.
    void refresh(Done done = {});
    // Forgets everything and refreshes; polling comes back with the sign-in when the app is active.
    void signedIn(bool welcome);
    void signedOut();
    // Pets that went out through the cat flap.
    void left(const Ids& ids, Done done = {});

    std::optional<Ids> here() const;
    std::optional<Ids> staying() const;
    Ids leaving() const;
    const std::vector<PlacedPet>& pets() const;
    // Every pet counts as here while nothing is known; with a status an unlisted pet is outside.
    PetPlace place(const std::string& id) const;
    bool holds(const std::string& id) const { return place(id).isHere(); }
    const PetDevice* device(const std::string& id) const;
    const std::shared_ptr<PlacesService>& service() const { return service_; }

    // ---- rules
    bool isLeaving(const std::string& id) const;
    bool isCalled(const std::string& id) const;
    bool isFollowing(const std::string& id) const;
    bool isOnWalk(const std::string& id) const;
    bool canCall(const std::string& id) const;
    bool canSendAway(const std::string& id) const;
    bool canGassi(const std::string& id) const;

    // ---- actions (each does nothing when its rule refuses)
    void call(const std::string& id, Done done = {});
    void sendAway(const std::string& id, Done done = {});
    void gassi(const std::string& id, Done done = {});
    // Renames this device; `done` learns whether the service now shows the new name.
    void renameDevice(const std::string& name, std::function<void(bool)> done = {});
    // Calls every pet that is not here, as an arrival.
    void welcome(Done done = {});

    // ---- texts
    std::string text(const std::string& id) const;
    std::optional<std::string> leavingText(const std::string& id) const;
    std::optional<std::string> walkReturnText(const std::string& id, const TimeZone& zone) const;
    std::optional<std::string> comingText(const std::string& id, const std::string& name) const;
    std::optional<std::string> followText(const std::string& id, const std::string& name) const;

  private:
    using Request = std::function<APIResult<PlacesStatus>(PlacesService&)>;
    struct Entry {
        std::uint64_t epoch;
        Request request;
        Done notFound;
        Done done;
    };
    void ask(Request request, Done notFound, Done done);
    void pump();
    void finish(Entry entry);
    void take(PlacesStatus next, std::uint64_t epoch, Done done);
    void report(const Ids& ids, Done done);
    void forget();
    void announce(const std::string& id);
    void setNotice(std::string text);
    void startLoop();
    void loopTick(std::uint64_t generation);
    std::string deviceName(const std::string& id) const;
    const PlacedPet* pet(const std::string& id) const;

    AccountSession& session_;
    std::shared_ptr<PlacesService> service_;
    AccountSession::Storage storage_;
    std::string key_;
    MainQueue& queue_;
    Background& background_;
    double poll_;

    std::optional<PlacesStatus> status_;
    bool offline_ = false;
    Ids busy_;
    std::optional<std::string> notice_;

    bool active_ = false;
    bool loopRunning_ = false; // a loop refresh is under way
    std::uint64_t loopGeneration_ = 0;
    std::optional<TimerId> loopTimer_;
    std::deque<Entry> line_;
    bool sending_ = false;
    Ids gone_, reporting_, sent_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace px
