#pragma once
#include "app/onboarding/CodeInput.h"
#include "app/onboarding/OnboardingModel.h"
#include "app/onboarding/ui/Pieces.h"

#include <QComboBox>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QVBoxLayout;
class QGridLayout;

namespace px {

class AccountSession;

// What the pages need besides the model.
struct PageContext {
    OnboardingModel& model;
    AccountSession& session;
    // Wall-clock seconds (the resend countdown).
    std::function<double()> now;
    std::function<void(const std::string& url)> openURL;
    // Why a sign-in would last this run only (no keychain), if it would.
    std::function<std::optional<std::string>()> storageNotice;

    std::optional<std::string> storageNoticeNow() const {
        return storageNotice ? storageNotice() : std::nullopt;
    }
};

// A page of the onboarding window. It holds no onboarding state: `refresh` shows the model as it is.
class OnboardingPage : public QWidget {
  public:
    explicit OnboardingPage(PageContext& c, QWidget* parent = nullptr);
    virtual void refresh() = 0;
    // Called once the page is on screen (fields take the focus).
    virtual void appeared() {}
    // Whether the page takes the whole height between the top bar and the buttons.
    virtual bool fills() const { return false; }

  protected:
    QVBoxLayout* column(int spacing);
    PageContext& c_;
};

// Builds the page the model's step shows.
OnboardingPage* makePage(PageContext& c, QWidget* parent);

// The six code boxes over a nearly invisible field that holds the code.
class CodeBoxes : public QWidget {
  public:
    CodeBoxes(LoginModel& login, QWidget* parent = nullptr);
    void refresh();
    void focusField();
    QLineEdit* field() const { return field_; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

  private:
    void edited(const QString& text);

    LoginModel& login_;
    QLineEdit* field_;
    CodeEntry entry_;
    int shakes_ = 0;
    double shakeTravel_ = 0;
    QVariantAnimation* shake_;
};

} // namespace px
