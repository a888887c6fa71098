#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace px {

class StatusItem;

// How many pets presence knows of, and how many of them are on this computer.
struct PresenceCount {
    std::size_t places = 0;
    std::size_t here = 0;
};

// The parts of the program the start-up starts and the status item consults. Each part fills in
// its entries where the program is put together; an entry left empty is a part this build does not
// have, and its step is skipped.
struct AppParts {
    // The onboarding gate: created first; asked last whether the program is locked (true: locked,
    // the onboarding window shows).
    std::function<void()> createGate;
    std::function<bool()> startGate;
    std::function<void()> showOnboarding;
    // Locked unless signed in and onboarding is complete (or still being checked) for the account.
    // Without a gate nothing locks the program.
    std::function<bool()> locked;
    // Whether an account is signed in; tells the status item's tooltip why the program is locked.
    std::function<bool()> signedIn;
    // Whether the stored sign-in has been read yet (it is read off the main thread at the start).
    // Until then the lock is only provisional.
    std::function<bool()> accountKnown;
    // The stored sign-in did not come within `accountWait`: from now on the program counts as
    // signed out (a late answer still signs in).
    std::function<void()> stopWaitingForAccount;

    // The status panel: gets the status item to place itself by; opens and closes.
    std::function<void(StatusItem&)> givePanelButton;
    std::function<void()> togglePanel;
    std::function<void()> openPanel;
    // The settings window: shown (created on first use) and brought to the front.
    std::function<void()> openSettingsWindow;

    // The pet roster and frame loop; `resync` runs after every settings change.
    std::function<void()> resync;
    std::function<void()> startRoster;

    // What the program notices of the system.
    std::function<void()> startNotifications;
    std::function<void()> pollQuiet; // calls and full screen, polled every 2 s
    std::function<void()> startPower;
    std::function<void()> startGreeter;

    std::function<void()> startToys;
    std::function<void()> startAway;
    std::function<bool()> isAway;
    std::function<std::string()> awayRemaining;

    // The account, which starts sync and presence; what presence knows of where the pets are.
    std::function<void()> startAccount;
    std::function<std::optional<PresenceCount>()> presence;
    // Tells presence that this computer stops reporting; true when it will run the callback once
    // done (at the latest 1.5 s later), false when there was nothing to tell.
    std::function<bool(std::function<void()>)> quitting;

    // Snapshot and removal hooks of the test runs, in order; each does nothing unless asked.
    std::vector<std::function<void()>> testHooks;

    // The pets' introduction on the desktop.
    std::function<void()> startIntro;
};

// What the parts of the program may ask of the running application. The application's delegate
// answers; while no program runs there is none.
class RunningApp {
  public:
    virtual ~RunningApp() = default;
    // The running program's, if one exists.
    static RunningApp* current();
    // Reaches the running program, if any (for the parts that change what the icon shows).
    static void refreshStatusIconIfRunning();
    // Tells the running program, if any, that the stored sign-in has been read.
    static void accountRestoredIfRunning();

    virtual void openSettings() = 0;
    virtual void refreshStatusIcon() = 0;
    virtual void setToolTipHidden(bool hidden) = 0;
    virtual void accountRestored() = 0;
    virtual void requestQuit() = 0;
    virtual bool locked() const = 0;
    virtual StatusItem* statusItem() const = 0;
    virtual void welcomeIfDue() = 0;

  protected:
    // The application makes itself the running one, and takes itself back when it ends.
    static void setCurrent(RunningApp* app);
};

} // namespace px
