#pragma once
#include "kit/core/Signal.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace px {

class AccountSession;
class Environment;

// The request to delete the account: runs the session's deletion requests one at a time, keeps the
// result line and whether the network is usable. The account itself is only deleted once the
// user confirms the mailed link in the browser. Main thread only.
class DeleteAccountModel {
  public:
    // The test environment's switch ("PX_TEST_DELETE"): "offline" keeps the section offline,
    // "request" and "withdraw" run that request as the first model of the process is made.
    struct TestSwitch {
        std::optional<std::string> value;
        bool used = false;
        // The process's switch, read once.
        static TestSwitch& process(const Environment& environment);
    };

    DeleteAccountModel(AccountSession& session, TestSwitch& testSwitch,
                       std::function<void(const std::string&)> note);
    ~DeleteAccountModel();
    DeleteAccountModel(const DeleteAccountModel&) = delete;
    DeleteAccountModel& operator=(const DeleteAccountModel&) = delete;

    bool asking() const { return asking_; }
    bool busy() const { return busy_; }
    const std::optional<std::string>& message() const { return message_; }
    bool failed() const { return failed_; }
    bool online() const { return online_; }

    // The section came on screen: asks the service whether a request is pending.
    void appeared();
    // "Konto löschen" only asks; "E-Mail schicken" in the question confirms.
    void setAsking(bool asking);
    void confirm();
    void withdraw();
    // The user is no longer signed in: the line and the question go.
    void reset();
    // From the network watch; ignored while the test switch holds the section offline.
    void setOnline(bool online);

    Signal<> changed;

  private:
    using Done = std::function<void(std::optional<std::string> error)>;
    void run(std::optional<std::string> success, std::function<void(Done)> operation);

    AccountSession& session_;
    std::function<void(const std::string&)> note_;
    bool asking_ = false;
    bool busy_ = false;
    std::optional<std::string> message_;
    bool failed_ = false;
    bool online_ = true;
    bool heldOffline_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace px
