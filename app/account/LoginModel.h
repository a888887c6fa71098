#pragma once
#include "kit/core/Signal.h"

#include <memory>
#include <optional>
#include <string>

namespace px {

class AccountSession;
class WallClock;

// The e-mail and code sign-in: validates what the user typed, asks the session, and turns the
// outcome into the step, texts and shake count the sign-in views show. Main thread only.
class LoginModel {
  public:
    enum class Step { email, code };

    static constexpr double resendDelay = 30.0;
    static constexpr const char* codeLength = "Der Code hat 6 Ziffern.";

    LoginModel(AccountSession& session, const WallClock& clock);
    ~LoginModel();
    LoginModel(const LoginModel&) = delete;
    LoginModel& operator=(const LoginModel&) = delete;

    Step step() const { return step_; }
    const std::string& email() const { return email_; }
    const std::string& code() const { return code_; }
    bool busy() const { return busy_; }
    const std::optional<std::string>& message() const { return message_; }
    const std::optional<std::string>& info() const { return info_; }
    // Wall-clock seconds from which a new code may be asked for.
    const std::optional<double>& resendAt() const { return resendAt_; }
    int shakes() const { return shakes_; }
    // The address the last code went to: the code page names it and the code is checked for it,
    // whatever the e-mail field says by now.
    const std::optional<std::string>& sentTo() const { return sentTo_; }
    // The code a service on this machine handed back with the request (it sends no mail): the code
    // page fills it in.
    const std::optional<std::string>& devCode() const { return devCode_; }

    // The views write the two fields.
    void setEmail(std::string email);
    void setCode(std::string code);
    // For the prepared window pictures and the scripted sign-in of the test runs.
    void setStep(Step step);
    void setMessage(std::optional<std::string> message);
    void setResendAt(std::optional<double> at);

    void sendCode(bool again);
    void verify();
    // A complete code arrived in the field: checked unless it is the one checked last (an edit
    // that leaves the same six digits sends nothing again).
    void submitCode();
    void otherAddress();
    // The development code was put into the field; it is not offered twice.
    void devCodeUsed() { devCode_.reset(); }

    // Whole seconds until a new code may be asked for (rounded up), 0 when it may be now.
    long long resendRemaining(double now) const;

    // After every change of a field.
    Signal<> changed;

    // Leading and trailing spaces and tabs of any width removed; line breaks stay.
    static std::string trimmed(const std::string& text);

  private:
    AccountSession& session_;
    const WallClock& clock_;
    Step step_ = Step::email;
    std::string email_;
    std::string code_;
    bool busy_ = false;
    std::optional<std::string> message_;
    std::optional<std::string> info_;
    std::optional<double> resendAt_;
    int shakes_ = 0;
    std::optional<std::string> sentTo_;
    std::optional<std::string> devCode_;
    std::optional<std::string> lastChecked_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace px
