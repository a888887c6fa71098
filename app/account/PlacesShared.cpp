// The program's one presence side, put together from the account, the settings and the desktop.
#include "app/account/Account.h"
#include "app/account/Places.h"
#include "app/account/PresenceSource.h"
#include "app/core/AppParts.h"
#include "app/core/AppSettings.h"
#include "app/core/DogStore.h"
#include "app/core/EventLog.h"
#include "app/core/Services.h"
#include "app/items/FeedingController.h"
#include "app/roster/CatManager.h"
#include "kit/core/Clock.h"
#include "kit/core/Environment.h"
#include "kit/core/WorkerPool.h"
#include "kit/presence/PlacesAPI.h"
#include "platform/Defaults.h"
#include "platform/Session.h"

namespace px {

namespace {

// Handed out by reference so that shared() can fill in the pointer, while exists() and the views
// can look at it without building anything. It stays null until shared() has run to its end.
Places*& instance() {
    static Places* places = nullptr;
    return places;
}

// Looks up instance() on every call instead of keeping a reference, so it can be handed out before
// the presence side exists. Until then there is no status, nobody is leaving, and wentOut() is
// dropped rather than kept for later.
class HouseholdView final : public Whereabouts {
  public:
    std::optional<PlacesStatus> status() const override {
        return instance() ? instance()->status() : std::nullopt;
    }
    std::set<std::string> leaving() const override {
        return instance() ? instance()->leaving() : std::set<std::string>{};
    }
    void wentOut(const std::string& petId) override {
        if (instance())
            instance()->wentOut(petId);
    }
};

// The settings' presence sections over this program's presence side.
class SettingsView final : public PresenceSource {
  public:
    // Keeps a plain reference, so a view may only be made once the Places object exists;
    // forSettings() checks that first.
    explicit SettingsView(Places& places) : places_(places) {}
    std::vector<PlaceRow> overview() const override {
        std::vector<PlaceRow> rows;
        // PlaceRow is filled by position, so this list must follow the order of its fields. here,
        // coming and leaving are all bool: two of them swapped would still compile and show the
        // wrong state.
        for (const auto& r : places_.overview())
            rows.push_back({r.id, r.name, r.dog, r.here, r.text, r.coming, r.leaving});
        return rows;
    }
    bool canCall(const std::string& id) const override { return places_.canCall(id); }
    void call(const std::string& id) override { places_.call(id); }
    bool canSendAway(const std::string& id) const override { return places_.model().canSendAway(id); }
    void sendAway(const std::string& id) override { places_.model().sendAway(id); }
    bool offline() const override { return places_.model().offline(); }
    std::optional<std::string> notice() const override { return places_.model().notice(); }
    std::vector<PetDevice> devices() const override {
        // The status is empty while nothing is known, which the settings see as an empty device
        // list.
        const auto& status = places_.model().status();
        return status ? status->devices : std::vector<PetDevice>{};
    }
    void refresh() override { places_.model().refresh(); }
    std::string petNames(const PetDevice& device) const override { return places_.petNames(device); }
    std::string deviceName() const override { return places_.deviceName(); }
    std::string systemName() const override { return Places::systemName(Places::hostName()); }
    void rename(const std::string& name, std::function<void()> done) override {
        places_.rename(name, std::move(done));
    }
    Signal<>& changed() override { return places_.changed; }

