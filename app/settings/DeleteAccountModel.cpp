/*
 * Runs the session's deletion requests and holds what the section shows about them. confirm() and
 * withdraw() each pass run() a success text and an operation; run() admits one at a time, clears
 * the old result, and turns the answer into a message and the failed flag. State is changed first
 * and changed is emitted afterwards, so listeners read finished values. The constructor may start
 * a request itself when the test switch asks for it.
 */
#include "app/settings/DeleteAccountModel.h"

#include "kit/api/AccountSession.h"
#include "kit/api/DeletionText.h"
#include "kit/core/Environment.h"

namespace px {

DeleteAccountModel::TestSwitch& DeleteAccountModel::TestSwitch::process(const Environment& environment) {
    // The static is filled by the first call; an environment passed later is not read.
    static TestSwitch s{environment.value("PX_TEST_DELETE")};
    return s;
}

DeleteAccountModel::DeleteAccountModel(AccountSession& session, TestSwitch& testSwitch,
                                       std::function<void(const std::string&)> note)
    : session_(session), note_(std::move(note)) {
    // This does not mark the switch as used, so each model made with it is held offline.
    if (testSwitch.value == "offline") {
        heldOffline_ = true;
        online_ = false;
    }
    // A request of the switch goes out once per process: every further model (the tab is built
    // again, a second window) finds it done.
    if (testSwitch.used)
        return;
    if (testSwitch.value == "request") {
        testSwitch.used = true;
        confirm();
    } else if (testSwitch.value == "withdraw") {
        testSwitch.used = true;
        withdraw();
    }
}

DeleteAccountModel::~DeleteAccountModel() = default;

void DeleteAccountModel::appeared() {
    session_.refreshDeletion();
}

void DeleteAccountModel::setAsking(bool asking) {
    if (asking == asking_)
        return;
    asking_ = asking;
    changed.emit();
}

void DeleteAccountModel::confirm() {
    // Success carries no text here, so the message stays empty.
    run(std::nullopt, [this](Done done) {
        session_.requestDeletion([done](APIResult<DeletionRequest> r) {
            done(r ? std::nullopt : std::optional<std::string>(r.error().message));
        });
    });
}

void DeleteAccountModel::withdraw() {
    run(std::string(DeletionText::kept), [this](Done done) {
        session_.withdrawDeletion([done](APIResult<void> r) {
            done(r ? std::nullopt : std::optional<std::string>(r.error().message));
        });
    });
}

// busy_ is left alone: only the answer in run() clears it, so a reset cannot let a second request
// overlap the first.
void DeleteAccountModel::reset() {
    message_.reset();
    failed_ = false;
    asking_ = false;
    changed.emit();
}

void DeleteAccountModel::setOnline(bool online) {
    if (heldOffline_ || online == online_)
        return;
    online_ = online;
    changed.emit();
}

void DeleteAccountModel::run(std::optional<std::string> success, std::function<void(Done)> operation) {
    if (busy_)
        return;
    // Set before the operation starts, so an answer that arrives within the call still leaves
    // busy_ false at the end.
    busy_ = true;
    message_.reset();
    failed_ = false;
    changed.emit();
    // The answer may outlive the model. The weak pointer expires with alive_, and it must be
    // checked before any member is touched through this.
    std::weak_ptr<bool> alive = alive_;
    operation([this, alive, success = std::move(success)](std::optional<std::string> error) {
        if (alive.expired())
            return;
        if (!error) {
            message_ = success;
        } else if (session_.isSignedIn()) {
            message_ = std::move(error);
            failed_ = true;
        }
        // A failure that signed the user out says nothing: the tab shows the signed-out state.
        busy_ = false;
        if (note_)
            note_(std::string("delete: ") + (session_.deletion() ? "request pending" : "no request") +
                  (failed_ ? ", failed" : ""));
        changed.emit();
    });
}

} // namespace px
