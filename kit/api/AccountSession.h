#pragma once
#include "kit/api/APIClient.h"
#include "kit/api/DeletionRequest.h"
#include "kit/core/Signal.h"
#include "kit/onboarding/OnboardingStatus.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace px {

class Background;
class MainQueue;
class WallClock;

// The signed-in account: e-mail, token (kept by the client), the one-off notice after a forced
// sign-out, the pending deletion request, sign-in by e-mail code, sign-out, and the text for any
// error of the service. Lives on the main thread; requests run on the background and their
// results come back on the main queue.
class AccountSession {
  public:
    static constexpr const char* emailKey = "Purrmanorix.account.email";
    static constexpr const char* deletionKey = "Purrmanorix.account.deletion";
    // Stands for the account while a local test server and a test token are in use.
    static constexpr const char* testEmail = "test@purrmanorix.invalid";
    static constexpr const char* expiredNotice = "Die Anmeldung ist abgelaufen. Bitte melde dich neu an.";
    static constexpr const char* notSignedIn = "Du bist nicht angemeldet.";

    // The user defaults the session keeps its e-mail and deletion request in.
    struct Storage {
        std::function<std::optional<nlohmann::json>(const std::string& key)> read;
        std::function<void(const std::string& key, std::optional<nlohmann::json> value)> write;
    };

    AccountSession(APIClient& client, Storage storage, MainQueue& queue, Background& background,
                   const WallClock& clock);

    // Brings back the signed-in state of the last run (the token must already be in the client).
    void restore();

    bool isSignedIn() const;
    const std::optional<std::string>& email() const { return email_; }
    const std::optional<std::string>& notice() const { return notice_; }
    void setNotice(std::optional<std::string> notice);
    const std::optional<DeletionRequest>& deletion() const { return deletion_; }
    const std::optional<OnboardingStatus>& signInStatus() const { return signInStatus_; }
    APIClient& client() { return client_; }
    // Changes with every sign-in and sign-out: work that started under one value and finds
    // another has outlived its session.
    std::uint64_t epoch() const { return epoch_; }

    // Asks the service to mail a code; a local server's development code comes back.
    void requestCode(const std::string& email,
                     std::function<void(APIResult<std::optional<std::string>>)> done);
    // Signs in with the code.
    void verify(const std::string& email, const std::string& code, std::function<void(APIResult<void>)> done);
    // Signs out; the app's sign-out action passes false.
    void signOut(bool expired);
    // Whether a logout request sent by a sign-out is still on its way (it is never waited for,
    // except by a program that is about to end).
    bool logoutPending() const { return *logoutsInFlight_ > 0; }
    // The text to show for an error; a 401 for the token in use signs out first.
    std::string handle(const APIError& error);

    // The deletion request.
    void requestDeletion(std::function<void(APIResult<DeletionRequest>)> done);
    void refreshDeletion(std::function<void()> done = {});
    void withdrawDeletion(std::function<void(APIResult<void>)> done);

    std::function<void()> onSignIn;
    std::function<void()> onSignOut;
    // Announced after every change of the e-mail, notice, deletion request or sign-in status.
    Signal<> changed;

  private:
    void signOut(bool gone, bool expired);
    void setDeletion(std::optional<DeletionRequest> d);
    void restoreDeletion();
    void sendLogout(const std::string& token);
    APIError deletionError(const APIError& e);
    // A call on me/delete-request; `done` learns whether the session it was made in is still on.
    void deletionCall(const char* method, std::optional<nlohmann::json> body,
                      std::function<void(APIResult<std::string>, bool current)> done);
    std::int64_t nowMs() const;

    APIClient& client_;
    Storage storage_;
    MainQueue& queue_;
    Background& background_;
    const WallClock& clock_;

    std::optional<std::string> email_;
    std::optional<std::string> notice_;
    std::optional<DeletionRequest> deletion_;
    std::optional<OnboardingStatus> signInStatus_;
    // Counts sign-ins and sign-outs: an answer that arrives for an earlier session is not applied.
    std::uint64_t epoch_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Counted down on the request's own thread, which may outlive the session.
    std::shared_ptr<std::atomic<int>> logoutsInFlight_ = std::make_shared<std::atomic<int>>(0);
};

} // namespace px
