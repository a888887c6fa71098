#pragma once
#include "app/world/Whereabouts.h"
#include "kit/api/AccountSession.h"
#include "kit/core/Signal.h"
#include "kit/model/CatProfile.h"
#include "kit/presence/PetPlaces.h"
#include "kit/presence/PlacesService.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace px {

// The presence text only the desktop needs.
namespace PlacesMacText {
// "Nelo kommt gleich"; "Nelo und Trixa kommen gleich".
std::string comingSoon(const std::vector<std::string>& names);
} // namespace PlacesMacText

class Background;
class Defaults;
class Environment;
class MainQueue;
class PresenceSource;
class Session;
class WallClock;

// Whether anybody is at this computer: nobody while the screen is locked, after more than five
// minutes without input, and always when "PX_TEST_IDLE" is set.
class Idle {
  public:
    static constexpr double idleAfter = 300;

    // `session` may be null (no display): then only the switch decides.
    Idle(Session* session, bool forced);
    bool nobodyThere() const;

  private:
    Session* session_;
    bool forced_;
    bool locked_ = false;
    Connection events_;
};

// A presence service in memory, for screenshots, demos and tests without a server: three
// invented devices, the first cat here, the second on a phone, the rest outside; calls arrive six
// seconds later, send-aways are at once, and with the script the first two cats move by
// themselves. It never touches the network and does not report departures.
class DemoPlaces final : public PlacesService {
  public:
    static constexpr const char* variable = "PX_TEST_PLACES";
    static constexpr double callDelay = 6;

    // Seconds on the wall clock.
    using Now = std::function<double()>;

    // The demo when "PX_TEST_PLACES" is set: the enabled cats' ids, the script when its value is
    // exactly "auto", and `mac` as this computer's name.
    static std::shared_ptr<DemoPlaces> fromEnvironment(const Environment& environment,
                                                       const std::vector<CatProfile>& cats,
                                                       const std::string& mac, Now now);

    DemoPlaces(std::vector<std::string> pets, bool autoPlay, const std::string& mac, Now now);

    APIResult<PlacesStatus> status() override;
    APIResult<PlacesStatus> call(const std::string& id) override;
    APIResult<PlacesStatus> sendAway(const std::string& id) override;
    APIResult<PlacesStatus> setDeviceName(const std::string& name) override;
    APIResult<PlacesStatus> left(const std::vector<std::string>&) override { return status(); }
    APIResult<PlacesStatus> stopReporting() override { return status(); }

  private:
    struct Due {
        double at;
        std::string pet;
        PetPlace place;
    };
    // Applies the moves whose time has come; the caller holds the lock.
    PlacesStatus settle();

    Now now_;
    std::mutex mutex_;
    PlacesStatus current_;
    std::vector<Due> due_;
};

// The desktop's side of presence: owns the one presence controller of the program, turns every
// change of the pets on this computer into arrivals and departures through the cat flap, reports
// the pets that went out, refreshes the icon and the open panel, asks for a profile sync when the
// account's pets changed, welcomes the pets after onboarding, renames this computer and tells the
// service at quit that departures are no longer reported. Also the rows, summary and call actions
// that the panel and the settings show. Main thread only.
class Places final : public Whereabouts {
  public:
    using Ids = std::set<std::string>;
    using Done = std::function<void()>;

    static constexpr const char* cacheKey = "Purrmanorix.places.v1";
    static constexpr const char* deviceNameKey = "Purrmanorix.deviceName";
    static constexpr double pollInterval = 5;
    static constexpr double welcomeWindow = 120;
    static constexpr double quitFallback = 1.5;
    static constexpr std::size_t nameLimit = 60;

    struct Parts {
        AccountSession& session;
        std::shared_ptr<PlacesService> service;
        AccountSession::Storage storage;
        Defaults& defaults;
        MainQueue& queue;
        Background& background;
        const WallClock& clock;
        std::string systemName; // this computer's own name ("Linux" when it has none)
        double poll = pollInterval;

