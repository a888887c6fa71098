// The login manager on a private bus: a dbus-daemon of the test's own and a stand-in login
// manager that this test serves itself.
#include "platform/linux/Logind.h"
#include "../app/SensesFixture.h"
#include "../common/TempDir.h"
#include "../x11/TestDisplay.h"
#include "app/senses/Greeter.h"
#include "kit/core/Clock.h"
#include "kit/core/Environment.h"
#include "kit/core/MainQueue.h"
#include "platform/linux/LinuxSession.h"

#include <systemd/sd-bus.h>

#include <gtest/gtest.h>

#include <fstream>

using namespace px;
using namespace px::test;

namespace {

constexpr const char* sessionPath = "/org/freedesktop/login1/session/_31";

// A bus daemon that lets anyone own any name, on a socket in a folder of its own.
struct PrivateBus {
    TempDir dir{"px-bus"};
    ChildProcess daemon;
    std::string address;

    // The daemon prints its address on standard output, and reading that line tells the test where
    // to connect. If no line comes, `address` stays empty and SetUp stops the test. With --nofork
    // the daemon stays the process that was started, so `daemon` refers to it and not to a parent
    // that has already ended.
    PrivateBus() {
        auto config = dir.path / "bus.conf";
        std::ofstream(config)
            << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <listen>unix:path=)"
            << (dir.path / "bus").string() << R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
    <allow own="*"/>
    <allow user="*"/>
  </policy>
</busconfig>
)";
        daemon = ChildProcess(
            {"dbus-daemon", "--config-file=" + config.string(), "--nofork", "--print-address=1"}, "");
        if (auto line = daemon.line())
            address = *line;
    }

    // Opens a new connection that the caller owns, or gives nullptr on failure. Each call is a
    // peer of its own with its own unique name, which OnlyTheLoginManagerCanUnlock depends on.
    sd_bus* client() const {
        sd_bus* bus = nullptr;
        if (sd_bus_new(&bus) < 0)
            return nullptr;
        sd_bus_set_address(bus, address.c_str());
        // Makes sd-bus say Hello to the daemon on start; without it the connection would be
        // treated as a direct link to a peer and get no name.
        sd_bus_set_bus_client(bus, 1);
        if (sd_bus_start(bus) < 0) {
            sd_bus_unref(bus);
            return nullptr;
        }
        return bus;
    }
};

// Serves GetSession and the session's LockedHint, and sends the login manager's signals.
struct StandInLogin {
    sd_bus* bus = nullptr;
    sd_bus_slot* managerSlot = nullptr;
    sd_bus_slot* sessionSlot = nullptr;
    int lockedHint = 0;

    // Answers with the same session whatever id is asked for.
    static int getSession(sd_bus_message* m, void*, sd_bus_error*) {
        return sd_bus_reply_method_return(m, "o", sessionPath);
    }
    // `self` is the pointer registered with the table; the property's offset of 0 leaves it
    // unchanged. The type "b" is read as an int, hence the type of `lockedHint`.
    static int getLockedHint(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                             void* self, sd_bus_error*) {
        return sd_bus_message_append(reply, "b", static_cast<StandInLogin*>(self)->lockedHint);
    }