  private:
    Places& places_;
};

} // namespace

// Never builds the presence side: the caller gets null until shared() has run. The static view is
// made on the first call that passes the check, so its reference binds to the finished object.
PresenceSource* Places::forSettings() {
    if (!exists())
        return nullptr;
    static SettingsView view(shared());
    return &view;
}

// One slot for the whole process, empty until somebody assigns a callback; refreshViews tests it
// before each call.
std::function<void()>& Places::panelRefresh() {
    static std::function<void()> refresh;
    return refresh;
}

Whereabouts& Places::forHousehold() {
    static HouseholdView view;
    return view;
}

bool Places::exists() {
    return instance() != nullptr;
}

// The first call builds everything, later calls return the same object. The pointer is set only
// near the end, so nothing called during the build may come back here: it would still find null
// and start a second build.
Places& Places::shared() {
    if (instance())
        return *instance();
    auto& s = services();
    // Static because the clock is used long after this call has returned, by the lambda below and
    // through the parts. The cast gives both branches of the choice the same type.
    static SystemWallClock systemWall;
    const WallClock& wall = s.wallClock ? *s.wallClock : static_cast<const WallClock&>(systemWall);
    auto& account = Account::shared();
    Defaults* defaults = s.defaults;
    const std::string systemName = Places::systemName(Places::hostName());
    auto stored = defaults->string(deviceNameKey);
    // A stored name wins over the computer's own; the own name still goes into the parts
    // separately.
    const std::string mac = stored ? *stored : systemName;

    // A null result means no demo is wanted, and the real service over the account's client takes
    // its place.
    std::shared_ptr<PlacesService> service = DemoPlaces::fromEnvironment(
        programEnvironment(), AppSettings::shared()->cats, mac, [&wall] { return wall.now(); });
    if (service)
        EventLog::note("home: demo presence service");
    else
        service = std::make_shared<PlacesAPI>(account.client(), true);

    // Static, so that the nobodyThere lambda can use it without a capture after this function has
    // returned.
    static Idle idle(s.session, programEnvironment().isSet("PX_TEST_IDLE"));
    AccountSession::Storage storage{[defaults](const std::string& key) { return defaults->value(key); },
                                    [defaults](const std::string& key, std::optional<nlohmann::json> value) {
                                        // A call without a value deletes the key instead of
                                        // storing an empty entry.
                                        if (value)
                                            defaults->set(key, std::move(*value));
                                        else
                                            defaults->remove(key);
                                    }};
    Parts parts{account.session(),    service, storage,   *defaults, *s.mainQueue,
                WorkerPool::shared(), wall,    systemName};
    // Without overlays the three hooks below stay unset, so the presence side gets no way to move
    // pets or end a feeding.
    const bool desktop = s.overlays != nullptr;
    if (desktop) {
        parts.setHere = [](const std::optional<Ids>& ids, bool animated) {
            CatManager::shared().setHere(ids, animated);
            CatManager::shared().updateAway(animated);
        };
        parts.onDesktop = [](const std::string& id) {
            // A pet that is in the list but outside does not count as being on the desktop.
            for (Cat* c : CatManager::shared().pets())
                if (c->profile.id == id && !c->isOutside)
                    return true;
            return false;
        };
        parts.nobodyStays = [] {
            auto& feeding = FeedingController::shared();
            feeding.end();
            // stopLaser may be unset, so it is tested before the call.
            if (feeding.stopLaser)
                feeding.stopLaser();
        };
    }
    parts.note = [](std::string_view line) { EventLog::note(line); };
    parts.refreshViews = [] {
        RunningApp::refreshStatusIconIfRunning();
        if (auto& refresh = panelRefresh())
            refresh();
    };
    // The bool from pull() is dropped: done runs the same way whatever the result was.
    parts.pull = [](Done done) { Account::shared().sync().pull([done](bool) { done(); }); };
    parts.sync = [](Done done) { Account::shared().sync().sync(done); };
    parts.syncSoon = [] { Account::shared().sync().syncSoon(); };
    // Cats and dogs are fetched anew at each call, so later changes are seen without rebuilding
    // the parts.
    parts.cats = [] { return AppSettings::shared()->cats; };
    parts.dogs = [] { return DogStore::shared().dogs(); };
    parts.isDog = [](const std::string& id) { return DogStore::shared().isDog(id); };
    parts.nobodyThere = [] { return idle.nobodyThere(); };
    parts.setClientDeviceName = [](const std::string& name) {
        Account::shared().client().setDeviceName(name);
    };
    instance() = new Places(std::move(parts)); // lives as long as the process

    // Asleep nothing polls; awake it polls again at once.
    if (s.session) {
        // Connected only after instance() is set, because the handler uses the pointer without a
        // check. Static keeps the connection object beyond this call; session events other than
        // these two are ignored.
        static Connection sleepWake = s.session->events().connect([](SessionEvent e) {
            if (e == SessionEvent::sleeping)
                instance()->model().setActive(false);
            else if (e == SessionEvent::woke)
                instance()->model().setActive(true);
        });
    }
    return *instance();
}

} // namespace px