        // ---- the desktop
        // The roster lets these pets in (absent: all of them) and sends the others out.
        std::function<void(const std::optional<Ids>&, bool animated)> setHere = {};
        // The roster has this pet on the desktop (not outside).
        std::function<bool(const std::string&)> onDesktop = {};
        // No pet stays: the treat capture ends and the laser stops.
        std::function<void()> nobodyStays = {};
        std::function<void(std::string_view)> note = {};
        // The status icon and the open panel show the new state.
        std::function<void()> refreshViews = {};
        // The profile sync: pull before pets arrive, push before departures are reported, and a run
        // soon when the account's pets differ from this computer's.
        std::function<void(Done)> pull = {};
        std::function<void(Done)> sync = {};
        std::function<void()> syncSoon = {};
        // This computer's profiles: the settings' cats and the dog store's dogs (hidden ones
        // disabled), and whether an id is one of the account's dogs.
        std::function<std::vector<CatProfile>()> cats = {};
        std::function<std::vector<CatProfile>()> dogs = {};
        std::function<bool(const std::string&)> isDog = {};
        // Whether nobody is at this computer (asked before each poll).
        std::function<bool()> nobodyThere = {};
        // The REST client names this computer with it.
        std::function<void(const std::string&)> setClientDeviceName = {};
    };

    // One pet as the panel and the settings show it.
    struct Row {
        std::string id;
        std::string name;
        bool dog = false;
        bool here = false;
        std::string text;
        bool coming = false;
        bool leaving = false;
        bool operator==(const Row&) const = default;
    };

    explicit Places(Parts parts);
    ~Places() override;
    Places(const Places&) = delete;
    Places& operator=(const Places&) = delete;

    // The program's presence side, made from the account and the platform on first use (once the
    // stored sign-in is known, so that the last places come back from the cache).
    static Places& shared();
    static bool exists();
    // The open status panel follows every change; set by the panel's side of the program.
    static std::function<void()>& panelRefresh();
    // What the desktop's household reads: this program's presence once it exists, and every pet
    // at home here before.
    static Whereabouts& forHousehold();
    // What the settings' presence sections read and do; none before presence exists.
    static PresenceSource* forSettings();
    // This computer's name: the host name trimmed and cut to 60 characters, "Linux" when empty.
    // The account names the device by it too.
    static constexpr const char* systemNameFallback = "Linux";
    static std::string systemName(const std::string& host);
    // The computer's host name; empty when the system does not tell.
    static std::string hostName();

    // Wires the controller to the desktop and starts polling. Once.
    void start();

    PetPlaces& model() { return *model_; }
    const PetPlaces& model() const { return *model_; }
    const std::string& deviceName() const { return deviceName_; }
    // Views rebuild after this.
    Signal<> changed;

    // ---- the household's view (Whereabouts)
    std::optional<PlacesStatus> status() const override { return model_->status(); }
    std::set<std::string> leaving() const override { return model_->leaving(); }
    // A pet went out through the flap: reported when the status lists it as leaving.
    void wentOut(const std::string& petId) override;

    // ---- the welcome after onboarding
    // Opens the welcome window (now + 120 s) and tries it at once.
    void openWelcome();
    void greetIfWaiting();
    const std::optional<double>& welcomeUntil() const { return welcomeUntil_; }

    // Renames this computer (trimmed, 60 characters; empty: its own name).
    void rename(const std::string& text, Done done = {});
    // At quit: tells the service that this computer stops reporting departures. True when `reply`
    // runs later (once, at the latest after 1.5 s); false when there was nothing to tell.
    bool quitting(std::function<void()> reply);

    // ---- the overview
    std::vector<Row> overview() const;
    std::string summary() const;
    bool someoneComing() const;
    bool canCallAny() const;
    bool canCall(const std::string& id) const;
    bool isComing(const std::string& id) const;
    void call(const std::string& id, Done done = {});
    void callAll(Done done = {});
    std::string petNames(const PetDevice& device) const;
    const Ids& hurrying() const { return hurrying_; }

  private:
    void moved(const std::optional<Ids>& ids, bool animated);
    void refreshViews();
    void arrive(std::vector<std::string> ids, Done done);
    void note(const std::string& line) const;
    void callEach(std::shared_ptr<std::deque<std::string>> ids, Done done);
    void callFrom(std::shared_ptr<std::vector<Row>> rows, std::size_t i, Done done);

    Parts parts_;
    std::unique_ptr<PetPlaces> model_;
    std::string deviceName_;
    Connection modelChanged_;
    Ids known_;
    Ids hurrying_;
    std::optional<double> welcomeUntil_;
    bool started_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace px