    // Adds both objects before it asks for the name, so whoever sees the name appear can already
    // call them. `this` is registered with sd-bus, so the object must stay where it is. When no
    // connection is made, `bus` stays null and nothing is served.
    explicit StandInLogin(const PrivateBus& b, bool lockedAtStart = false) : lockedHint(lockedAtStart) {
        bus = b.client();
        if (!bus)
            return;
        // Static, since sd-bus keeps a pointer to the table and reads it for as long as the slot
        // lives.
        static const sd_bus_vtable manager[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("GetSession", "s", "o", getSession, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_SIGNAL("PrepareForSleep", "b", 0),
            SD_BUS_VTABLE_END,
        };
        static const sd_bus_vtable session[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_PROPERTY("LockedHint", "b", getLockedHint, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
            SD_BUS_SIGNAL("Lock", "", 0),
            SD_BUS_SIGNAL("Unlock", "", 0),
            SD_BUS_VTABLE_END,
        };
        sd_bus_add_object_vtable(bus, &managerSlot, "/org/freedesktop/login1",
                                 "org.freedesktop.login1.Manager", manager, this);
        sd_bus_add_object_vtable(bus, &sessionSlot, sessionPath, "org.freedesktop.login1.Session", session,
                                 this);
        sd_bus_request_name(bus, Logind::service, 0);
    }
    // The slots go before the bus they belong to; unref of a null slot does nothing, so a failed
    // connection needs no case of its own. The flush sends what is still queued.
    ~StandInLogin() {
        sd_bus_slot_unref(managerSlot);
        sd_bus_slot_unref(sessionSlot);
        if (bus)
            sd_bus_flush_close_unref(bus);
    }

    void signal(const char* member) {
        sd_bus_emit_signal(bus, sessionPath, "org.freedesktop.login1.Session", member, "");
    }
    // The value must be stored first: sd-bus calls getLockedHint while it builds the signal and
    // sends the value along, so the other order would announce the old state.
    void hint(bool locked) {
        lockedHint = locked;
        sd_bus_emit_properties_changed(bus, sessionPath, "org.freedesktop.login1.Session", "LockedHint",
                                       nullptr);
    }
    // True announces that the machine is about to sleep, false that it has woken.
    void sleep(bool start) {
        sd_bus_emit_signal(bus, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                           "PrepareForSleep", "b", int(start));
    }
};

// Serves both ends until `done` holds (or `seconds` pass).
bool pump(StandInLogin* login, Logind& logind, const std::function<bool()>& done, double seconds = 5) {
    // Both ends run on this one thread, so neither may block waiting for the other; the loop gives
    // them turns.
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        // Drained until nothing is left, because sd-bus may hold messages it has already read from
        // the socket, and poll would not report those.
        if (login && login->bus)
            while (sd_bus_process(login->bus, nullptr) > 0) {
            }
        logind.dispatch();
        if (done())
            return true;
        // Built anew each round, since the events wanted change with what is queued. With no
        // descriptors at all, poll is just a pause of 20 ms, and that limit also keeps `done` and
        // the deadline checked when the bus is silent.
        std::vector<pollfd> fds;
        if (logind.fd() >= 0)
            fds.push_back({logind.fd(), short(POLLIN | (logind.wantsWrite() ? POLLOUT : 0)), 0});
        if (login && login->bus)
            fds.push_back({sd_bus_get_fd(login->bus), short(sd_bus_get_events(login->bus)), 0});
        ::poll(fds.data(), fds.size(), 20);
    }
    // One last look, for a condition that came true during the final wait.
    return done();
}

struct LogindTest : ::testing::Test {
    PrivateBus bus;
    // Set only once the daemon's address is known. Logind::connect must come after that, or it
    // would look for the machine's own system bus.
    std::optional<ScopedEnv> systemBus;
    void SetUp() override {
        ASSERT_FALSE(bus.address.empty()) << "dbus-daemon did not start";
        systemBus.emplace("DBUS_SYSTEM_BUS_ADDRESS", bus.address);
    }
};

} // namespace

