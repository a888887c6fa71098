/*
 * Decides whether anyone sits at the computer, simulates a presence service in memory, and ties
 * the presence controller to the desktop through the callbacks in Parts. Once start() has wired
 * it, the controller's onChange leads to moved(), which updates the roster and reports pets that
 * cannot walk out; its changed signal leads, one queue turn later, to refreshViews(), which may
 * also ask for a profile sync and retries the welcome. Requests run in the background and post
 * their results back to the queue, where the members are touched. Callbacks that may outlive the
 * object check a weak pointer to alive_ first.
 */
#include "app/account/Places.h"

#include "kit/core/Background.h"
#include "kit/core/Clock.h"
#include "kit/core/Environment.h"
#include "kit/core/MainQueue.h"
#include "kit/core/TextPieces.h"
#include "kit/core/Utf8.h"
#include "kit/onboarding/OnboardingText.h"
#include "kit/presence/PlacesAPI.h"
#include "platform/Defaults.h"
#include "platform/Session.h"

#include <algorithm>

#include <unistd.h>

namespace px {

namespace {

// A set iterates in sorted order, so the log line does not depend on insertion: "b" and "a" give
// "a,b", and an empty set gives an empty string.
std::string joined(const std::set<std::string>& ids) {
    std::string out;
    for (const auto& id : ids)
        out += (out.empty() ? "" : ",") + id;
    return out;
}

std::string joined(const std::vector<std::string>& ids) {
    std::string out;
    for (const auto& id : ids)
        out += (out.empty() ? "" : ",") + id;
    return out;
}

} // namespace

// ---------------------------------------------------------------- Idle

Idle::Idle(Session* session, bool forced) : session_(session), forced_(forced) {
    if (session_)
        events_ = session_->events().connect([this](SessionEvent e) {
            if (e == SessionEvent::locked)
                locked_ = true;
            else if (e == SessionEvent::unlocked)
                locked_ = false;
        });
}

bool Idle::nobodyThere() const {
    if (forced_ || locked_)
        return true;
    if (!session_)
        return false;
    // An unknown idle time counts as somebody being there, and so does an idle time of exactly 300
    // seconds, because the comparison is strict.
    auto idle = session_->idleSeconds();
    return idle && *idle > idleAfter;
}

// ---------------------------------------------------------------- DemoPlaces

std::shared_ptr<DemoPlaces> DemoPlaces::fromEnvironment(const Environment& environment,
                                                        const std::vector<CatProfile>& cats,
                                                        const std::string& mac, Now now) {
    auto value = environment.value(variable);
    if (!value)
        return nullptr;
    // Disabled cats drop out before positions are given, so the first enabled cat is the one that
    // starts here. The order matters because the constructor assigns places by index.
    std::vector<std::string> pets;
    for (const auto& c : cats)
        if (c.enabled)
            pets.push_back(c.id);
    return std::make_shared<DemoPlaces>(std::move(pets), *value == "auto", mac, std::move(now));
}

DemoPlaces::DemoPlaces(std::vector<std::string> pets, bool autoPlay, const std::string& mac, Now now)
    : now_(std::move(now)) {
    current_.devices = {
        PetDevice{"demo-mac", "mac", mac, true, std::nullopt, false, 0},
        PetDevice{"demo-ios", "ios", "iPhone", false, std::nullopt, false, 0},
        PetDevice{"demo-web", "web", std::string(OnboardingText::siteHost), false, std::nullopt, false, 0},
    };
    for (std::size_t i = 0; i < pets.size(); ++i)
        current_.places[pets[i]] = i == 0   ? PetPlace::here()
                                   : i == 1 ? PetPlace::onDevice("demo-ios")
                                            : PetPlace::outside();
    // Times count from construction: the first pet goes to the phone at 12 s, the second arrives
    // here at 20 s, and the first returns at 30 s. With a single pet the 20 s move is left out.
    if (autoPlay && !pets.empty()) {
        double t = now_();
        due_.push_back({t + 12, pets[0], PetPlace::onDevice("demo-ios")});
        due_.push_back({t + 30, pets[0], PetPlace::here()});
        if (pets.size() > 1)
            due_.push_back({t + 20, pets[1], PetPlace::here()});
    }
}

// Nothing moves between calls: each public method ends up here, and all moves that fell due since
// the last call are applied together, in the order they were queued.
PlacesStatus DemoPlaces::settle() {
    double t = now_();
    for (const auto& d : due_)
        if (d.at <= t) {
            current_.places[d.pet] = d.place;
            // Arriving here settles a call, while a move to another device leaves the pet marked
            // as called.
            if (d.place.isHere())
                current_.called.erase(d.pet);
        }
    // Uses the same t as the loop above. A second clock reading could remove a move that fell due
    // in between without ever applying it.
    std::erase_if(due_, [t](const Due& d) { return d.at <= t; });
    return current_;
}

APIResult<PlacesStatus> DemoPlaces::status() {
    std::lock_guard lock(mutex_);
    return settle();
}

// The called mark is in the returned status at once, the arrival only later: a call at 100 s puts
// the pet here in the first status taken at 106 s or after.
APIResult<PlacesStatus> DemoPlaces::call(const std::string& id) {
    std::lock_guard lock(mutex_);
    current_.called.insert(id);
    due_.push_back({now_() + callDelay, id, PetPlace::here()});
    return settle();
}

// Queued moves stay queued, so a pet that was called earlier still comes back when its time is
// reached.
APIResult<PlacesStatus> DemoPlaces::sendAway(const std::string& id) {
    std::lock_guard lock(mutex_);
    current_.places[id] = PetPlace::outside();
    return settle();
}

APIResult<PlacesStatus> DemoPlaces::setDeviceName(const std::string& name) {
    std::lock_guard lock(mutex_);
    for (auto& d : current_.devices)
        if (d.current) {
            d.name = name;
            break;
        }
    return settle();
}

// ---------------------------------------------------------------- Places

std::string Places::hostName() {
    // The buffer is zeroed and its last byte held back, so the text is terminated even when a long
    // host name is cut without a terminator.
    char buf[256] = {};
    if (::gethostname(buf, sizeof buf - 1) != 0)
        return {};
    return buf;
}

// Blanks go before the cut, so they use up none of the 60 characters, and a name made only of
// blanks ends in the fallback.
std::string Places::systemName(const std::string& host) {
    auto name = firstCharacters(trimmedBlanks(host), nameLimit);
    return name.empty() ? systemNameFallback : name;
}

Places::Places(Parts parts) : parts_(std::move(parts)) {
    model_ = std::make_unique<PetPlaces>(parts_.session, parts_.service, parts_.storage, cacheKey,
                                         parts_.queue, parts_.background, parts_.poll);
    // A name chosen through rename() outlives the run and wins over the system name.
    auto stored = parts_.defaults.string(deviceNameKey);
    deviceName_ = stored ? *stored : parts_.systemName;
}

// The callbacks test for expiry, not for the value. alive_ is the last member and therefore
// destroyed first, so they are already switched off while model_ and the rest are torn down.
Places::~Places() {
    *alive_ = false;
}

void Places::note(const std::string& line) const {
    if (parts_.note)
        parts_.note(line);
}

void Places::start() {
    // A second pass would connect to the changed signal again.
    if (started_)
        return;
    started_ = true;
    if (parts_.setClientDeviceName)
        parts_.setClientDeviceName(deviceName_);
    auto& m = *model_;
    if (parts_.nobodyThere)
        m.idle = parts_.nobodyThere;
    std::weak_ptr<bool> alive = alive_;
    m.onChange = [this, alive](const std::optional<Ids>& ids, bool animated) {
        if (!alive.expired())
            moved(ids, animated);
    };
    // Pets coming from another device bring their latest profiles; this computer's changes go out
    // before its pets are reported gone.
    if (parts_.pull)
        m.beforeArrival = parts_.pull;
    if (parts_.sync)
        m.beforeLeft = parts_.sync;
    // The controller announces before its views would see the new state settle: one turn later.
    modelChanged_ = m.changed.connect([this, alive] {
        parts_.queue.post([this, alive] {
            if (!alive.expired())
                refreshViews();
        });
    });
    // This is the starting state and not a move, so it is handed over without animation and before
    // polling is switched on.
    if (parts_.setHere)
        parts_.setHere(m.here(), false);
    m.setActive(true);
}

void Places::moved(const std::optional<Ids>& ids, bool animated) {
    // An absent set lets all pets in; only a set that exists and is empty means that nobody stays.
    if (ids && ids->empty() && parts_.nobodyStays)
        parts_.nobodyStays();
    if (parts_.setHere)
        parts_.setHere(ids, animated);
    // Pets the service sees leaving that never were on this desktop walk out through no flap:
    // they are reported at once.
    Ids absent;
    // Leaving pets that are on the desktop are held back for wentOut(), which reports them after
    // the flap. Without an onDesktop callback all leaving pets count as absent. The ids are
    // collected first so that left() is not called while the leaving pets are being walked
    // through.
    for (const auto& id : model_->leaving())
        if (!parts_.onDesktop || !parts_.onDesktop(id))
            absent.insert(id);
    if (absent.empty())
        return;
    note("home: left " + joined(absent) + " (not on the desktop)");
    model_->left(absent);
}

void Places::wentOut(const std::string& petId) {
    if (!model_->leaving().count(petId))
        return; // a pet out on its own is no departure
    note("home: left " + petId);
    model_->left({petId});
}

// Runs after controller changes, and also directly from arrive() and call(), because the
// controller knows nothing of hurrying_.
void Places::refreshViews() {
    changed.emit();
    if (parts_.refreshViews)
        parts_.refreshViews();
    if (const auto& status = model_->status()) {
        Ids ids;
        for (const auto& p : status->pets)
            ids.insert(p.id);
        // known_ holds the ids of the last differing status, so the profiles are compared only
        // when the account's pets change and not at every poll. Going from one pet to none passes
        // too, since losing the last pet is a change.
        if (!(status->pets.empty() && known_.empty()) && ids != known_) {
            known_ = ids;
            Ids dogIds, catIds;
            for (const auto& p : status->pets)
                (p.isDog() ? dogIds : catIds).insert(p.id);
            // Cats and dogs are compared apart, so an id that is a dog in the account but a cat
            // here also asks for a sync. A missing profile callback leaves its set empty.
            Ids localDogs, localCats;
            if (parts_.dogs)
                for (const auto& d : parts_.dogs())
                    localDogs.insert(d.id);
            if (parts_.cats)
                for (const auto& c : parts_.cats())
                    localCats.insert(c.id);
            // The account has pets this computer does not know yet, or lost some.
            if ((dogIds != localDogs || catIds != localCats) && parts_.syncSoon)
                parts_.syncSoon();
        }
    }
    greetIfWaiting();
}

// Opening again restarts the window: opened at 1000 s it ends at 1120 s, and a try at exactly 1120
// s is too late.
void Places::openWelcome() {
    welcomeUntil_ = parts_.clock.now() + welcomeWindow;
    greetIfWaiting();
}

void Places::greetIfWaiting() {
    if (!welcomeUntil_)
        return;
    if (parts_.clock.now() >= *welcomeUntil_) {
        welcomeUntil_.reset(); // the window passed without a welcome
        return;
    }
    if (!model_->status() || model_->offline())
        return; // the next refresh tries again
    // Must be closed before arrive(), which calls refreshViews() and so comes back here; an open
    // window would start the welcome over and over.
    welcomeUntil_.reset();
    std::vector<std::string> ids;
    for (const auto& row : overview())
        if (!row.here)
            ids.push_back(row.id);
    if (ids.empty())
        return;
    note("home: welcome, calling " + joined(ids) + " (arrival)");
    arrive(std::move(ids), {});
}

// The REST service takes all ids in one request marked as an arrival. Any other service, such as
// the demo, gets one ordinary call per pet through callEach().
void Places::arrive(std::vector<std::string> ids, Done done) {
    auto* api = dynamic_cast<PlacesAPI*>(parts_.service.get());
    if (!api) {
        callEach(std::make_shared<std::deque<std::string>>(ids.begin(), ids.end()), std::move(done));
        return;
    }
    // The marks keep canCall() from offering a second direct call while this one runs, and the
    // refresh shows that at once.
    hurrying_.insert(ids.begin(), ids.end());
    refreshViews();
    nlohmann::json body{{"pets", ids}, {"arrival", true}};
    auto query = api->leaveQuery();
    auto service = parts_.service; // keeps the client's owner alive while the request runs
    auto epoch = parts_.session.epoch();
    std::weak_ptr<bool> alive = alive_;
    auto& queue = parts_.queue;
    // The background part works only on the service and on copies; this is merely passed along and
    // first used back on the queue.
    parts_.background.run([this, alive, api, service, body, query, ids, epoch, done, &queue] {
        auto result = api->client().call("POST", APIPath("home/call"), query, body);
        queue.post([this, alive, result = std::move(result), ids, epoch, done] {
            if (alive.expired())
                return;
            if (result) {
                note("home: called " + joined(ids) + " with arrival");
            } else {
                note("home: arrival call failed: " + result.error().message);
                // A late failure from before a sign-out is no reason to end the next one.
                if (epoch == parts_.session.epoch())
                    parts_.session.handle(result.error());
            }
            std::weak_ptr<bool> still = alive_;
            // The refresh follows a failed request as well, so the marks come off and done runs
            // either way. They stay until the refresh is through, which closes the gap between the
            // reply and the new status.
            model_->refresh([this, still, ids, done] {
                if (still.expired())
                    return;
                for (const auto& id : ids)
                    hurrying_.erase(id);
                refreshViews();
                if (done)
                    done();
            });
        });
    });
}

void Places::callEach(std::shared_ptr<std::deque<std::string>> ids, Done done) {
    if (ids->empty()) {
        if (done)
            done();
        return;
    }
    // The id is taken off before the call because call() may run its callback at once, for a pet
    // that cannot be called, and the nested callEach() would otherwise meet the same id again.
    auto id = ids->front();
    ids->pop_front();
    std::weak_ptr<bool> alive = alive_;
    call(id, [this, alive, ids, done] {
        if (!alive.expired())
            callEach(ids, done);
    });
}

void Places::rename(const std::string& text, Done done) {
    auto cut = firstCharacters(trimmedBlanks(text), nameLimit);
    std::string name;
    if (!cut.empty()) {
        parts_.defaults.set(deviceNameKey, cut);
        name = cut;
    } else {
        // Removing the entry, rather than storing the system name, lets a later run pick up a
        // changed host name.
        parts_.defaults.remove(deviceNameKey);
        name = parts_.systemName;
    }
    deviceName_ = name;
    if (parts_.setClientDeviceName)
        parts_.setClientDeviceName(name);
    changed.emit();
    // The new name is already in force here and stays so if the service fails; done runs in both
    // cases.
    model_->renameDevice(name, [done](bool) {
        if (done)
            done();
    });
}

bool Places::quitting(std::function<void()> reply) {
    if (!parts_.session.isSignedIn() || !model_->status() || !parts_.service ||
        !parts_.service->reportsLeaving())
        return false;
    // Both the server's answer and the timer end in finish. Whichever comes first swaps the
    // function for null before running it, so the other finds nothing left; both run on the queue
    // and need no lock.
    auto once = std::make_shared<std::function<void()>>(std::move(reply));
    auto finish = [once] {
        if (auto r = std::exchange(*once, nullptr))
            r();
    };
    auto service = parts_.service;
    std::weak_ptr<bool> alive = alive_;
    auto& queue = parts_.queue;
    // Straight to the service, past the controller's line: the quit cannot wait for a poll.
    parts_.background.run([this, alive, service, finish, &queue] {
        auto result = service->stopReporting();
        bool reached = result.has_value();
        queue.post([this, alive, reached, finish] {
            if (!alive.expired())
                note(std::string("home: no longer reporting departures (") +
                     (reached ? "server told" : "server not reached") + ")");
            // Outside the alive check on purpose: the quit waits for this reply even when the
            // object is already gone.
            finish();
        });
    });
    queue.after(quitFallback, finish);
    return true;
}

} // namespace px
