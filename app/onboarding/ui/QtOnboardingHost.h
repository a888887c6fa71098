#pragma once
#include "app/onboarding/OnboardingGate.h"
#include "app/onboarding/ui/OnboardingWindow.h"

#include <QPointer>

#include <functional>

namespace px {

// The onboarding window as a top-level Qt window: 860 × 560, centred, without close, minimise and
// zoom buttons (the user cannot close it), moved by dragging its background.
class QtOnboardingHost final : public OnboardingWindowHost {
  public:
    QtOnboardingHost(AccountSession& session, OnboardingWindow::Hooks hooks);
    ~QtOnboardingHost() override;

    void open(OnboardingModel& model) override;
    void front() override;
    void close(bool fading) override;

    OnboardingWindow* window() const { return window_; }

  private:
    AccountSession& session_;
    OnboardingWindow::Hooks hooks_;
    QPointer<OnboardingWindow> window_;
};

} // namespace px
