#pragma once
#include "app/settings/DeleteAccountModel.h"
#include "kit/core/Signal.h"
#include "kit/core/TimeZone.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QStackedWidget;
class QTimer;

namespace px {

class AccountSession;
class CatSync;
class LoginModel;
class OnboardingService;
class PresenceSource;
class WallClock;

// The "Konto" tab. Signed out: what the account is for, the sign-in form and the privacy link.
// Signed in: the address, the profile sync, the household, where the pets are, the devices, the
// health record on the site, signing out and the request to delete the account. Every text from
// outside (addresses, pet and device names, service messages) is shown as plain text, and links
// go to `openURL`, which opens only web addresses.
class AccountTab : public QWidget {
  public:
    struct Parts {
        AccountSession& session;
        CatSync& sync;
        OnboardingService& household;
        const WallClock& clock;
        DeleteAccountModel::TestSwitch& deleteSwitch;
        // Where the pets are; without one the presence sections are left out.
        PresenceSource* presence = nullptr;
        TimeZone zone = TimeZone::local();
        std::function<void(const std::string&)> openURL;
        // The debug log's event lines.
        std::function<void(const std::string&)> note;
        // Whether the network can be used; asked every few seconds while the tab exists.
        std::function<bool()> networkUsable;
        // What keeps the user's own service from answering now, and a signal on its changes.
        std::function<std::optional<std::string>()> serviceLine = nullptr;
        Signal<>* serviceChanged = nullptr;
        // Why a sign-in lasts this run only (no keychain), if it does; and its changes.
        std::function<std::optional<std::string>()> storageNotice;
        Signal<>* storageChanged = nullptr;
    };

    explicit AccountTab(Parts parts, QWidget* parent = nullptr);
    ~AccountTab() override;

    LoginModel& login() { return *login_; }
    DeleteAccountModel& deleting() { return *deleting_; }

  private:
    Parts parts_;
    std::unique_ptr<LoginModel> login_;
    std::unique_ptr<DeleteAccountModel> deleting_;
    QStackedWidget* pages_;
    QTimer* network_ = nullptr;
    bool signedIn_ = false;
    Connection session_, syncChanged_, serviceChanged_, storageChanged_;
};

} // namespace px
