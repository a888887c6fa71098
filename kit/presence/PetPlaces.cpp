/*
 * Keeps the last known places of the account's pets and turns the service's answers into state,
 * notices and hook calls. Requests go through ask into line_, pump sends one on the background,
 * and its answer returns through the queue to take, which adopts it before finish runs the
 * caller's callback and starts the next. Polling is a chain of loopTick, refresh and a timer, and
 * raising loopGeneration_ ends an older chain. Actions hold their pets in busy_ while under way
 * and read the outcome from the adopted status. Callbacks that may outlive the object keep a weak
 * pointer to alive_.
 */
#include "kit/presence/PetPlaces.h"

#include "kit/core/Background.h"
#include "kit/core/StoredRecord.h"
#include "kit/core/TextPieces.h"
#include "kit/core/Utf8.h"
#include "kit/presence/PlacesText.h"

#include <algorithm>
#include <cmath>

namespace px {

namespace {

bool has(const std::set<std::string>& s, const std::string& id) {
    return s.count(id) != 0;
}

} // namespace

// A poll interval that is zero, negative, infinite or NaN becomes 5, so the timer never gets a
// delay that would make the loop spin or stall.
PetPlaces::PetPlaces(AccountSession& session, std::shared_ptr<PlacesService> service,
                     AccountSession::Storage storage, std::string key, MainQueue& queue,
                     Background& background, double poll)
    : session_(session), service_(std::move(service)), storage_(std::move(storage)), key_(std::move(key)),
      queue_(queue), background_(background), poll_(std::isfinite(poll) && poll > 0 ? poll : 5) {
    // The stored copy is read only under a sign-in, so a signed-out start shows no places. Neither
    // changed nor onChange fires here; an owner reads the restored state through the getters.
    if (session_.isSignedIn() && service_ && storage_.read)
        if (auto stored = storage_.read(key_)) {
            status_ = PlacesStatus::fromJson(*stored); // an unreadable copy counts as none
            if (!status_)
                storedRecord::startsAnew(key_, "not a places status");
        }
}

// Letting go of alive_ makes every weak copy expire, which is what the callbacks still in flight
// test before they touch this object.
PetPlaces::~PetPlaces() {
    *alive_ = false;
    if (loopTimer_)
        queue_.cancel(*loopTimer_);
}

// ---------------------------------------------------------------- queries

std::optional<PetPlaces::Ids> PetPlaces::here() const {
    // Nothing known gives nullopt, while a known status without pets here gives an empty set;
    // callers need that difference.
    if (!status_)
        return std::nullopt;
    return status_->here();
}

std::optional<PetPlaces::Ids> PetPlaces::staying() const {
    if (!status_)
        return std::nullopt;
    return status_->staying();
}

PetPlaces::Ids PetPlaces::leaving() const {
    return status_ ? status_->leaving() : Ids{};
}

const std::vector<PlacedPet>& PetPlaces::pets() const {
    // The shared empty vector lets the method return a reference without a status. A reference
    // into status_ holds only until the next status is adopted or forgotten.
    static const std::vector<PlacedPet> none;
    return status_ ? status_->pets : none;
}

PetPlace PetPlaces::place(const std::string& id) const {
    if (!status_)
        return PetPlace::here();
    auto it = status_->places.find(id);
    return it == status_->places.end() ? PetPlace::outside() : it->second;
}

const PetDevice* PetPlaces::device(const std::string& id) const {
    // The pointer leads into status_, so it must not be kept across a request or a sign-out.
    return status_ ? status_->device(id) : nullptr;
}

const PlacedPet* PetPlaces::pet(const std::string& id) const {
    return status_ ? status_->pet(id) : nullptr;
}

std::string PetPlaces::deviceName(const std::string& id) const {
    auto* d = device(id);
    return d ? d->name : PlacesText::otherDevice;
}

// ---------------------------------------------------------------- the request line

void PetPlaces::ask(Request request, Done notFound, Done done) {
    // Without a service or a sign-in the request is dropped, but done still runs, at once and
    // inside this call. Callers must therefore have their own state ready before they ask.
    if (!service_ || !session_.isSignedIn()) {
        if (done)
            done();
        return;
    }
    line_.push_back(Entry{session_.epoch(), std::move(request), std::move(notFound), std::move(done)});
    pump();
}

void PetPlaces::pump() {
    // The loop goes round again only to clear entries of an ended sign-in; the first entry that is
    // really sent sets sending_ and stops it.
    while (!sending_ && !line_.empty()) {
        Entry entry = std::move(line_.front());
        line_.pop_front();
        // A request asked for under an earlier sign-in is never sent with the token of a later one.
        if (entry.epoch != session_.epoch() || !session_.isSignedIn()) {
            if (entry.done)
                entry.done();
            continue;
        }
        sending_ = true;
        std::weak_ptr<bool> alive = alive_;
        auto service = service_;
        // The background part uses only its own copies of the service and the request, not this
        // object, which may be gone by then. The queue is held by reference and has to outlive the
        // work.
        auto& queue = queue_;
        auto request = entry.request;
        background_.run([this, alive, service, request, &queue, entry = std::move(entry)]() mutable {
            auto result = request(*service);
            queue.post([this, alive, result = std::move(result), entry = std::move(entry)]() mutable {
                if (alive.expired())
                    return;
                // The answer is thrown away, yet finish must run: it frees the line and lets the
                // caller's callback clean up.
                if (entry.epoch != session_.epoch() || !session_.isSignedIn())
                    return finish(std::move(entry)); // a late answer for an ended sign-in
                if (result) {
                    // The epoch is copied before the entry is moved away. The entry then sits
                    // behind a shared pointer because take may call back much later, after a
                    // beforeArrival wait, and sending_ stays set for all that time.
                    auto epoch = entry.epoch;
                    auto shared = std::make_shared<Entry>(std::move(entry));
                    take(std::move(*result), epoch, [this, alive, shared] {
                        if (!alive.expired())
                            finish(std::move(*shared));
                    });
                    return;
                }
                const APIError& e = result.error();
                // A 404 counts as a refusal only for a request that brought a notFound handler,
                // and it leaves offline_ alone. Other failures go to the session and, if the
                // sign-in survives them, mark the state offline; changed fires only on the first
                // of a row.
                if (e.status == 404 && entry.notFound) {
                    entry.notFound();
                } else {
                    session_.handle(e); // a 401 for the token in use signs out
                    if (session_.isSignedIn() && !offline_) {
                        offline_ = true;
                        changed.emit();
                    }
                }
                finish(std::move(entry));
            });
        });
    }
}

void PetPlaces::finish(Entry entry) {
    // Cleared before done runs, so that a request asked for inside done can start the line again
    // itself. That request joins the end of the line, behind those already waiting, and the pump
    // below then finds the line busy.
    sending_ = false;
    if (entry.done)
        entry.done();
    pump();
}

// Adopts an answer in two stages: what can be decided at once, then adopt, which may wait for
// beforeArrival. Each path that ends with the object alive calls done, since the line goes on only
// from there.
void PetPlaces::take(PlacesStatus next, std::uint64_t epoch, Done done) {
    // An answer of any content proves the service is reachable, so this comes before the
    // comparison that may return early.
    if (offline_) {
        offline_ = false;
        changed.emit();
    }
    // An unchanged status costs no storage write, no signal and no hook call, which is the usual
    // case when polling.
    if (status_ && *status_ == next)
        return done();
    // Without an earlier status the old set is empty, so each pet that is here counts as an
    // arrival. With a and b here before and b and c now, only c arrives.
    Ids oldHere = status_ ? status_->here() : Ids{};
    Ids arrivals;
    for (const auto& id : next.here())
        if (!has(oldHere, id))
            arrivals.insert(id);
    auto adopt = [this, epoch, done, next = std::move(next)]() mutable {
        // The sign-in may have ended while the profiles were pulled.
        if (epoch != session_.epoch() || !session_.isSignedIn())
            return done();
        // The old status is kept aside for the comparisons below, and the new one is in place
        // before any hook or signal runs, so listeners that query this object see the new places.
        std::optional<PlacesStatus> old = std::move(status_);
        status_ = std::move(next);
        const PlacesStatus& now = *status_;
        if (storage_.write)
            storage_.write(key_, now.toJson());

        Ids nowLeaving = now.leaving();
        std::vector<std::string> arrived;
        // Pets sent away earlier are announced once the status no longer lists them as leaving.
        // One that is here again, for instance because it was called back, leaves sent_ without a
        // notice.
        for (auto it = sent_.begin(); it != sent_.end();) {
            if (has(nowLeaving, *it)) {
                ++it;
                continue;
            }
            arrived.push_back(*it);
            it = sent_.erase(it);
        }
        for (const auto& id : arrived) {
            auto p = now.places.find(id);
            if (p == now.places.end() || !p->second.isHere())
                announce(id);
        }
        // A departure the service no longer waits for needs no further report.
        std::erase_if(gone_, [&](const std::string& id) { return !has(nowLeaving, id); });
        changed.emit();

        // The first status has nothing to be compared with, so the owner gets it without animation
        // and no walk return is looked for.
        if (!old) {
            if (onChange)
                onChange(now.staying(), false);
            return done();
        }
        Ids walkers;
        // A walker is a pet that was away in the old status with a walk move heading here. Only
        // those that are here in the new status count as returned, so a dog still under way is
        // looked at again with the next status.
        for (const auto& p : old->pets)
            if (p.move && p.move->here && p.move->isGassi() && !p.place.isHere())
                walkers.insert(p.id);
        Ids returned;
        Ids nowHere = now.here();
        for (const auto& id : walkers)
            if (has(nowHere, id))
                returned.insert(id);
        if (!returned.empty()) {
            // The hook gets all returned dogs, but there is room for one notice only, so the first
            // in the status's order gives its name.
            if (onWalkReturn)
                onWalkReturn(returned);
            for (const auto& p : now.pets)
                if (has(returned, p.id)) {
                    setNotice(PlacesText::backFromWalk(p.name));
                    break;
                }
        }
        auto staying = now.staying();
        // Compares the pets that stay, not those that are here: a pet that starts leaving changes
        // this set although its place is still here.
        if (old->staying() != staying && onChange)
            onChange(staying, true);
        done();
    };
    // The hook has to call back exactly once. Until it does, sending_ stays set and no other
    // request leaves; the epoch is checked again inside adopt because the wait can span a
    // sign-out.
    if (!arrivals.empty() && beforeArrival) {
        std::weak_ptr<bool> alive = alive_;
        auto shared = std::make_shared<decltype(adopt)>(std::move(adopt));
        beforeArrival([alive, shared] {
            if (!alive.expired())
                (*shared)();
        });
        return;
    }
    adopt();
}

// ---------------------------------------------------------------- polling and refreshing

void PetPlaces::setActive(bool active) {
    // Read before the timer and the flag are reset, as polling() is derived from both.
    bool wasRunning = polling();
    // A refresh under way cannot be cancelled, so its callback finds a different generation and
    // does not set the next timer.
    ++loopGeneration_;
    if (loopTimer_) {
        queue_.cancel(*loopTimer_);
        loopTimer_.reset();
    }
    loopRunning_ = false;
    active_ = active;
    if (!active) {
        // The service is told to expect no more departure reports only if polling really ran; a
        // second setActive(false) sends nothing.
        if (wasRunning && service_ && service_->reportsLeaving())
            ask([](PlacesService& s) { return s.stopReporting(); }, {}, {});
        return;
    }
    startLoop();
}

void PetPlaces::startLoop() {
    if (!service_)
        return;
    ++loopGeneration_;
    if (loopTimer_) {
        queue_.cancel(*loopTimer_);
        loopTimer_.reset();
    }
    loopTick(loopGeneration_);
}

void PetPlaces::loopTick(std::uint64_t generation) {
    loopTimer_.reset();
    if (generation != loopGeneration_)
        return;
    loopRunning_ = true;
    std::weak_ptr<bool> alive = alive_;
    refresh([this, alive, generation] {
        if (alive.expired() || generation != loopGeneration_)
            return; // stopped or restarted meanwhile: this loop ends here
        loopRunning_ = false;
        // The delay counts from the end of the refresh, departure reports included, so requests
        // never pile up. With an interval of 5 and an answer that takes 2, refreshes start 7
        // apart.
        loopTimer_ = queue_.after(poll_, [this, alive, generation] {
            if (!alive.expired())
                loopTick(generation);
        });
    });
}

void PetPlaces::refresh(Done done) {
    // idle is asked when the refresh is requested, not when it is sent, so a request that waits in
    // line carries the earlier answer.
    bool nobody = idle ? idle() : false;
    std::weak_ptr<bool> alive = alive_;
    ask([nobody](PlacesService& s) { return s.status(nobody); }, {},
        [this, alive, done] {
            if (alive.expired())
                return;
            Ids leavingNow = leaving();
            // gone_ keeps a departure until a status stops listing the pet as leaving. A report
            // that failed is thus repeated by each later refresh, and done then waits for that
            // report too.
            std::erase_if(gone_, [&](const std::string& id) { return !has(leavingNow, id); });
            if (!gone_.empty() && !offline_)
                return report(gone_, done);
            if (done)
                done();
        });
}

void PetPlaces::signedIn(bool welcome) {
    forget();
    std::weak_ptr<bool> alive = alive_;
    auto then = [this, alive, welcome] {
        // this-> is needed because the captured flag hides the method of the same name.
        if (!alive.expired() && welcome)
            this->welcome();
    };
    // Polling stopped with the sign-out; the app still active, it comes back now, with its
    // immediate refresh standing for the sign-in's own.
    if (active_ && service_) {
        // The steps of loopTick are repeated here so that the welcome can hang on the first
        // refresh.
        ++loopGeneration_;
        if (loopTimer_) {
            queue_.cancel(*loopTimer_);
            loopTimer_.reset();
        }
        auto generation = loopGeneration_;
        loopRunning_ = true;
        refresh([this, alive, generation, then] {
            if (alive.expired())
                return;
            // Runs before the generation check: the welcome belongs to the sign-in and takes place
            // even if polling was stopped meanwhile.
            then();
            if (generation != loopGeneration_)
                return;
            loopRunning_ = false;
            loopTimer_ = queue_.after(poll_, [this, alive, generation] {
                if (!alive.expired())
                    loopTick(generation);
            });
        });
        return;
    }
    // Posted, not called, so the refresh starts only after the code that reported the sign-in has
    // returned.
    queue_.post([this, alive, then] {
        if (!alive.expired())
            refresh(then);
    });
}

void PetPlaces::signedOut() {
    // Entries still in line_ are left there; pump drops them by their epoch and runs their
    // callbacks.
    ++loopGeneration_;
    if (loopTimer_) {
        queue_.cancel(*loopTimer_);
        loopTimer_.reset();
    }
    loopRunning_ = false;
    forget();
}

// Shared by sign-in and sign-out, so nothing of one account reaches the next. It leaves line_ and
// sending_ alone, because a request under way still has to come back through finish. onChange is
// called only if there was a status to lose.
void PetPlaces::forget() {
    bool held = status_.has_value();
    status_.reset();
    offline_ = false;
    busy_.clear();
    notice_.reset();
    gone_.clear();
    reporting_.clear();
    sent_.clear();
    if (storage_.write)
        storage_.write(key_, std::nullopt);
    changed.emit();
    if (held && onChange)
        onChange(std::nullopt, false);
}

// ---------------------------------------------------------------- departures

void PetPlaces::left(const Ids& ids, Done done) {
    // Ids that the status does not show as leaving are ignored, so a late or repeated call cannot
    // report a pet that was called back.
    Ids leavingNow = leaving();
    Ids out;
    for (const auto& id : ids)
        if (has(leavingNow, id)) {
            out.insert(id);
            gone_.insert(id);
        }
    report(out, std::move(done));
}

void PetPlaces::report(const Ids& ids, Done done) {
    // Pets whose report is already under way are left out. If none remain, done runs at once and
    // does not wait for that other report.
    Ids fresh;
    for (const auto& id : ids)
        if (!has(reporting_, id))
            fresh.insert(id);
    if (fresh.empty()) {
        if (done)
            done();
        return;
    }
    // Marked before beforeLeft is awaited, so that a refresh in the meantime does not report the
    // same pets twice.
    reporting_.insert(fresh.begin(), fresh.end());
    std::weak_ptr<bool> alive = alive_;
    auto send = [this, alive, fresh, done] {
        if (alive.expired())
            return;
        std::vector<std::string> list(fresh.begin(), fresh.end()); // ascending
        ask([list](PlacesService& s) { return s.left(list); }, {},
            [this, alive, fresh, done] {
                if (alive.expired())
                    return;
                // Released after success and failure alike; gone_, not this set, decides whether
                // another try is needed.
                for (const auto& id : fresh)
                    reporting_.erase(id);
                if (done)
                    done();
            });
    };
    if (beforeLeft)
        beforeLeft(send);
    else
        send();
}

// ---------------------------------------------------------------- rules

bool PetPlaces::isLeaving(const std::string& id) const {
    auto* p = pet(id);
    return p && p->leave;
}

bool PetPlaces::isCalled(const std::string& id) const {
    return status_ && has(status_->called, id);
}

bool PetPlaces::isFollowing(const std::string& id) const {
    auto* p = pet(id);
    return p && !p->place.isHere() && p->move && p->move->here && p->move->follows();
}

bool PetPlaces::isOnWalk(const std::string& id) const {
    auto* p = pet(id);
    return p && p->walk && !p->place.isHere();
}

// A pet elsewhere can be called unless a call is already pending, and a pet that is here only
// while it is leaving. An id missing from a known status counts as outside and so can be called.
bool PetPlaces::canCall(const std::string& id) const {
    if (!status_ || offline_ || has(busy_, id))
        return false;
    if (!place(id).isHere())
        return !isCalled(id);
    return has(leaving(), id); // a pet on its way out can be called back
}

bool PetPlaces::canSendAway(const std::string& id) const {
    return status_ && !offline_ && !has(busy_, id) && place(id).isHere() && !has(leaving(), id);
}

bool PetPlaces::canGassi(const std::string& id) const {
    auto* p = pet(id);
    return p && !offline_ && !has(busy_, id) && p->isDog() && p->place.isHere() && !p->leave && !p->walk;
}

// ---------------------------------------------------------------- actions

void PetPlaces::call(const std::string& id, Done done) {
    if (!canCall(id)) {
        if (done)
            done();
        return;
    }
    // busy_ makes canCall refuse a second call until the answer is in. The callback removes the id
    // after failures too, or the pet would stay locked.
    busy_.insert(id);
    changed.emit();
    std::weak_ptr<bool> alive = alive_;
    ask([id](PlacesService& s) { return s.call(id); }, {},
        [this, alive, id, done] {
            if (alive.expired())
                return;
            busy_.erase(id);
            changed.emit();
            if (done)
                done();
        });
}

void PetPlaces::sendAway(const std::string& id, Done done) {
    if (!canSendAway(id)) {
        if (done)
            done();
        return;
    }
    busy_.insert(id);
    changed.emit();
    std::weak_ptr<bool> alive = alive_;
    ask([id](PlacesService& s) { return s.sendAway(id); }, {},
        [this, alive, id, done] {
            if (alive.expired())
                return;
            busy_.erase(id);
            changed.emit();
            if (!offline_ && status_) {
                // The answer is already adopted here. A pet that still has to walk out is kept in
                // sent_ for take to announce later; one that moved at once is announced now.
                if (has(leaving(), id))
                    sent_.insert(id); // announced once it is gone through the flap
                else
                    announce(id);
            }
            if (done)
                done();
        });
}

void PetPlaces::gassi(const std::string& id, Done done) {
    if (!canGassi(id)) {
        if (done)
            done();
        return;
    }
    busy_.insert(id);
    changed.emit();
    std::weak_ptr<bool> alive = alive_;
    // Shared between the two callbacks: a 404 sets it through notFound, which runs before done, so
    // done can tell a refusal from success.
    auto refused = std::make_shared<bool>(false);
    auto send = [this, alive, id, done, refused] {
        if (alive.expired())
            return;
        ask([id](PlacesService& s) { return s.gassi(std::vector<std::string>{id}); },
            [refused] { *refused = true; },
            [this, alive, id, done, refused] {
                if (alive.expired())
                    return;
                busy_.erase(id);
                changed.emit();
                if (*refused) {
                    setNotice(PlacesText::gassiUnavailable);
                } else if (!offline_) {
                    // The notice depends on the walk shown in the adopted status, not merely on
                    // the request having succeeded.
                    if (auto* p = pet(id); p && p->walk)
                        setNotice(PlacesText::goesForWalk(p->name));
                }
                if (done)
                    done();
            });
    };
    if (beforeGassi)
        beforeGassi(id, send);
    else
        send();
}

void PetPlaces::renameDevice(const std::string& name, std::function<void(bool)> done) {
    // Trimming comes first, so that surrounding blanks do not use up the 60 characters. A name
    // with nothing left is refused without a request.
    auto cut = firstCharacters(trimmedBlanks(name), 60);
    if (cut.empty() || !session_.isSignedIn() || !service_) {
        if (done)
            done(false);
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    ask([cut](PlacesService& s) { return s.setDeviceName(cut); }, {},
        [this, alive, cut, done] {
            if (alive.expired() || !done)
                return;
            if (offline_ || !status_)
                return done(false);
            // Success is read from the status: the device marked current must now carry exactly
            // the name that was sent.
            for (const auto& d : status_->devices)
                if (d.current)
                    return done(d.name == cut);
            done(false);
        });
}

void PetPlaces::welcome(Done done) {
    if (!service_ || !session_.isSignedIn()) {
        if (done)
            done();
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    auto go = [this, alive, done] {
        if (alive.expired())
            return;
        std::vector<std::string> ids;
        // Reads the status only when go runs, which may be after the refresh below. Offline or
        // with all pets here the list stays empty and no call is sent.
        if (status_ && !offline_)
            for (const auto& p : status_->pets)
                if (!p.place.isHere())
                    ids.push_back(p.id);
        if (ids.empty()) {
            if (done)
                done();
            return;
        }
        busy_.insert(ids.begin(), ids.end());
        changed.emit();
        ask([ids](PlacesService& s) { return s.call(ids, true); }, {},
            [this, alive, ids, done] {
                if (alive.expired())
                    return;
                for (const auto& id : ids)
                    busy_.erase(id);
                changed.emit();
                if (done)
                    done();
            });
    };
    if (!status_)
        refresh(go);
    else
        go();
}

// ---------------------------------------------------------------- texts

void PetPlaces::setNotice(std::string text) {
    notice_ = std::move(text);
    changed.emit();
}

void PetPlaces::announce(const std::string& id) {
    auto* p = pet(id);
    // Also covers a pet that is here after all, for which there is no move to tell of.
    if (!p || p->place.isHere())
        return;
    if (p->place.isOutside())
        setNotice(PlacesText::movedOut(p->name));
    else
        setNotice(PlacesText::movedTo(p->name, deviceName(p->place.device)));
}

std::string PetPlaces::text(const std::string& id) const {
    auto where = place(id);
    switch (where.kind) {
    case PetPlace::Kind::here:
        return PlacesText::here;
    case PetPlace::Kind::outside:
        return isOnWalk(id) ? PlacesText::onWalk : PlacesText::outside;
    case PetPlace::Kind::device:
        break;
    }
    return PlacesText::on(deviceName(where.device));
}

// Tells where a leaving pet is bound. A move that leads here gives no text; otherwise a move to a
// device names it, a move without a target or no move at all means outside, and a walk move or a
// running walk gives the walk text.
std::optional<std::string> PetPlaces::leavingText(const std::string& id) const {
    auto* p = pet(id);
    if (!p || !p->leave)
        return std::nullopt;
    if (p->move && p->move->here)
        return std::nullopt;
    if (p->move && !p->move->isGassi() && !p->walk) {
        if (!p->move->to)
            return std::string(PlacesText::leavingOut);
        return PlacesText::leavingTo(deviceName(*p->move->to));
    }
    if (!p->move && !p->walk)
        return std::string(PlacesText::leavingOut);
    return std::string(PlacesText::leavingForWalk);
}

std::optional<std::string> PetPlaces::walkReturnText(const std::string& id, const TimeZone& zone) const {
    if (!isOnWalk(id))
        return std::nullopt;
    // isOnWalk has already made sure that the pet and its walk exist. The time is in milliseconds:
    // 1500 becomes second 1, and -1500 becomes -2.
    std::int64_t ms = pet(id)->walk->until;
    // Whole seconds, rounded down also before 1970, so the minute shown is the one the walk ends in.
    std::int64_t seconds = ms / 1000 - (ms % 1000 < 0 ? 1 : 0);
    return PlacesText::backAround(seconds, zone);
}

std::optional<std::string> PetPlaces::comingText(const std::string& id, const std::string& name) const {
    if (!isCalled(id))
        return std::nullopt;
    return PlacesText::coming(name);
}

std::optional<std::string> PetPlaces::followText(const std::string& id, const std::string& name) const {
    if (!isFollowing(id))
        return std::nullopt;
    return PlacesText::comesSoon(name);
}

} // namespace px
