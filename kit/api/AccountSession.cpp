/*
 * Keeps the sign-in state of an account and carries out sign-in, sign-out and the deletion request
 * against the service. Being signed in takes both an e-mail here and a token in the client, so
 * restore, verify and signOut treat the two together. Callbacks that touch the session first check
 * that alive_ still exists, and answers about the deletion request change the state only if epoch_
 * is still the one they started with. Errors of signed-in calls pass through handle, which may
 * itself sign out.
 */
#include "kit/api/AccountSession.h"

#include "kit/api/DeletionText.h"
#include "kit/core/Background.h"
#include "kit/core/Clock.h"
#include "kit/core/MainQueue.h"

#include <cmath>

namespace px {

namespace {

// The first `n` characters (code points) of UTF-8 text.
std::string firstCharacters(const std::string& s, std::size_t n) {
    std::size_t i = 0, count = 0;
    while (i < s.size() && count < n) {
        auto c = static_cast<unsigned char>(s[i]);
        // The lead byte tells the length of the character. A byte that is no valid lead counts as
        // one, so the loop moves on with any input.
        std::size_t len = c < 0x80             ? 1
                          : (c & 0xE0) == 0xC0 ? 2
                          : (c & 0xF0) == 0xE0 ? 3
                          : (c & 0xF8) == 0xF0 ? 4
                                               : 1;
        i += len;
        ++count;
    }
    // A sequence cut off at the end of the text can push i past the size.
    return s.substr(0, std::min(i, s.size()));
}

} // namespace

AccountSession::AccountSession(APIClient& client, Storage storage, MainQueue& queue, Background& background,
                               const WallClock& clock)
    : client_(client), storage_(std::move(storage)), queue_(queue), background_(background), clock_(clock) {}

std::int64_t AccountSession::nowMs() const {
    return std::int64_t(std::llround(clock_.now() * 1000.0));
}

void AccountSession::restore() {
    email_.reset();
    if (auto stored = storage_.read(emailKey); stored && stored->is_string())
        email_ = stored->get<std::string>();
    auto token = client_.token();
    if (!token)
        email_.reset(); // the entry stays until the next sign-in or sign-out
    if (!email_ && client_.isLocal() && client_.usesTestToken())
        email_ = testEmail;
    if (!email_ && token) {
        // A token without an account is never kept.
        client_.storeToken(std::nullopt);
        // Uses the copy read at the start, since the client has just dropped its own.
        sendLogout(*token);
    }
    // restoreDeletion sets the field without announcing it; the signal below covers both the
    // e-mail and the deletion request.
    if (isSignedIn())
        restoreDeletion();
    changed.emit();
}

bool AccountSession::isSignedIn() const {
    return email_.has_value() && client_.token().has_value();
}

void AccountSession::setNotice(std::optional<std::string> notice) {
    notice_ = std::move(notice);
    changed.emit();
}

void AccountSession::requestCode(const std::string& email,
                                 std::function<void(APIResult<std::optional<std::string>>)> done) {
    auto request = client_.prepare("POST", "auth/start", {}, nlohmann::json{{"email", email}}, false);
    bool local = client_.isLocal();
    // The callback captures the flag and not the session, so it needs no alive_ check and may run
    // after the session is gone.
    APIClient::start(std::move(request), background_, queue_,
                     [local, done = std::move(done)](APIResult<std::string> r) {
                         if (!r)
                             return done(std::unexpected(r.error()));
                         std::optional<std::string> code;
                         if (local) {
                             // Parsing without exceptions gives a discarded value for broken text,
                             // which is no object; the caller then gets success without a code.
                             auto j = nlohmann::json::parse(*r, nullptr, false);
                             if (j.is_object()) {
                                 auto c = j.find("devCode");
                                 if (c != j.end() && c->is_string())
                                     code = c->get<std::string>();
                             }
                         }
                         done(code);
                     });
}

void AccountSession::verify(const std::string& email, const std::string& code,
                            std::function<void(APIResult<void>)> done) {
    nlohmann::json body = {{"email", email}, {"code", code}, {"client", client_.clientName()}};
    // Cut by code points, not bytes, so an umlaut at the limit is never split into invalid UTF-8.
    if (auto device = client_.deviceName(); device && !device->empty())
        body["device"] = firstCharacters(*device, 60);
    auto request = client_.prepare("POST", "auth/verify", {}, body, false);
    std::weak_ptr<bool> alive = alive_;
    APIClient::start(
        std::move(request), background_, queue_,
        [this, alive, done = std::move(done)](APIResult<std::string> r) {
            // With the session gone, done is not called at all.
            if (alive.expired())
                return;
            if (!r)
                return done(std::unexpected(r.error()));
            struct Answer {
                std::string email, token;
                std::optional<std::string> household;
                std::optional<bool> onboarded;
            };
            auto answer = APIClient::decode<Answer>(*r, [](const nlohmann::json& j) -> std::optional<Answer> {
                if (!j.is_object() || !j.contains("user") || !j.contains("token"))
                    return std::nullopt;
                auto& u = j.at("user");
                Answer a{u.at("email").get<std::string>(), j.at("token").get<std::string>(), {}, {}};
                // An explicit null counts the same as a missing field, here and for "onboarded".
                if (u.contains("household") && !u.at("household").is_null())
                    a.household = u.at("household").get<std::string>();
                if (u.contains("onboarded") && !u.at("onboarded").is_null())
                    a.onboarded = u.at("onboarded").get<bool>();
                return a;
            });
            if (!answer)
                return done(std::unexpected(answer.error()));
            // Raised before anything is announced, so that a call started by a listener below
            // already belongs to the new session.
            ++epoch_;
            client_.storeToken(answer->token);
            storage_.write(emailKey, answer->email);
            // The status hangs on "onboarded" alone: a household without it is dropped. Without
            // the field the old status is cleared, so none is left over from an earlier sign-in.
            if (answer->onboarded) {
                OnboardingStatus status;
                if (answer->household)
                    status.household = household::fromServer(*answer->household);
                status.completed = *answer->onboarded;
                signInStatus_ = status;
            } else {
                signInStatus_.reset();
            }
            email_ = answer->email;
            notice_.reset();
            // Token, e-mail, status and notice are all in place by now, so listeners see a
            // complete sign-in. onSignIn follows, and the caller's done comes last.
            changed.emit();
            if (onSignIn)
                onSignIn();
            done({});
        });
}

// An expired session is also gone on the server, so one flag answers both questions; with false a
// logout request is sent and no notice is left.
void AccountSession::signOut(bool expired) {
    signOut(expired, expired);
}

void AccountSession::signOut(bool gone, bool expired) {
    // Copied before the client's token is cleared, because the logout request at the end still
    // needs it.
    auto token = client_.token();
    bool deleted = false;
    // Must be read before setDeletion clears the request. A session that ends by expiry while a
    // deletion request is still open is taken to mean that the account was deleted, and the notice
    // says so; once expiresAt has passed it is an ordinary expiry.
    if (expired && deletion_ && deletion_->expiresAt > nowMs())
        deleted = true;
    ++epoch_;
    // This already emits changed, while e-mail and token are still set; the emit further down
    // announces the finished sign-out.
    setDeletion(std::nullopt);
    client_.storeToken(std::nullopt);
    storage_.write(emailKey, std::nullopt);
    signInStatus_.reset();
    email_.reset();
    if (deleted)
        notice_ = DeletionText::deleted;
    else if (expired)
        notice_ = expiredNotice;
    else
        notice_.reset();
    changed.emit();
    if (onSignOut)
        onSignOut();
    // Sent last, when the local sign-out is complete, and skipped when the server has already
    // ended the session.
    if (token && !gone)
        sendLogout(*token);
}

void AccountSession::sendLogout(const std::string& token) {
    // Nobody waits for it: a sign-out never fails and never waits for the network.
    ++*logoutsInFlight_;
    // The request is prepared here, on the calling thread. The task holds only that request and a
    // share of the counter, never the session itself.
    background_.run([request = client_.prepareLogout(token), inFlight = logoutsInFlight_] {
        (void)APIClient::perform(request);
        --*inFlight;
    });
}

// Returns the message unchanged in every case; signing out is a side effect that is finished
// before the caller shows the text. A 401 to a request that carried no token (tag 0) never ends
// the session.
std::string AccountSession::handle(const APIError& error) {
    // Only a 401 for the token still in use ends the session: a late answer to a request made
    // with an earlier token leaves the new session alone.
    if (error.status == 401 && isSignedIn() && error.tokenTag != 0 &&
        error.tokenTag == client_.tokenTagInUse())
        signOut(true, true);
    return error.message;
}

// Changes the field and its stored entry together, and announces the change only after both.
void AccountSession::setDeletion(std::optional<DeletionRequest> d) {
    deletion_ = std::move(d);
    if (deletion_)
        storage_.write(deletionKey, deletion_->toJSON());
    else
        storage_.write(deletionKey, std::nullopt);
    changed.emit();
}

void AccountSession::restoreDeletion() {
    auto stored = storage_.read(deletionKey);
    if (!stored)
        return;
    // An entry that does not read or has expired is left for the next refresh or sign-out.
    if (auto d = DeletionRequest::fromJSON(*stored); d && d->expiresAt > nowMs())
        deletion_ = *d;
}

// Replaces the text for some statuses and leaves status and tag as they were, so callers can still
// tell the cases apart.
APIError AccountSession::deletionError(const APIError& e) {
    APIError out = e;
    switch (e.status) {
    case 0:
        out.message = DeletionText::offline;
        break;
    case 401:
        // Called for its sign-out only: the message it returns is the one out already holds.
        handle(e);
        break;
    case 429:
        out.message = DeletionText::tooMany;
        break;
    case 503:
        out.message = DeletionText::mailFailed;
        break;
    default:
        break;
    }
    return out;
}

// The callers' callbacks use their session pointer without a check of their own; that holds
// because done is not called once the session is gone.
void AccountSession::deletionCall(const char* method, std::optional<nlohmann::json> body,
                                  std::function<void(APIResult<std::string>, bool current)> done) {
    auto request = client_.prepare(method, "me/delete-request", {}, body, true);
    std::weak_ptr<bool> alive = alive_;
    // Taken when the call starts. A sign-in or sign-out before the answer changes epoch_, and done
    // then gets false for current.
    auto epoch = epoch_;
    APIClient::start(std::move(request), background_, queue_,
                     [this, alive, epoch, done = std::move(done)](APIResult<std::string> r) {
                         if (!alive.expired())
                             done(std::move(r), epoch == epoch_);
                     });
}

void AccountSession::requestDeletion(std::function<void(APIResult<DeletionRequest>)> done) {
    // Answered at once, without a request. The error carries tag 0, so passing it to handle would
    // not sign anyone out.
    if (!isSignedIn())
        return done(std::unexpected(APIError{notSignedIn, 401}));
    deletionCall("POST", nlohmann::json::object(),
                 [this, done = std::move(done)](APIResult<std::string> r, bool current) {
                     APIResult<DeletionRequest> d =
                         r ? APIClient::decode<DeletionRequest>(*r, DeletionRequest::fromJSON)
                           : std::unexpected(r.error());
                     if (!d)
                         return done(std::unexpected(deletionError(d.error())));
                     // The caller learns the result either way; only the session's own state is
                     // spared an answer from an earlier session.
                     if (current)
                         setDeletion(*d);
                     done(*d);
                 });
}

// Runs done in every outcome and reports no error through it; a failure only goes to handle, which
// may sign out.
void AccountSession::refreshDeletion(std::function<void()> done) {
    if (!isSignedIn()) {
        if (done)
            done();
        return;
    }
    deletionCall("GET", std::nullopt, [this, done = std::move(done)](APIResult<std::string> r, bool current) {
        struct State {
            bool pending;
            std::optional<std::int64_t> expiresAt;
        };
        auto state =
            r ? APIClient::decode<State>(*r,
                                         [](const nlohmann::json& j) -> std::optional<State> {
                                             State s{j.at("pending").get<bool>(), {}};
                                             if (j.contains("expiresAt") && !j.at("expiresAt").is_null())
                                                 s.expiresAt = j.at("expiresAt").get<std::int64_t>();
                                             return s;
                                         })
              : std::unexpected(r.error());
        if (!state) {
            handle(state.error());
        } else if (current) {
            // A pending request without an expiry time counts as none.
            if (!state->pending || !state->expiresAt) {
                setDeletion(std::nullopt);
            } else if (!deletion_ || deletion_->expiresAt != *state->expiresAt) {
                // The fields read from the answer include no address, so the known request's is
                // kept, or else the account's. An unchanged expiry skips this branch and so writes
                // and announces nothing.
                auto mail = deletion_ ? deletion_->email : email_.value_or("");
                setDeletion(DeletionRequest{mail, *state->expiresAt});
            }
        }
        if (done)
            done();
    });
}

void AccountSession::withdrawDeletion(std::function<void(APIResult<void>)> done) {
    // Without a session there is nothing to withdraw, which counts as success.
    if (!isSignedIn())
        return done({});
    deletionCall("DELETE", std::nullopt,
                 [this, done = std::move(done)](APIResult<std::string> r, bool current) {
                     if (!r)
                         return done(std::unexpected(deletionError(r.error())));
                     if (current)
                         setDeletion(std::nullopt);
                     done({});
                 });
}

} // namespace px
