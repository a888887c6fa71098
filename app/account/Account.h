#pragma once
#include "app/account/KeptHousehold.h"
#include "kit/api/APIClient.h"
#include "kit/api/AccountSession.h"
#include "kit/api/CatSync.h"
#include "kit/core/Signal.h"
#include "platform/OwnService.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace px {

class AppSettings;
class Background;
class Defaults;
class DogStore;
class Keychain;
class Session;
class MainQueue;
class WallClock;

// The app's account side: configures the client for this computer, keeps the session token in
// the keychain (off the main thread), restores the session at start, runs the profile sync over
// the settings' pets and reacts to sign-in and sign-out.
class Account {
  public:
    // The service this program talks to out of the box: px-service on this machine.
    static constexpr const char* localServiceBase = "http://127.0.0.1:8741";
    static constexpr const char* deviceNameKey = "Purrmanorix.deviceName";
    static constexpr const char* keychainUnavailable =
        "Der Schlüsselbund ist nicht erreichbar. Die Anmeldung gilt nur, bis Purrmanorix beendet wird.";

    struct Parts {
        Defaults& defaults;
        MainQueue& queue;
        Background& requests;
        // Keychain calls run here one after the other, so a save and a later removal never swap.
        Background& keychainQueue;
        Keychain& keychain;
        const WallClock& clock;
        AppSettings* settings = nullptr; // its pet list leaves with a sign-out
        std::string systemName;          // this computer's name when the user gave none
        std::string defaultBase = localServiceBase;
        // The user's own service's socket, which the default base goes to; and a wait until that
        // service answers, run off the main thread before the session is restored.
        std::optional<std::string> localSocket;
        std::function<void()> awaitService;
        // How that service is doing, and a signal on its changes (main thread); none: the program
        // keeps no service of its own.
        std::function<OwnServiceStatus()> serviceStatus = nullptr;
        Signal<>* serviceChanged = nullptr;
        // Whether no service program is there to start on that socket (asked off the main thread).
        std::function<bool()> serviceMissing;
        // Where a forced sign-out keeps the household it takes off this computer; empty: nowhere.
        std::filesystem::path keptFolder;
        // Follows the account's dogs; its hidden dogs are forgotten at sign-out.
        DogStore* dogs = nullptr;
        // The live state of the pets on the roster, and where the state from elsewhere goes.
        std::function<PetState::Map()> catState;
        std::function<void(const PetState::Map&)> adoptState;
        // Seconds between two sync runs, and from a local edit to its push.
        double syncInterval = 60;
        double editDelay = 2;
        // Sleep and wake: the sync's loop starts over at wake; none: no such events.
        Session* session = nullptr;
    };

    explicit Account(Parts parts);
    ~Account();
    static Account& shared();

    // Reads the token from the keychain, then restores the session and installs the hooks.
    // Called once at launch.
    void start();
    bool started() const { return started_; }

    APIClient& client() { return *client_; }
    AccountSession& session() { return *session_; }
    CatSync& sync() { return *sync_; }

    // Set when the keychain could not be read at start or could not keep the token: a sign-in lasts
    // this run only. It stays through a sign-out, for the next sign-in, until the keychain keeps one.
    const std::optional<std::string>& storageNotice() const { return storageNotice_; }
    // The address of the account that a forced sign-out ended in this run (none after a sign-in).
    const std::optional<std::string>& lastEmail() const { return lastEmail_; }
    // Whether a token is still being written to or removed from the keychain.
    bool keychainBusy() const { return *keychainJobs_ > 0; }

    // Announced when the session or the storage notice changes.
    Signal<> changed;
    // After every sign-in and sign-out (the session's hooks), and once the session came back from
    // the keychain at start.
    Signal<> didSignIn;
    Signal<> didSignOut;
    Signal<> didRestore;
    bool restored() const { return restored_; }
    // Restored, or no longer waited for: the program then goes on signed out (a late answer of the
    // keychain still restores the session).
    bool known() const { return restored_ || gaveUp_; }
    void stopWaiting();

  private:
    void persist(const std::string& account, std::optional<std::string> token);
    void signedIn();
    void signedOut();
    // After a change of the settings: a change of the pets that the sync did not write itself
    // goes out a moment later.
    void catsEdited();
    // A forced sign-out keeps the pets it takes away (false when they could not be kept); a
    // sign-in to that account brings back those that the account lacks.
    std::optional<KeptHousehold::Kept> leavingHousehold() const;
    bool keepHousehold(const KeptHousehold::Kept& household);
    void bringBackKept();

    Parts parts_;
    std::unique_ptr<APIClient> client_;
    std::unique_ptr<AccountSession> session_;
    std::unique_ptr<CatSync> sync_;
    // The list the sync itself last wrote into the settings.
    std::optional<std::vector<CatProfile>> applied_;
    std::vector<CatProfile> lastCats_;
    // The signed-in account's address, still known when a sign-out has cleared the session's.
    std::optional<std::string> email_;
    // A household a forced sign-out could not keep in a file (a full disk): its cats stayed in the
    // settings; it is written again at the next sign-in.
    std::optional<KeptHousehold::Kept> unkept_;
    // Kept dogs on their way back to the account, handed to the sync at sign-in.
    std::vector<CatProfile> keptDogs_;
    std::optional<std::string> lastEmail_;
    Connection syncChanged_, dogsChanged_, settingsChanged_;
    std::optional<std::string> storageNotice_;
    Connection sessionChanged_, wake_, service_;
    bool serviceAnswers_ = true;
    bool started_ = false;
    bool restored_ = false;
    bool gaveUp_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Counted down on the keychain's thread, which outlives this object.
    std::shared_ptr<std::atomic<int>> keychainJobs_ = std::make_shared<std::atomic<int>>(0);
};

} // namespace px
