#include "app/account/Account.h"

#include "app/account/CatStateBridge.h"
#include "app/account/KeptHousehold.h"
#include "app/account/Places.h"
#include "app/core/AppSettings.h"
#include "app/core/DogStore.h"
#include "app/core/EventLog.h"
#include "app/core/Services.h"
#include "app/roster/CatManager.h"
#include "kit/core/Background.h"
#include "kit/core/HomeFolder.h"
#include "kit/core/Log.h"
#include "kit/core/MainQueue.h"
#include "kit/core/WorkerPool.h"
#include "platform/Defaults.h"
#include "platform/Keychain.h"
#include "platform/Session.h"

namespace px {

Account::Account(Parts parts) : parts_(std::move(parts)) {
    APIClient::Config config;
    config.defaultBase = parts_.defaultBase;
    config.localSocket = parts_.localSocket;
    config.localServiceMissing = parts_.serviceMissing;
    Defaults* defaults = &parts_.defaults;
    // Asked while a request is prepared, which happens on the main thread.
    config.configuredBase = [defaults] { return defaults->string(APIClient::baseKey); };
    client_ = std::make_unique<APIClient>(std::move(config));
    client_->setClientName("mac");
    auto device = parts_.defaults.string(deviceNameKey);
    client_->setDeviceName(device ? *device : parts_.systemName);

    AccountSession::Storage storage{[defaults](const std::string& key) { return defaults->value(key); },
                                    [defaults](const std::string& key, std::optional<nlohmann::json> value) {
                                        if (value)
                                            defaults->set(key, std::move(*value));
                                        else
                                            defaults->remove(key);
                                    }};
    session_ =
        std::make_unique<AccountSession>(*client_, storage, parts_.queue, parts_.requests, parts_.clock);
    sessionChanged_ = session_->changed.connect([this] { changed.emit(); });

    CatSync::Hooks hooks;
    AppSettings* settings = parts_.settings;
    hooks.read = [settings] { return settings ? settings->values().cats : std::vector<CatProfile>{}; };
    hooks.write = [this, settings](std::vector<CatProfile> cats) {
        applied_ = cats;
        if (settings)
            settings->set(&SettingsValues::cats, std::move(cats));
    };
    hooks.catState = parts_.catState;
    hooks.adoptState = parts_.adoptState;
    // Only the state of pets on this computer travels from here.
    hooks.holds = [](const std::string& id) {
        return !Places::exists() || Places::shared().model().holds(id);
    };
    sync_ = std::make_unique<CatSync>(*session_, SyncStateStore(storage), parts_.queue, parts_.requests,
                                      parts_.clock, std::move(hooks));
    // Only explicit deletions from the service remove pets, so an emptied list is one the user
    // emptied elsewhere.
    sync_->setAllowsEmpty(true);
    syncChanged_ = sync_->changedSignal.connect([this] { changed.emit(); });
    client_->onTokenStored = [this](const std::string& account, std::optional<std::string> token) {
        persist(account, std::move(token));
    };
}

Account::~Account() {
    client_->onTokenStored = nullptr;
}

Account& Account::shared() {
    static Account* account = [] {
        auto& s = services();
        static SystemWallClock wall;
        // Never destroyed: a keychain call that still waits (an unlock prompt) must not hold up the exit.
        static auto* keychainQueue = new WorkerPool(1);
        Parts parts{*s.defaults,
                    *s.mainQueue,
                    WorkerPool::shared(),
                    *keychainQueue,
                    *s.keychain,
                    s.wallClock ? *s.wallClock : static_cast<const WallClock&>(wall),
                    &AppSettings::shared(),
                    Places::systemName(Places::hostName())};
        parts.dogs = &DogStore::shared();
        parts.localSocket = s.accountSocket;
        parts.awaitService = s.awaitAccountService;
        parts.serviceStatus = s.accountServiceStatus;
        parts.serviceChanged = &s.accountServiceChanged;
        parts.serviceMissing = s.accountServiceMissing;
        if (auto data = dataHome())
            parts.keptFolder = *data / "Purrmanorix";
        parts.session = s.session;
        // The pets' state travels only where there is a roster to take it from and give it to.
        if (s.overlays) {
            parts.catState = [] { return CatStateBridge::current(CatManager::shared().pets()); };
            parts.adoptState = [](const PetState::Map& map) {
                auto& roster = CatManager::shared();
                CatStateBridge::adopt(map, roster.pets(), roster.context().stores);
            };
        }
        return new Account(std::move(parts));
    }();
    return *account;
}

void Account::start() {
    if (started_)
        return;
    started_ = true;
    session_->onSignIn = [this] { signedIn(); };
    session_->onSignOut = [this] { signedOut(); };

    if (parts_.settings) {
        lastCats_ = parts_.settings->values().cats;
        std::weak_ptr<bool> alive = alive_;
        settingsChanged_ = parts_.settings->willChange.connect([this, alive] {
            // The list is looked at once the change is made, on a later turn.
            parts_.queue.post([this, alive] {
                if (!alive.expired())
                    catsEdited();
            });
        });
    }
    if (auto* dogs = parts_.dogs) {
        dogs->accountChanged(sync_->dogs());
        dogsChanged_ = sync_->dogsChanged.connect([this, dogs] { dogs->accountChanged(sync_->dogs()); });
    }

    // The user's own service answers again (a late start, a start after it ended): what was changed
    // meanwhile goes out now, and what changed elsewhere comes in.
    if (parts_.serviceChanged && parts_.serviceStatus)
        service_ = parts_.serviceChanged->connect([this] {
            const bool answers = parts_.serviceStatus().phase == OwnServiceStatus::Phase::answering;
            const bool back = answers && !serviceAnswers_;
            serviceAnswers_ = answers;
            if (back && restored_)
                sync_->syncSoon();
            changed.emit();
        });

    // After a sleep the pets may have changed elsewhere: a run at once, then one a minute again.
    if (parts_.session)
        wake_ = parts_.session->events().connect([this](SessionEvent e) {
            if (e == SessionEvent::woke && restored_)
                sync_->setActive(true, parts_.syncInterval);
        });

    auto account = client_->keychainAccount();
    auto& keychain = parts_.keychain;
    auto& queue = parts_.queue;
    std::weak_ptr<bool> alive = alive_;
    parts_.keychainQueue.run([this, alive, account, &keychain, &queue, awaitService = parts_.awaitService] {
        auto stored = keychain.read(APIClient::keychainService, account);
        // The session is restored against a service that answers: the first sync and the gate's
        // question go out only then.
        if (awaitService)
            awaitService();
        queue.post([this, alive, account, stored = std::move(stored)] {
            if (alive.expired())
                return;
            if (stored) {
                client_->adoptStoredToken(account, *stored);
            } else {
                log::warn("account: the keychain cannot be read (" + stored.error().message + ")");
                // A sign-in now would last this run only: the sign-in form says so before it is used.
                storageNotice_ = keychainUnavailable;
            }
            session_->restore();
            email_ = session_->email();
            restored_ = true;
            sync_->restored();
            log::info(std::string("account: ") + (session_->isSignedIn() ? "signed in" : "signed out") +
                      " at start");
            didRestore.emit();
            // A run now, then one a minute.
            sync_->setActive(true, parts_.syncInterval);
        });
    });
}

void Account::stopWaiting() {
    if (restored_ || gaveUp_)
        return;
    gaveUp_ = true;
    log::warn("account: the keychain has not answered; starting signed out");
    changed.emit();
}

void Account::persist(const std::string& account, std::optional<std::string> token) {
    auto& keychain = parts_.keychain;
    auto& queue = parts_.queue;
    std::weak_ptr<bool> alive = alive_;
    bool keep = token.has_value();
    ++*keychainJobs_;
    parts_.keychainQueue.run(
        [this, alive, account, token = std::move(token), keep, &keychain, &queue, jobs = keychainJobs_] {
            auto done = keep ? keychain.save(APIClient::keychainService, account, *token)
                             : keychain.remove(APIClient::keychainService, account);
            --*jobs;
            queue.post([this, alive, keep, done = std::move(done)] {
                if (alive.expired())
                    return;
                if (keep && !done) {
                    // The token stays in memory for this run; it is never written anywhere else.
                    log::warn("account: the keychain cannot keep the token (" + done.error().message +
                              "); the sign-in lasts until quit");
                    storageNotice_ = keychainUnavailable;
                    changed.emit();
                } else if (keep && storageNotice_) {
                    storageNotice_.reset();
                    changed.emit();
                }
            });
        });
}

void Account::signedIn() {
    EventLog::note("account: signed in");
    email_ = session_->email();
    lastEmail_.reset();
    // Before the sign-in's first run: the merge then keeps what the account has and sends it the
    // kept pets it lacks, like any local addition.
    bringBackKept();
    sync_->signedIn();
    if (!keptDogs_.empty())
        sync_->restoreDogs(std::move(keptDogs_));
    keptDogs_.clear();
    if (Places::exists())
        Places::shared().model().signedIn(false);
    didSignIn.emit();
}

void Account::catsEdited() {
    const auto& cats = parts_.settings->values().cats;
    if (cats == lastCats_)
        return; // another setting changed
    lastCats_ = cats;
    sync_->catsChanged();
    if (applied_ && *applied_ == cats)
        return; // the sync wrote this list itself
    sync_->changed(parts_.editDelay);
}

void Account::signedOut() {
    // What a forced sign-out takes away is looked at before the sync forgets the account's dogs.
    auto leaving = session_->notice() ? leavingHousehold() : std::nullopt;
    sync_->signedOut();
    if (Places::exists())
        Places::shared().model().signedOut();
    std::string line = "account: signed out";
    if (auto& notice = session_->notice())
        line += " (" + *notice + ")";
    EventLog::note(line);
    // The account's pets leave this computer with it; the sync, signed out, sends nothing of it.
    // The user did not ask for a forced sign-out: what it takes away is kept first, and what cannot
    // be kept stays.
    const bool kept = !leaving || keepHousehold(*leaving);
    if (session_->notice())
        lastEmail_ = email_;
    email_.reset();
    if (kept) {
        applied_ = std::vector<CatProfile>{};
        if (parts_.settings)
            parts_.settings->set(&SettingsValues::cats, std::vector<CatProfile>{});
    }
    didSignOut.emit();
}

std::optional<KeptHousehold::Kept> Account::leavingHousehold() const {
    if (!parts_.settings || parts_.keptFolder.empty() || !email_)
        return std::nullopt;
    KeptHousehold::Kept household{{}, *email_, parts_.settings->values().cats, sync_->dogs(), {}};
    if (household.cats.empty() && household.dogs.empty())
        return std::nullopt;
    if (parts_.catState)
        household.states = parts_.catState();
    return household;
}

bool Account::keepHousehold(const KeptHousehold::Kept& household) {
    auto kept = KeptHousehold::keep(parts_.keptFolder, household, std::int64_t(parts_.clock.now() * 1000));
    const std::string counted = std::to_string(household.cats.size()) + " cats and " +
                                std::to_string(household.dogs.size()) + " dogs";
    if (kept) {
        log::info("account: kept " + counted + " of the signed-out account in " + kept->string());
        return true;
    }
    log::warn("account: cannot keep the pets of the signed-out account (" + kept.error().message + "); its " +
              counted + " stay on this computer");
    EventLog::note("account: the pets stay on this computer (" + kept.error().message + ")");
    unkept_ = household;
    return false;
}

void Account::bringBackKept() {
    if (!parts_.settings || parts_.keptFolder.empty() || !email_)
        return;
    // A household an earlier sign-out could not write: written now, if there is room again. Its
    // cats are in the settings still; those of another account leave them with the file.
    if (unkept_ &&
        KeptHousehold::keep(parts_.keptFolder, *unkept_, std::int64_t(parts_.clock.now() * 1000))) {
        auto cats = parts_.settings->values().cats;
        std::erase_if(cats, [&](const CatProfile& c) {
            return std::ranges::any_of(unkept_->cats, [&](const CatProfile& u) { return u.id == c.id; });
        });
        parts_.settings->set(&SettingsValues::cats, std::move(cats));
        unkept_.reset();
    }
    auto kept = KeptHousehold::waiting(parts_.keptFolder, *email_);
    if (unkept_ && unkept_->email == *email_) {
        // Still not written: its dogs come back from memory, its cats are still here.
        kept.push_back(*unkept_);
        unkept_.reset();
    }
    if (kept.empty())
        return;
    auto cats = parts_.settings->values().cats;
    auto back = KeptHousehold::missing(kept, cats);
    if (!back.empty()) {
        cats.insert(cats.end(), back.begin(), back.end());
        parts_.settings->set(&SettingsValues::cats, std::move(cats));
    }
    keptDogs_ = KeptHousehold::dogs(kept);
    for (const auto& k : kept)
        if (!k.file.empty())
            KeptHousehold::broughtBack(k);
    EventLog::note("account: brought back " + std::to_string(back.size()) + " cats and " +
                   std::to_string(keptDogs_.size()) + " dogs kept at a sign-out");
}

} // namespace px
