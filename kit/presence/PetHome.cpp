/*
 * Follows where the household's home is and moves this device through the phases local, here,
 * leaving, away and arriving. Rounds wait in line_ and run one at a time: ask() may sync the
 * profiles, askName() or askStatus() sends a request, and take() turns the answer into a phase
 * change. When the home is here, settle() pulls the profiles if heldVersion_ does not match, and
 * trusted_ decides whether this device may send its own state. Callbacks can outlive the model, so
 * they check a weak pointer to alive_ first.
 */
#include "kit/presence/PetHome.h"

#include "kit/core/Background.h"
#include "kit/core/Clock.h"
#include "kit/core/StoredRecord.h"
#include "kit/core/Utf8.h"
#include "kit/presence/JsonRead.h"

namespace px {

using nlohmann::json;
using Kind = PetHome::Phase::Kind;

// ---------------------------------------------------------------- the stored record

json PetHome::Stored::toJson() const {
    json j = json::object();
    if (away)
        j["away"] = away->toJson();
    if (held)
        j["held"] = *held;
    return j;
}

// One bad entry rejects the whole record, so a readable "held" is not used beside an unreadable
// "away". A null entry counts as absent.
std::optional<PetHome::Stored> PetHome::Stored::load(const std::optional<json>& j) {
    if (!j || !j->is_object())
        return std::nullopt;
    try {
        Stored s;
        if (auto* a = jsonread::opt(*j, "away")) {
            auto place = HomePlace::fromJson(*a);
            if (!place)
                return std::nullopt;
            s.away = std::move(*place);
        }
        if (auto* h = jsonread::opt(*j, "held"))
            s.held = jsonread::count(*h);
        return s;
    } catch (const jsonread::Unreadable&) {
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- life

PetHome::PetHome(AccountSession& session, std::shared_ptr<HomeService> service, Sync sync,
                 AccountSession::Storage storage, std::string key, MainQueue& queue, Background& background,
                 const WallClock& clock, Timing timing)
    : session_(session), service_(std::move(service)), sync_(std::move(sync)), storage_(std::move(storage)),
      key_(std::move(key)), queue_(queue), background_(background), clock_(clock), timing_(timing) {
    if (!service_)
        service_ = std::make_shared<HomeAPI>(session_.client());
    const auto storedJson = storage_.read ? storage_.read(key_) : std::nullopt;
    auto stored = Stored::load(storedJson);
    // Only a record that was there but could not be read is reported; having nothing stored is an
    // ordinary first start.
    if (storedJson && !stored)
        storedRecord::startsAnew(key_, "not a home record");
    if (stored)
        heldVersion_ = stored->held;
    // trusted_ is still false at this point, so a device that starts as here sends nothing until
    // an answer settles its version.
    if (!session_.isSignedIn())
        phase_ = Phase::local();
    else if (stored && stored->away)
        phase_ = Phase::away(*stored->away);
    else
        phase_ = Phase::here();
    if (sync_.setHoldsPets) {
        std::weak_ptr<bool> alive = alive_;
        // The sync may keep this question longer than the model lives; it then gets true as the
        // answer.
        sync_.setHoldsPets([this, alive] { return alive.expired() ? true : sendsState(); });
    }
}

// Timers are cancelled; requests and posted work already under way find alive_ expired and stop by
// themselves.
PetHome::~PetHome() {
    *alive_ = false;
    if (loopTimer_)
        queue_.cancel(*loopTimer_);
    if (pending_)
        queue_.cancel(*pending_);
}

// While trusted_ is false, the profiles on this device may not match the version the service
// reports, so here and arriving hold them back too.
bool PetHome::sendsState() const {
    switch (phase_.kind) {
    case Kind::local:
        return true;
    case Kind::here:
    case Kind::arriving:
        return trusted_;
    case Kind::leaving:
    case Kind::away:
        break;
    }
    return false;
}

std::optional<HomePlace> PetHome::place() const {
    if (phase_.hasPlace())
        return phase_.place;
    return std::nullopt;
}

std::optional<std::string> PetHome::hint() const {
    switch (phase_.kind) {
    case Kind::leaving:
    case Kind::arriving:
        return std::string(HomeText::flap);
    case Kind::away:
        return moved_ ? HomeText::moved(phase_.place.name) : HomeText::away(phase_.place.name);
    case Kind::local:
    case Kind::here:
        break;
    }
    return std::nullopt;
}

void PetHome::setPhase(Phase p) {
    phase_ = std::move(p);
}

std::optional<std::string> PetHome::deviceName() const {
    return session_.client().deviceName();
}

// place() also covers leaving, so a relaunch in the middle of a departure starts as away.
void PetHome::store() {
    Stored s;
    s.away = place();
    s.held = heldVersion_;
    if (storage_.write)
        storage_.write(key_, s.toJson());
}

void PetHome::signedIn() {
    setPhase(Phase::here());
    moved_ = offline_ = trusted_ = false;
    heldVersion_.reset();
    status_.reset();
    auto name = deviceName();
    nameSent_ = name && !name->empty(); // the sign-in itself carried it
    store();
    changedSignal.emit();
    std::weak_ptr<bool> alive = alive_;
    queue_.post([this, alive] {
        if (!alive.expired())
            refresh(true);
    });
}

// Also reached from ask() and fail() when the session turns out to have ended. The poll loop is
// not stopped: its rounds return early in ask() while nobody is signed in.
void PetHome::signedOut() {
    if (pending_) {
        queue_.cancel(*pending_);
        pending_.reset();
    }
    setPhase(Phase::local());
    moved_ = offline_ = calling_ = trusted_ = nameSent_ = false;
    heldVersion_.reset();
    status_.reset();
    if (storage_.write)
        storage_.write(key_, std::nullopt);
    changedSignal.emit();
}

// ---------------------------------------------------------------- polling

void PetHome::setActive(bool active) {
    ++loopGeneration_; // a round of the old loop that is still under way schedules nothing more
    if (loopTimer_) {
        queue_.cancel(*loopTimer_);
        loopTimer_.reset();
    }
    if (!active)
        return;
    if (phase_.kind == Kind::away) {
        // Becoming active again turns the hint from "jetzt auf" back into the plain "gerade auf".
        moved_ = false;
        changedSignal.emit();
    }
    auto generation = loopGeneration_;
    std::weak_ptr<bool> alive = alive_;
    // The timer is set only when the first full round is done, and lastSync_ counts from there
    // because that round has already synced.
    refresh(true, [this, alive, generation] {
        if (alive.expired() || generation != loopGeneration_)
            return;
        lastSync_ = clock_.now();
        loopTimer_ = queue_.after(timing_.poll, [this, alive, generation] {
            if (!alive.expired())
                loopRound(generation);
        });
    });
}

void PetHome::loopRound(std::uint64_t generation) {
    loopTimer_.reset();
    if (generation != loopGeneration_)
        return;
    std::weak_ptr<bool> alive = alive_;
    // The next timer waits for the round to finish, so slow requests stretch the interval instead
    // of piling up rounds.
    auto again = [this, alive, generation] {
        if (alive.expired() || generation != loopGeneration_)
            return;
        loopTimer_ = queue_.after(timing_.poll, [this, alive, generation] {
            if (!alive.expired())
                loopRound(generation);
        });
    };
    auto round = [this, alive, again] {
        if (!alive.expired())
            refresh(false, again);
    };
    // With the default times and rounds that answer at once, the twelfth round is the first to
    // sync, as 12 × 5 s = 60 s. The status is asked after the sync is done.
    if (clock_.now() - lastSync_ >= timing_.sync && session_.isSignedIn() && sendsState() && sync_.sync) {
        lastSync_ = clock_.now();
        sync_.sync(round);
    } else {
        round();
    }
}

void PetHome::changed() {
    if (!session_.isSignedIn())
        return;
    // Each change restarts the wait: with the default 2 s, changes at 0 s and 1.5 s give a single
    // sync at 3.5 s.
    if (pending_)
        queue_.cancel(*pending_);
    std::weak_ptr<bool> alive = alive_;
    pending_ = queue_.after(timing_.debounce, [this, alive] {
        if (alive.expired())
            return;
        // Cleared before the sync, so a change made during it starts a fresh timer.
        pending_.reset();
        if (sync_.sync)
            sync_.sync([] {});
    });
}

// ---------------------------------------------------------------- the request line

void PetHome::serial(std::function<void(Done)> work) {
    // Work has to call its Done exactly once: without that call busy_ stays set and the line
    // stops, and a second call would let two items run side by side.
    line_.push_back(std::move(work));
    if (!busy_)
        next();
}

void PetHome::next() {
    if (line_.empty()) {
        busy_ = false;
        return;
    }
    busy_ = true;
    auto work = std::move(line_.front());
    line_.pop_front();
    std::weak_ptr<bool> alive = alive_;
    // next() is posted rather than called, so a long line does not nest each item inside the
    // callbacks of the one before.
    work([this, alive] {
        if (!alive.expired())
            queue_.post([this, alive] {
                if (!alive.expired())
                    next();
            });
    });
}

void PetHome::request(std::function<APIResult<HomeStatus>(HomeService&)> call,
                      std::function<void(APIResult<HomeStatus>)> then, Done dropped) {
    auto epoch = session_.epoch();
    std::weak_ptr<bool> alive = alive_;
    // The service pointer is copied and the queue taken by reference, so the background part reads
    // no member of a model that may be gone.
    auto service = service_;
    auto& queue = queue_;
    background_.run([this, alive, epoch, service, call = std::move(call), then = std::move(then),
                     dropped = std::move(dropped), &queue]() mutable {
        auto result = call(*service);
        queue.post([this, alive, epoch, result = std::move(result), then = std::move(then),
                    dropped = std::move(dropped)] {
            // Because of this check, `then` and `dropped` may use the model without a check of
            // their own.
            if (alive.expired())
                return;
            // An answer for a session that has ended is no answer for this one.
            if (epoch != session_.epoch() || !session_.isSignedIn())
                return dropped();
            then(result);
        });
    });
}

void PetHome::refresh(bool full, std::function<void()> done) {
    std::weak_ptr<bool> alive = alive_;
    serial([this, alive, full, done = std::move(done)](Done finished) {
        ask(full, [finished, done] {
            // finished() only posts the next item, so done() still runs before that item starts.
            finished();
            if (done)
                done();
        });
    });
}

void PetHome::ask(bool full, Done done) {
    if (!session_.isSignedIn()) {
        if (phase_.kind != Kind::local)
            signedOut();
        return done();
    }
    // The session is signed in although the model still says local, so the phase catches up here.
    if (phase_.kind == Kind::local) {
        setPhase(Phase::here());
        changedSignal.emit();
    }
    if (full && sync_.sync) {
        std::weak_ptr<bool> alive = alive_;
        auto epoch = session_.epoch();
        sync_.sync([this, alive, epoch, done] {
            if (alive.expired())
                return;
            // The session can end or be replaced while the sync runs; the round then stops before
            // it asks the service anything.
            if (!session_.isSignedIn() || epoch != session_.epoch()) {
                if (!session_.isSignedIn())
                    signedOut();
                return done();
            }
            askName(done);
        });
        return;
    }
    askName(std::move(done));
}

// The answer to a sent name is itself a status, so a round that sends it successfully needs no
// askStatus().
void PetHome::askName(Done done) {
    auto name = deviceName();
    if (nameSent_ || !name || name->empty())
        return askStatus(std::move(done));
    auto cut = firstCharacters(*name, 60);
    request([cut](HomeService& s) { return s.setDeviceName(cut); },
            [this, done](APIResult<HomeStatus> r) {
                if (r) {
                    nameSent_ = true;
                    return take(*r, false, [this, done](std::optional<APIError> e) {
                        if (e)
                            fail(*e);
                        done();
                    });
                }
                // A refusal such as 404 counts the name as sent and goes on to the status. A 401
                // or a status below 400 ends the round with the name unsent, so a later round can
                // try again.
                if (r.error().status >= 400 && r.error().status != 401) {
                    nameSent_ = true; // not sent again until the name changes
                    return askStatus(done);
                }
                fail(r.error());
                done();
            },
            done);
}

void PetHome::askStatus(Done done) {
    request([](HomeService& s) { return s.status(); },
            [this, done](APIResult<HomeStatus> r) {
                if (!r) {
                    fail(r.error());
                    return done();
                }
                take(*r, false, [this, done](std::optional<APIError> e) {
                    if (e)
                        fail(*e);
                    done();
                });
            },
            done);
}

// ---------------------------------------------------------------- answers

void PetHome::take(const HomeStatus& answer, bool called, Fallible done) {
    // With a last serverTime of 100000, an answer of 99000 is dropped, but one of 30000 is 70000
    // behind and is accepted. A server clock set far back therefore does not block new answers.
    if (status_ && answer.serverTime < status_->serverTime && status_->serverTime - answer.serverTime < 60000)
        return done(std::nullopt); // a late answer overtaken by a newer one
    offline_ = false;
    status_ = answer;
    if (answer.place && answer.here) {
        settle(answer, [this, done] {
            changedSignal.emit();
            done(std::nullopt);
        });
        return;
    }
    if (answer.place) {
        trusted_ = false;
        const HomePlace& p = *answer.place;
        switch (phase_.kind) {
        case Kind::leaving:
            if (!(p == phase_.place)) {
                setPhase(Phase::leaving(p));
                store();
            }
            break;
        case Kind::away:
            if (!(p == phase_.place)) {
                // A home that was only renamed keeps its id and updates the text; moved_ is for a
                // change to another device.
                if (p.id != phase_.place.id)
                    moved_ = true;
                setPhase(Phase::away(p));
                store();
            }
            break;
        case Kind::local:
        case Kind::here:
        case Kind::arriving:
            // The home is elsewhere now, so a profile sync still waiting from changed() is called
            // off.
            if (pending_) {
                queue_.cancel(*pending_);
                pending_.reset();
            }
            setPhase(Phase::leaving(p));
            store();
            // Listeners see the leaving phase before onLeave runs. The phase then lasts until
            // left() is called, which happens at once when there is no handler.
            changedSignal.emit();
            if (onLeave)
                onLeave(p);
            else
                left();
            break;
        }
        changedSignal.emit();
        return done(std::nullopt);
    }
    changedSignal.emit();
    // `called` marks the answer to this device's own call, so an answer that still has no place
    // does not lead to call after call.
    if (called)
        return done(std::nullopt);
    // The service knows no home yet: this device becomes it.
    request([name = deviceName()](HomeService& s) { return s.callHere(name); },
            [this, done](APIResult<HomeStatus> r) {
                if (!r)
                    return done(r.error());
                take(*r, true, done);
            },
            [done] { done(std::nullopt); });
}

void PetHome::settle(const HomeStatus& answer, Done done) {
    bool back = false;
    if (phase_.kind == Kind::local || phase_.kind == Kind::here || phase_.kind == Kind::arriving) {
        // An empty heldVersion_ equals no version, so a device without a record of one goes on to
        // the pull.
        if (heldVersion_ == answer.version) {
            trusted_ = true;
            return done();
        }
        trusted_ = false;
    } else {
        trusted_ = false;
        setPhase(Phase::arriving());
        moved_ = false;
        // Storing now drops the saved place, so a relaunch during the pull starts as here.
        // heldVersion_ keeps its old value until the pull succeeds.
        store();
        back = true;
        changedSignal.emit();
    }
    if (!sync_.pull) {
        return done();
    }
    std::weak_ptr<bool> alive = alive_;
    int version = answer.version;
    sync_.pull([this, alive, version, back, done](bool ok) {
        if (alive.expired())
            return;
        // The status may have changed during the pull, so the result counts only if the home is
        // still here at the same version. A failed pull leaves heldVersion_ and trusted_ alone,
        // yet a return still goes on to its arrival.
        if (status_ && status_->here && status_->version == version) {
            if (ok) {
                heldVersion_ = version;
                trusted_ = true;
                store();
            }
            if (back && phase_.kind == Kind::arriving) {
                if (onArrive)
                    onArrive();
                else
                    setPhase(Phase::here());
            }
        }
        done();
    });
}

// A 401 goes to the session, and the model signs out if that ended the sign-in. A 404 lets a
// device that is here send its state and does not count as offline. Other errors, an unreadable
// answer among them, set offline_, which blocks canCall() and is cleared by the next answer take()
// accepts.
void PetHome::fail(const APIError& e) {
    if (e.status == 401) {
        session_.handle(e);
        if (!session_.isSignedIn())
            signedOut();
        return;
    }
    if (e.status == 404) {
        if (phase_.kind == Kind::here)
            trusted_ = true;
        changedSignal.emit();
        return;
    }
    offline_ = true;
    changedSignal.emit();
}

void PetHome::callHere() {
    if (!session_.isSignedIn() || !canCall())
        return;
    // Set before the work is queued, so canCall() refuses a second call while the first waits in
    // line. Success, failure and a dropped request all pass through end(), which clears it.
    calling_ = true;
    changedSignal.emit();
    std::weak_ptr<bool> alive = alive_;
    serial([this, alive](Done finished) {
        auto end = [this, finished] {
            calling_ = false;
            changedSignal.emit();
            finished();
        };
        // The sign-in may have ended while this work waited its turn.
        if (!session_.isSignedIn())
            return end();
        request([name = deviceName()](HomeService& s) { return s.callHere(name); },
                [this, end](APIResult<HomeStatus> r) {
                    if (!r) {
                        fail(r.error());
                        return end();
                    }
                    take(*r, true, [this, end](std::optional<APIError> e) {
                        if (e)
                            fail(*e);
                        end();
                    });
                },
                end);
    });
}

// Clearing nameSent_ is what makes the next round send the name; the posted round skips the
// profile sync.
void PetHome::deviceRenamed() {
    nameSent_ = false;
    std::weak_ptr<bool> alive = alive_;
    queue_.post([this, alive] {
        if (!alive.expired())
            refresh(false);
    });
}

// Nothing is stored, since the record looks the same for arriving and here.
void PetHome::arrived() {
    if (phase_.kind != Kind::arriving)
        return;
    setPhase(Phase::here());
    changedSignal.emit();
}

// Outside the leaving phase this does nothing, so a departure that finishes playing after the home
// came back cannot turn the device away again.
void PetHome::left() {
    if (phase_.kind != Kind::leaving)
        return;
    // Phase::away() takes its own copy of the place before setPhase() overwrites phase_.
    setPhase(Phase::away(phase_.place));
    moved_ = true;
    store();
    changedSignal.emit();
}

} // namespace px
