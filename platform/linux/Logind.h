#pragma once
#include "kit/core/Error.h"
#include "kit/core/Signal.h"
#include "platform/PollSource.h"
#include "platform/Session.h"

#include <systemd/sd-bus.h>

#include <memory>
#include <string>

namespace px {

// The login manager (systemd-logind, or elogind) on the system bus: this session's screen lock
// (the Lock and Unlock signals and the LockedHint property that screen lockers set) and the
// machine's sleep (PrepareForSleep). Nothing waits: the session is looked up with an asynchronous
// call and everything arrives through dispatch() on the main loop.
//
// Only messages from the process that owns the login manager's name count; another program on
// the bus cannot fake a lock or an unlock.
class Logind final : public PollSource {
  public:
    static constexpr const char* service = "org.freedesktop.login1";

    // Connects to the system bus ($DBUS_SYSTEM_BUS_ADDRESS, else the standard socket) and asks the
    // login manager for the session of this process (or, outside any session, the user's
    // graphical one). Fails only when there is no bus.
    static Result<std::unique_ptr<Logind>> connect();
    ~Logind() override;
    Logind(const Logind&) = delete;
    Logind& operator=(const Logind&) = delete;

    int fd() const override;
    bool wantsWrite() const override;
    std::optional<double> timeout() const override;
    void dispatch() override;

    Signal<SessionEvent>& events() { return events_; }
    // The session's object path, once the login manager told it.
    const std::string& sessionPath() const { return sessionPath_; }
    // True once the login manager answered and the bus passes on its signals.
    bool watching() const { return watching_; }
    // True when the bus has no login manager for us (logged once); the lock then goes unseen.
    bool unavailable() const { return unavailable_; }

  private:
    explicit Logind(sd_bus* bus);
    void giveUp(const std::string& why);
    void watch(sd_bus_message* reply);
    bool fromLogin(sd_bus_message* m) const;
    void lockedHint(bool locked);

    static int onSession(sd_bus_message* m, void* self, sd_bus_error* error);
    static int onInstalled(sd_bus_message* m, void* self, sd_bus_error* error);
    static int onLockedHint(sd_bus_message* m, void* self, sd_bus_error* error);
    static int onLock(sd_bus_message* m, void* self, sd_bus_error* error);
    static int onUnlock(sd_bus_message* m, void* self, sd_bus_error* error);
    static int onProperties(sd_bus_message* m, void* self, sd_bus_error* error);
    static int onSleep(sd_bus_message* m, void* self, sd_bus_error* error);

    sd_bus* bus_ = nullptr;
    std::vector<sd_bus_slot*> slots_;
    std::string owner_; // the unique bus name of the login manager
    std::string sessionPath_;
    std::optional<bool> locked_;
    int pendingMatches_ = 0;
    bool watching_ = false;
    bool unavailable_ = false;
    Signal<SessionEvent> events_;
};

} // namespace px
