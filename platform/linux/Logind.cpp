/*
 * Follows the user's login session over the system bus and emits lock, unlock, sleep and wake
 * events. connect() only sends the question for the session; the rest happens in callbacks that
 * run inside dispatch(), which the owner must call when fd() is ready or timeout() has passed. The
 * answer gives the session path and the sender's bus name; watch() then installs the signal
 * matches and asks for the present lock state. A failure on the way ends in giveUp(), logged once.
 */
#include "platform/linux/Logind.h"

#include "kit/core/Log.h"

#include <systemd/sd-bus.h>

#include <cstring>
#include <ctime>
#include <poll.h>

namespace px {

namespace {
constexpr const char* managerPath = "/org/freedesktop/login1";
constexpr const char* managerInterface = "org.freedesktop.login1.Manager";
constexpr const char* sessionInterface = "org.freedesktop.login1.Session";
constexpr const char* propertiesInterface = "org.freedesktop.DBus.Properties";

// Prefers the bus error's name and message; the number is used without them, with either sign: -2
// and 2 read the same.
std::string describe(const sd_bus_error* e, int r) {
    if (e && e->name)
        return std::string(e->name) + (e->message ? std::string(": ") + e->message : std::string());
    return std::strerror(r < 0 ? -r : r);
}
} // namespace

Result<std::unique_ptr<Logind>> Logind::connect() {
    sd_bus* bus = nullptr;
    int r = sd_bus_open_system(&bus);
    if (r < 0) {
        std::string why = std::string("no system bus: ") + std::strerror(-r);
        log::info("screen lock and sleep are not watched (" + why + "); the pets greet after idle time only");
        return fail("bus", -r, why);
    }
    // Owns the bus from here on, so the early return below closes it. The object's address is
    // handed to the callbacks, which is why it lives on the heap.
    std::unique_ptr<Logind> self(new Logind(bus));
    // "auto": the session of this process, or the user's graphical session when the program was
    // started outside one (by a user service, say).
    sd_bus_slot* slot = nullptr;
    r = sd_bus_call_method_async(bus, &slot, service, managerPath, managerInterface, "GetSession", onSession,
                                 self.get(), "s", "auto");
    if (r < 0)
        return fail("bus", -r, std::string("cannot ask the login manager: ") + std::strerror(-r));
    // Dropping a slot cancels its call or match, so it is kept for as long as the answer is
    // wanted.
    self->slots_.push_back(slot);
    return self;
}

Logind::Logind(sd_bus* bus) : bus_(bus) {}

// Slots go before the bus they belong to.
Logind::~Logind() {
    for (auto* s : slots_)
        sd_bus_slot_unref(s);
    if (bus_)
        sd_bus_flush_close_unref(bus_);
}

// Gives -1 once the bus is lost, so the caller must ask again after dispatch() and not keep the
// old number.
int Logind::fd() const {
    return bus_ ? sd_bus_get_fd(bus_) : -1;
}

bool Logind::wantsWrite() const {
    return bus_ && (sd_bus_get_events(bus_) & POLLOUT);
}

// The bus gives a moment on the monotonic clock in microseconds, turned here into seconds from
// now. With `at` 5250000 and the clock at 5.0 s the result is 0.25; a moment already past gives 0,
// and no deadline gives nothing.
std::optional<double> Logind::timeout() const {
    std::uint64_t at = 0;
    if (!bus_ || sd_bus_get_timeout(bus_, &at) < 0 || at == UINT64_MAX)
        return std::nullopt;
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    double nowUs = double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
    double left = (double(at) - nowUs) / 1e6;
    return left > 0 ? left : 0;
}

void Logind::dispatch() {
    if (!bus_)
        return;
    int r;
    // One call handles at most one step, so it is repeated until nothing is left; messages already
    // read into memory would not make the descriptor ready again.
    while ((r = sd_bus_process(bus_, nullptr)) > 0) {
    }
    if (r < 0) {
        // The bus went away (it restarted, or the machine is shutting down): stop watching, and
        // give the main loop no dead descriptor to spin on.
        giveUp(std::string("system bus connection lost: ") + std::strerror(-r));
        for (auto* s : slots_)
            sd_bus_slot_unref(s);
        slots_.clear();
        sd_bus_flush_close_unref(bus_);
        bus_ = nullptr;
    }
}

void Logind::giveUp(const std::string& why) {
    // Several requests can fail for one cause; only the first is logged.
    if (unavailable_)
        return;
    unavailable_ = true;
    watching_ = false;
    log::info("screen lock and sleep are not watched (" + why + "); the pets greet after idle time only");
}

// Compares with the bus name that answered GetSession. Until that answer owner_ is empty, and
// nothing passes.
bool Logind::fromLogin(sd_bus_message* m) const {
    const char* sender = sd_bus_message_get_sender(m);
    return sender && !owner_.empty() && owner_ == sender;
}

int Logind::onSession(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto* self = static_cast<Logind*>(userdata);
    if (sd_bus_message_is_method_error(m, nullptr)) {
        self->giveUp("no login manager: " + describe(sd_bus_message_get_error(m), 0));
        return 0;
    }
    const char* path = nullptr;
    int r = sd_bus_message_read(m, "o", &path);
    const char* sender = sd_bus_message_get_sender(m);
    if (r < 0 || !path || !sender) {
        self->giveUp("the login manager named no session");
        return 0;
    }
    // Both strings belong to the message and end with it, so they are copied before watch() uses
    // them.
    self->owner_ = sender;
    self->sessionPath_ = path;
    self->watch(m);
    return 0;
}

void Logind::watch(sd_bus_message*) {
    struct Match {
        const char* path;
        const char* interface;
        const char* member;
        sd_bus_message_handler_t handler;
    };
    const Match matches[] = {
        {sessionPath_.c_str(), sessionInterface, "Lock", onLock},
        {sessionPath_.c_str(), sessionInterface, "Unlock", onUnlock},
        {sessionPath_.c_str(), propertiesInterface, "PropertiesChanged", onProperties},
        {managerPath, managerInterface, "PrepareForSleep", onSleep},
    };
    // The replies are handled in later steps of dispatch(), after this loop, so pendingMatches_
    // reaches 4 before onInstalled() counts it down.
    for (auto& match : matches) {
        sd_bus_slot* slot = nullptr;
        int r = sd_bus_match_signal_async(bus_, &slot, service, match.path, match.interface, match.member,
                                          match.handler, onInstalled, this);
        if (r < 0) {
            giveUp(std::string("cannot watch the login manager: ") + std::strerror(-r));
            return;
        }
        slots_.push_back(slot);
        ++pendingMatches_;
    }
    // A session that is locked already when we start counts as a lock now.
    sd_bus_slot* slot = nullptr;
    if (sd_bus_call_method_async(bus_, &slot, service, sessionPath_.c_str(), propertiesInterface, "Get",
                                 onLockedHint, this, "ss", sessionInterface, "LockedHint") >= 0)
        slots_.push_back(slot);
}

int Logind::onInstalled(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto* self = static_cast<Logind*>(userdata);
    if (sd_bus_message_is_method_error(m, nullptr)) {
        self->giveUp("the bus refused to pass on the login manager's signals: " +
                     describe(sd_bus_message_get_error(m), 0));
        return 0;
    }
    // Watching once the bus passes on every signal we asked for.
    if (--self->pendingMatches_ == 0 && !self->unavailable_)
        self->watching_ = true;
    return 0;
}

// locked_ has three states: unknown, unlocked and locked. Unknown to locked emits `locked`,
// unknown to unlocked emits nothing, and a repeated value stops at the first test.
void Logind::lockedHint(bool locked) {
    if (locked_ == locked)
        return;
    bool first = !locked_;
    locked_ = locked;
    if (first && !locked)
        return; // unlocked at start: nothing happened
    events_.emit(locked ? SessionEvent::locked : SessionEvent::unlocked);
}

int Logind::onLockedHint(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto* self = static_cast<Logind*>(userdata);
    if (sd_bus_message_is_method_error(m, nullptr) || !self->fromLogin(m))
        return 0;
    // A lock or unlock that came in while the question was on its way is newer than the answer.
    if (self->locked_)
        return 0;
    // The bus writes a boolean as a full int, so a C++ bool would be too small to read into.
    int value = 0;
    if (sd_bus_message_enter_container(m, 'v', "b") > 0 && sd_bus_message_read(m, "b", &value) >= 0)
        self->lockedHint(value != 0);
    return 0;
}

int Logind::onLock(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto* self = static_cast<Logind*>(userdata);
    if (self->fromLogin(m)) {
        // Recorded as well as emitted, so a LockedHint change to the same value that follows does
        // not emit a second event.
        self->locked_ = true;
        self->events_.emit(SessionEvent::locked);
    }
    return 0;
}

int Logind::onUnlock(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto* self = static_cast<Logind*>(userdata);
    if (self->fromLogin(m)) {
        self->locked_ = false;
        self->events_.emit(SessionEvent::unlocked);
    }
    return 0;
}

int Logind::onProperties(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto* self = static_cast<Logind*>(userdata);
    if (!self->fromLogin(m))
        return 0;
    const char* interface = nullptr;
    // The signal covers any interface of the session object; its first argument tells which one
    // changed.
    if (sd_bus_message_read(m, "s", &interface) < 0 || !interface ||
        std::strcmp(interface, sessionInterface) != 0)
        return 0;
    if (sd_bus_message_enter_container(m, 'a', "{sv}") <= 0)
        return 0;
    std::optional<bool> hint;
    // Each entry is a name and a variant. The value must be read or skipped in full before the
    // entry is left, or the next one could not be entered.
    while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
        const char* name = nullptr;
        if (sd_bus_message_read(m, "s", &name) < 0 || !name)
            return 0;
        if (std::strcmp(name, "LockedHint") == 0) {
            int value = 0;
            if (sd_bus_message_enter_container(m, 'v', "b") <= 0 || sd_bus_message_read(m, "b", &value) < 0)
                return 0;
            sd_bus_message_exit_container(m);
            hint = value != 0;
        } else if (sd_bus_message_skip(m, "v") < 0) {
            return 0;
        }
        sd_bus_message_exit_container(m);
    }
    // Applied only after the whole list was read, so a malformed message changes nothing.
    if (hint)
        self->lockedHint(*hint);
    return 0;
}

int Logind::onSleep(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto* self = static_cast<Logind*>(userdata);
    int start = 0;
    // The login manager sends true before the machine sleeps and false after it wakes.
    if (self->fromLogin(m) && sd_bus_message_read(m, "b", &start) >= 0)
        self->events_.emit(start ? SessionEvent::sleeping : SessionEvent::woke);
    return 0;
}

} // namespace px
