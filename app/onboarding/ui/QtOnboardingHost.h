#pragma once
#include "app/onboarding/OnboardingGate.h"
#include "app/onboarding/ui/OnboardingWindow.h"

#include <QPointer>

class QScrollArea;

#include <functional>

namespace px {

// The onboarding window as a top-level Qt window: 860 × 560, centred, without close, minimise and
// zoom buttons (the user cannot close it), moved by dragging its background. On a screen whose work
// area is smaller (a high density on a small screen) the window opens as large as the work area
// leaves and its content scrolls inside it, the stage on the left giving way first.
class QtOnboardingHost final : public OnboardingWindowHost {
  public:
    QtOnboardingHost(AccountSession& session, OnboardingWindow::Hooks hooks);
    ~QtOnboardingHost() override;

    void open(OnboardingModel& model) override;
    void front() override;
    void close(bool fading) override;

    // The content, 860 × 560; `frame()` is the top-level window around it.
    OnboardingWindow* window() const { return window_; }
    QWidget* frame() const;

  private:
    AccountSession& session_;
    OnboardingWindow::Hooks hooks_;
    QPointer<OnboardingWindow> window_;
    QPointer<QScrollArea> frame_;
};

} // namespace px
