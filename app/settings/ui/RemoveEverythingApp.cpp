/*
 * Asks whether everything is to be removed and, once confirmed, hands the running program's parts
 * to the removal. install keeps the settings folder, puts ask behind the settings window's action
 * and adds runIfAsked to the test hooks. ask posts run to the main queue; run gathers the queue,
 * clock, folders and callbacks into Steps and passes them to the overload that does the work. The
 * settings folder is process-wide state, so install has to come before run for the folder to be
 * known.
 */
#include "app/settings/ui/RemoveEverythingApp.h"

#include "app/account/Account.h"
#include "app/core/AppParts.h"
#include "app/core/AppSettings.h"
#include "app/core/EventLog.h"
#include "app/core/LaunchAtLogin.h"
#include "app/core/Services.h"
#include "app/onboarding/OnboardingGate.h"
#include "app/onboarding/ui/OnboardingApp.h"
#include "app/settings/RemoveEverything.h"
#include "app/settings/ui/SettingsApp.h"
#include "app/settings/ui/SettingsLook.h"
#include "kit/core/Environment.h"
#include "kit/core/HomeFolder.h"
#include "platform/AppIdentity.h"
#include "platform/Defaults.h"

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>

#include <cstdio>
#include <unistd.h>

namespace px {

namespace {

// Holds the folder between install, which writes it through this reference, and run, which reads
// it. It is nullopt until then.
std::optional<std::filesystem::path>& removalSettingsFolder() {
    static std::optional<std::filesystem::path> folder;
    return folder;
}

// "PX_TEST_REMOVE": every removal of this process is a test run in that folder.
std::optional<std::filesystem::path> removalTestLibrary() {
    // The initialiser runs at the first call only, so the answer stays the same for the whole
    // process. An unset and an empty variable both give nullopt, which keeps an empty path from
    // being taken as the test folder.
    static const std::optional<std::filesystem::path> folder = []() -> std::optional<std::filesystem::path> {
        auto value = programEnvironment().value("PX_TEST_REMOVE");
        if (!value || value->empty())
            return std::nullopt;
        return std::filesystem::path(*value);
    }();
    return folder;
}

} // namespace

void RemoveEverything::install(AppParts& parts, std::optional<std::filesystem::path> settingsFolder) {
    removalSettingsFolder() = std::move(settingsFolder);
    SettingsApp::removeEverything() = [] { ask(); };
    parts.testHooks.push_back([] { runIfAsked(); });
}

std::unique_ptr<QMessageBox> RemoveEverything::makeAlert() {
    const bool signedIn = Account::shared().session().isSignedIn();
    const bool hasPets = !AppSettings::shared()->cats.empty();
    return alertFor(question(signedIn, hasPets));
}

std::unique_ptr<QMessageBox> RemoveEverything::alertFor(const Question& q) {
    auto box = std::make_unique<QMessageBox>();
    box->setIcon(QMessageBox::Critical);
    box->setWindowTitle("Purrmanorix");
    // Plain text: nothing in it is markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(SettingsLook::q(q.message));
    box->setInformativeText(SettingsLook::q(q.informativeText));
    auto* cancel = box->addButton(cancelButton, QMessageBox::RejectRole);
    auto* confirm = box->addButton(confirmButton, QMessageBox::DestructiveRole);
    confirm->setObjectName("confirmRemoval");
    cancel->setObjectName("cancelRemoval");
    QPalette destructive = confirm->palette();
    // The red text is set for the active and inactive window only; a disabled button keeps its
    // usual colour.
    for (auto group : {QPalette::Active, QPalette::Inactive})
        destructive.setColor(group, QPalette::ButtonText, QColor(0xD7, 0x2C, 0x20));
    confirm->setPalette(destructive);
    // Return and Escape both keep everything.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    return box;
}

void RemoveEverything::ask() {
    auto box = makeAlert();
    // The box is shown and asked to the front first; exec then waits in an event loop of its own
    // until the question is answered.
    box->show();
    box->raise();
    box->activateWindow();
    box->exec();
    // The answer is recognised by the object name set in alertFor, so the button's wording can
    // change without touching this test. No clicked button counts as a no.
    if (box->clickedButton() == nullptr || box->clickedButton()->objectName() != "confirmRemoval")
        return;
    // The removal goes on after the question is gone; there is no way back from here.
    services().mainQueue->post([] { run(); });
}

void RemoveEverything::run() {
    static bool started = false;
    if (started)
        return;
    auto& s = services();
    const Environment& environment = programEnvironment();
    // The user library is given only when both home folders are known. If either is missing it
    // stays nullopt as a whole, so no half-filled library is passed on.
    std::optional<Library> user;
    if (auto cache = cacheHome(), data = dataHome(); cache && data)
        user = Library{*cache, *data};
    // The queue and the clock are dereferenced here, so both services must be set before run is
    // called. The callbacks look up their services when they are called, not now.
    Steps steps{
        .queue = *s.mainQueue,
        .clock = *s.mediaClock,
        .environment = environment,
        .ownIdentifier = s.appIdentity ? s.appIdentity->bundleIdentifier() : std::nullopt,
        .testLibrary = removalTestLibrary(),
        .userLibrary = user,
        .settingsFolder = removalSettingsFolder(),
        .settleSettings =
            [] {
                if (auto* domains = services().domains)
                    domains->flush();
            },
        .signedIn = [] { return Account::shared().session().isSignedIn(); },
        .leave =
            [] {
                if (auto* gate = OnboardingApp::gate())
                    gate->leaving = true;
            },
        .signOut = [] { Account::shared().session().signOut(false); },
        .signingOut =
            [] { return Account::shared().session().logoutPending() || Account::shared().keychainBusy(); },
        .launchAtLoginOff = [] { return LaunchAtLogin::shared().set(false); },
        .note = [](std::string_view line) { EventLog::note(line); },
        .exit =
            [](int status) {
                // Without the normal quit: nothing may write the settings again.
                std::fflush(nullptr);
                ::_exit(status);
            },
    };
    // Only a true answer blocks later requests; after false the next request may try again.
    started = RemoveEverything::run(std::move(steps));
}

bool RemoveEverything::saveAlertPicture(const std::string& path) {
    auto box = makeAlert();
    // Laid out as it would be shown, but never on the screen.
    box->setAttribute(Qt::WA_DontShowOnScreen);
    box->show();
    const QImage picture = box->grab().toImage();
    box->hide();
    return !picture.isNull() && picture.save(QString::fromStdString(path), "PNG");
}

void RemoveEverything::runIfAsked() {
    const Environment& environment = programEnvironment();
    MainQueue& queue = *services().mainQueue;
    if (auto path = environment.value("PX_TEST_REMOVE_ASK")) {
        // The path is copied into the callback, because the optional it comes from is gone when
        // the queue calls it 4 s later.
        queue.after(4.0, [path = *path] {
            // A picture that cannot be written is only missing from the folder.
            (void)saveAlertPicture(path);
            EventLog::note("remove: question saved to " + path);
        });
    }
    // Both variables are needed: this way past the question is taken only when a test folder is
    // named. If the picture is wanted too, its 4 s come before these 6 s, so it is due before the
    // removal that ends the process.
    if (environment.isSet("PX_TEST_REMOVE_NOW") && removalTestLibrary())
        queue.after(6.0, [] { run(); });
}

} // namespace px
