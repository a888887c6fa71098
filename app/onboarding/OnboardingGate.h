#pragma once
#include "app/onboarding/OnboardingModel.h"
#include "kit/core/Signal.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace px {

class AccountSession;
class Defaults;
class MainQueue;
class OnboardingService;

// Where the onboarding window lives: the Qt window in the program, a recorder in tests.
class OnboardingWindowHost {
  public:
    virtual ~OnboardingWindowHost() = default;
    // Builds the window for the model (860 × 560, centred, not closable by the user).
    virtual void open(OnboardingModel& model) = 0;
    // Activates the program and brings the window to the front.
    virtual void front() = 0;
    // Closes the window, fading it out over 0.45 s when asked (never with reduce motion).
    virtual void close(bool fading) = 0;
};

// Keeps the program locked until the signed-in account has completed onboarding: knows whether it
// has, asks the service when it cannot tell, opens and closes the onboarding window and hands the
// desktop to the pets when onboarding ends. Main thread only.
//
// The program is unlocked exactly when an account is signed in and onboarding is `completed` or
// still `checking`.
class OnboardingGate {
  public:
    static constexpr const char* onboardedKey = "Purrmanorix.onboarded";
    // Whose completion the flag stands for: a flag of another account counts as absent.
    static constexpr const char* onboardedAccountKey = "Purrmanorix.onboarded.account";
    static constexpr const char* welcomedKey = "Purrmanorix.welcomed";
    static constexpr double showDelay = 0.6;
    static constexpr double introDelay = 0.8;

    struct Context {
        Context(MainQueue& queue, Defaults& defaults, AccountSession& session, OnboardingService& api,
                OnboardingWindowHost& window,
                std::function<std::unique_ptr<OnboardingModel>(OnboardingModel::Step)> makeModel)
            : queue(queue), defaults(defaults), session(session), api(api), window(window),
              makeModel(std::move(makeModel)) {}
        MainQueue& queue;
        Defaults& defaults;
        AccountSession& session;
        OnboardingService& api;
        OnboardingWindowHost& window;
        // A new model for the window, on the given first step.
        std::function<std::unique_ptr<OnboardingModel>(OnboardingModel::Step)> makeModel;
        std::function<std::size_t()> catCount;
        // The pets leave (or come back) according to the lock.
        std::function<void(bool animated)> updateAway;
        std::function<void()> refreshIcon;
        std::function<void()> closePanel;
        std::function<void()> closeSettings;
        std::function<void()> clearHiddenDogs;
        // Places the pets presence puts on this computer (absent: all of them).
        std::function<void()> applyPresence;
        // Pets elsewhere are called over as arrivals for two minutes.
        std::function<void()> welcomeArrivals;
        // Whether the introduction fits what presence knows: no places known, or a pet here.
        std::function<bool()> presenceAllowsIntro;
        std::function<bool()> isAway;
        std::function<void()> startIntro;
        std::function<void(std::string_view)> note;
        // "PX_TEST_SIGNOUT": a sign-out does not reopen the window.
        bool testSignOut = false;
        // The test hooks that walk or key through a new window (each does nothing unless asked).
        std::function<void(OnboardingModel&)> autoRun;
        std::function<void(OnboardingModel&)> pressKeys;
    };

    explicit OnboardingGate(Context context);
    ~OnboardingGate();
    OnboardingGate(const OnboardingGate&) = delete;
    OnboardingGate& operator=(const OnboardingGate&) = delete;

    bool completed() const { return completed_; }
    bool checking() const { return checking_; }
    bool locked() const;
    bool windowOpen() const { return windowOpen_; }
    OnboardingModel* model() const { return model_.get(); }
    bool leaving = false;
    // The automatic walk-through of the test runs has run in this process (it runs once).
    bool autoRan = false;

    // At launch, after every other part started: true when the program is locked.
    bool start();
    bool started() const { return started_; }
    void show();
    // The account's hooks.
    void signedIn();
    void signedOut();
    // The session came back from the keychain after start (the lock is read again).
    void accountRestored();

    // After every change of the lock or the window.
    Signal<> changed;

  private:
    bool storedCompletion() const;
    void storeCompletion();
    void check();
    void finish();
    void closeWindow(bool fading);
    void lockDown();
    void note(const std::string& line);

    Context c_;
    bool completed_ = false;
    bool checking_ = false;
    bool windowOpen_ = false;
    bool started_ = false;
    std::unique_ptr<OnboardingModel> model_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace px