TEST_F(LogindTest, LockAndUnlockReachTheGreeter) {
    StandInLogin login(bus);
    ASSERT_TRUE(login.bus);
    auto logind = Logind::connect();
    ASSERT_TRUE(logind) << logind.error().describe();
    // A signal sent before Logind has subscribed would be lost, so nothing is sent until it is
    // watching.
    ASSERT_TRUE(pump(&login, **logind, [&] { return (*logind)->watching(); }));
    EXPECT_EQ((*logind)->sessionPath(), sessionPath);

    LinuxSession session(nullptr, logind->get());
    FakeMediaClock media;
    VirtualMainQueue queue(&media);
    FakeWallClock wall;
    RecordingPets pets;
    std::vector<std::string> notes;
    FakeEnvironment environment;
    Greeter greeter({session, queue, wall, environment, [&](std::string_view t) { notes.emplace_back(t); }});
    greeter.setPets(&pets);
    greeter.start();

    std::vector<SessionEvent> seen;
    auto c = session.events().connect([&](SessionEvent e) { seen.push_back(e); });
    // `n` is the total since the start, not the number of new events: 1 after the lock, 2 after
    // the unlock, 6 after the four that follow.
    auto waitFor = [&](std::size_t n) { return pump(&login, **logind, [&] { return seen.size() >= n; }); };

    login.signal("Lock");
    ASSERT_TRUE(waitFor(1));
    EXPECT_TRUE(greeter.screenLocked());
    // The ten minutes pass only on the fake wall clock, and the greeting's 600 s comes from there.
    wall.advance(600);
    login.signal("Unlock");
    ASSERT_TRUE(waitFor(2));
    EXPECT_FALSE(greeter.screenLocked());
    EXPECT_EQ(notes, std::vector<std::string>{"greeting after 600 s"});
    queue.advance(1);
    EXPECT_EQ(pets.greetings, std::vector<double>{600});

    // A screen locker's hint and the machine's sleep arrive the same way.
    login.hint(true);
    // All four are sent before either end is pumped. The bus keeps one sender's messages in order,
    // and each hint carries the value it had when sent, so the later false does not overwrite the
    // earlier true.
    login.sleep(true);
    login.sleep(false);
    login.hint(false);
    ASSERT_TRUE(waitFor(6));
    EXPECT_EQ(seen, (std::vector<SessionEvent>{SessionEvent::locked, SessionEvent::unlocked,
                                               SessionEvent::locked, SessionEvent::sleeping,
                                               SessionEvent::woke, SessionEvent::unlocked}));
}

// The bus policy lets anyone send anything, so the daemon does not stop the forged signal; it has
// to be turned down on Logind's side, by its sender.
TEST_F(LogindTest, OnlyTheLoginManagerCanUnlock) {
    StandInLogin login(bus);
    auto logind = Logind::connect();
    ASSERT_TRUE(logind);
    ASSERT_TRUE(pump(&login, **logind, [&] { return (*logind)->watching(); }));
    std::vector<SessionEvent> seen;
    auto c = (*logind)->events().connect([&](SessionEvent e) { seen.push_back(e); });

    // Another program on the bus sends the same signal from the same path.
    sd_bus* other = bus.client();
    ASSERT_TRUE(other);
    sd_bus_emit_signal(other, sessionPath, "org.freedesktop.login1.Session", "Unlock", "");
    // Nothing pumps this connection, so the signal has to be pushed out here.
    sd_bus_flush(other);
    // That nothing arrives can only be shown by waiting: the condition never holds, so pump runs
    // its full half second and its result is of no use.
    pump(
        &login, **logind, [] { return false; }, 0.5);
    EXPECT_TRUE(seen.empty());
    sd_bus_flush_close_unref(other);

    // The same signal from the name's owner does arrive, which shows that the silence before was
    // due to the sender.
    login.signal("Unlock");
    EXPECT_TRUE(pump(&login, **logind, [&] { return !seen.empty(); }));
}

// No signal is sent here: the event can only come from Logind reading LockedHint. The listener is
// connected before the first pump so that it cannot miss it.
TEST_F(LogindTest, ALockedSessionAtStartCountsAsLocked) {
    StandInLogin login(bus, true);
    auto logind = Logind::connect();
    ASSERT_TRUE(logind);
    std::vector<SessionEvent> seen;
    auto c = (*logind)->events().connect([&](SessionEvent e) { seen.push_back(e); });
    EXPECT_TRUE(pump(&login, **logind, [&] { return !seen.empty(); }));
    EXPECT_EQ(seen, std::vector<SessionEvent>{SessionEvent::locked});
}

// The bus is there but nobody owns the login manager's name, so connect succeeds and the absence
// shows only once the bus has been pumped.
TEST_F(LogindTest, WithoutALoginManagerItStaysQuiet) {
    auto logind = Logind::connect();
    ASSERT_TRUE(logind);
    EXPECT_TRUE(pump(nullptr, **logind, [&] { return (*logind)->unavailable(); }));
    EXPECT_FALSE((*logind)->watching());
}

// Needs no daemon, hence no fixture: the address names a socket that does not exist, so connect
// itself fails.
TEST(Logind, WithoutABusConnectFails) {
    TempDir dir("px-nobus");
    ScopedEnv systemBus("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + (dir.path / "none").string());
    auto logind = Logind::connect();
    EXPECT_FALSE(logind);
}
