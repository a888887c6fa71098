#include "app/account/LoginModel.h"

#include "kit/api/AccountSession.h"
#include "kit/api/LoginCode.h"
#include "kit/core/Clock.h"
#include "kit/onboarding/OnboardingText.h"

#include <cmath>

namespace px {

namespace {

// Without an answer the user is asked to check the network, unless it is the service on this very
// machine that is missing: its message names it, and the network is not to blame.
std::string loginErrorText(const APIError& e) {
    if (e.status == APIError::offline && !e.localService)
        return std::string(OnboardingText::offline);
    return e.message;
}

// The length of the horizontal space at `i` (a Unicode space separator or a tab), 0 when none.
std::size_t spaceAt(const std::string& s, std::size_t i) {
    auto u = [&](std::size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
    if (u(i) == ' ' || u(i) == '\t')
        return 1;
    if (u(i) == 0xC2 && u(i + 1) == 0xA0)
        return 2; // no-break space
    if (u(i) == 0xE1 && u(i + 1) == 0x9A && u(i + 2) == 0x80)
        return 3; // ogham space mark
    if (u(i) == 0xE2 && u(i + 1) == 0x80 && ((u(i + 2) >= 0x80 && u(i + 2) <= 0x8A) || u(i + 2) == 0xAF))
        return 3; // en quad ... hair space, narrow no-break space
    if (u(i) == 0xE2 && u(i + 1) == 0x81 && u(i + 2) == 0x9F)
        return 3; // medium mathematical space
    if (u(i) == 0xE3 && u(i + 1) == 0x80 && u(i + 2) == 0x80)
        return 3; // ideographic space
    return 0;
}

// The start of the UTF-8 sequence that ends just before `end`.
std::size_t previousStart(const std::string& s, std::size_t end) {
    std::size_t i = end - 1;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
        --i;
    return i;
}

} // namespace

LoginModel::LoginModel(AccountSession& session, const WallClock& clock) : session_(session), clock_(clock) {}

LoginModel::~LoginModel() = default;

std::string LoginModel::trimmed(const std::string& text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        auto n = spaceAt(text, begin);
        if (!n)
            break;
        begin += n;
    }
    std::size_t end = text.size();
    while (end > begin) {
        auto start = previousStart(text, end);
        if (spaceAt(text, start) != end - start)
            break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

void LoginModel::setEmail(std::string email) {
    email_ = std::move(email);
    changed.emit();
}

void LoginModel::setCode(std::string code) {
    code_ = std::move(code);
    // Once the field no longer holds a whole code, the same code may be sent again when typed anew.
    if (!LoginCode::isComplete(code_))
        lastChecked_.reset();
    changed.emit();
}

void LoginModel::setStep(Step step) {
    step_ = step;
    changed.emit();
}

void LoginModel::setMessage(std::optional<std::string> message) {
    message_ = std::move(message);
    changed.emit();
}

void LoginModel::setResendAt(std::optional<double> at) {
    resendAt_ = at;
    changed.emit();
}

long long LoginModel::resendRemaining(double now) const {
    if (!resendAt_)
        return 0;
    double left = std::ceil(*resendAt_ - now);
    return left < 1 ? 0 : static_cast<long long>(left);
}

void LoginModel::sendCode(bool again) {
    auto address = trimmed(email_);
    if (address.find('@') == std::string::npos) {
        message_ = std::string(OnboardingText::emailMissing);
        changed.emit();
        return;
    }
    if (busy_)
        return;
    busy_ = true;
    message_.reset();
    info_.reset();
    changed.emit();
    std::weak_ptr<bool> alive = alive_;
    session_.requestCode(address, [this, alive, again, address](APIResult<std::optional<std::string>> r) {
        if (alive.expired())
            return;
        if (r) {
            step_ = Step::code;
            code_.clear();
            lastChecked_.reset();
            resendAt_ = clock_.now() + resendDelay;
            sentTo_ = address;
            devCode_ = *r;
            if (again)
                info_ = std::string(OnboardingText::resent);
        } else {
            message_ = loginErrorText(r.error());
        }
        busy_ = false;
        changed.emit();
    });
}

void LoginModel::verify() {
    auto digits = LoginCode::digits(code_);
    if (digits.size() != LoginCode::length) {
        message_ = codeLength;
        changed.emit();
        return;
    }
    if (busy_)
        return;
    busy_ = true;
    message_.reset();
    info_.reset();
    lastChecked_ = digits;
    changed.emit();
    // The code belongs to the address it was sent to, not to what the field says since.
    auto address = sentTo_ ? *sentTo_ : trimmed(email_);
    std::weak_ptr<bool> alive = alive_;
    session_.verify(address, digits, [this, alive](APIResult<void> r) {
        if (alive.expired())
            return;
        if (r) {
            step_ = Step::email;
        } else {
            if (r.error().status == APIError::offline) {
                // The code never reached the service: the same code may go again.
                message_ = loginErrorText(r.error());
                lastChecked_.reset();
            } else {
                message_ = r.error().message;
            }
            code_.clear();
            ++shakes_;
        }
        busy_ = false;
        changed.emit();
    });
}

void LoginModel::submitCode() {
    auto digits = LoginCode::digits(code_);
    if (digits.size() != LoginCode::length || busy_ || (lastChecked_ && *lastChecked_ == digits))
        return;
    verify();
}

void LoginModel::otherAddress() {
    step_ = Step::email;
    message_.reset();
    info_.reset();
    code_.clear();
    lastChecked_.reset();
    devCode_.reset();
    changed.emit();
}

} // namespace px
