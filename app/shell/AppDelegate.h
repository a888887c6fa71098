#pragma once
#include "app/core/AppParts.h"
#include "kit/core/MainQueue.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace px {

class AppSettings;
class Defaults;
class Environment;
class StatusItem;
class Updater;

// What the start-up reads of the environment, once.
struct LaunchEnvironment {
    bool intro = false;    // "PX_INTRO": introduce the pets even after the welcome
    bool testMenu = false; // "PX_TEST_MENU": open the panel 3 s after the start
    static LaunchEnvironment from(const Environment& environment);
};

// How the status item looks for a state of the household.
struct StatusLook {
    bool disabled = false;
    std::string toolTip;
    bool operator==(const StatusLook&) const = default;
};

// The application: starts every long-lived part in a fixed order, owns the status item, decides
// what a click or a second start opens, keeps the status item in step and quits in order.
class AppDelegate final : public RunningApp {
  public:
    static constexpr double introDelay = 1.2;
    static constexpr double testMenuDelay = 3.0;
    static constexpr double quietPollInterval = 2.0;
    // Presence answers within 1.5 s; this is only the backstop should it never answer.
    static constexpr double quitBackstop = 1.6;
    // How long the launch waits for the stored sign-in (the keychain may have to be started or
    // unlocked) before it decides whether the program is locked.
    static constexpr double accountWait = 6.0;

    // What the delegate works with.
    struct Context {
        MainQueue& queue;
        Defaults& defaults;
        AppSettings& settings;
        Updater& updater;
        std::function<std::unique_ptr<StatusItem>()> makeStatusItem;
        // Ends the event loop with the status.
        std::function<void(int)> exit;
    };

    AppDelegate(Context context, AppParts parts, LaunchEnvironment env);
    ~AppDelegate() override;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // The running program's delegate, if one exists.
    static AppDelegate* current();

    // The start-up, once the event loop runs.
    void applicationDidFinishLaunching();
    // A click on the status item, left or right.
    void statusItemClicked();
    void openSettings() override;
    // Another start of the program asked this one to come forward.
    void applicationShouldHandleReopen();
    // Brings the status item's look and tooltip in step with the household.
    void refreshStatusIcon() override;
    // While a speech bubble points at the status item, the item shows no tooltip: the tray would
    // open it over the bubble.
    void setToolTipHidden(bool hidden) override;
    // The stored sign-in has been read: a click made before is answered now.
    void accountRestored() override;

    // Quits in order: presence is told, then everything pending is written, then the loop ends
    // with status 0. Asking again while quitting changes nothing.
    void requestQuit() override;
    bool quitting() const { return quitting_; }
    // Something that must reach the disk before the process ends (settings, needs, items).
    void addPendingWriter(std::function<void()> write);
    // Writes everything pending now (also when the session is about to end).
    void writePending();

    bool locked() const override;
    StatusItem* statusItem() const override { return statusItem_.get(); }
    // The launch's welcome: unless the user was welcomed before (and "PX_INTRO" is not set), it
    // is marked done and the pets' introduction starts 1.2 s later. Once per run; a launch that
    // found the program locked leaves it for the unlock that a late keychain answer brings.
    void welcomeIfDue() override;

    // Locked, the tooltip says why: nobody is signed in, or the account's set-up is not finished.
    static StatusLook statusLook(bool noneHere, bool away, bool locked, bool signedIn,
                                 std::string_view awayRemaining);
    static constexpr const char* signedOutToolTip = "Purrmanorix – Nicht angemeldet";
    static constexpr const char* setUpToolTip = "Purrmanorix – Einrichtung noch nicht abgeschlossen";

  private:
    // Runs `action`, or shows the onboarding window instead while locked.
    // Before the stored sign-in is read, the last such request waits for it.
    void unlessLocked(const std::function<void()>& action);
    void finishQuit();
    // The last step of the launch: asks the gate and, when unlocked, welcomes.
    void decideLock();
    // The roster, and the away state that decides which pets show; each once.
    void startPets();
    void startAway();

    Context c_;
    AppParts parts_;
    LaunchEnvironment env_;
    std::unique_ptr<StatusItem> statusItem_;
    std::vector<std::function<void()>> writers_;
    std::optional<TimerId> quietTimer_;
    // A click or a second start made before the account was known.
    std::function<void()> waiting_;
    // Set while the launch waits for the stored sign-in; its backstop timer.
    bool deciding_ = false;
    bool petsStarted_ = false, awayStarted_ = false;
    std::optional<TimerId> accountTimer_;
    bool launched_ = false;
    bool welcomeChecked_ = false;
    bool toolTipHidden_ = false;
    bool quitting_ = false;
    bool finished_ = false;
};

} // namespace px
