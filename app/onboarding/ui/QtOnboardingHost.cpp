#include "app/onboarding/ui/QtOnboardingHost.h"

#include "platform/qt/WindowFit.h"

#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>

namespace px {

QtOnboardingHost::QtOnboardingHost(AccountSession& session, OnboardingWindow::Hooks hooks)
    : session_(session), hooks_(std::move(hooks)) {}

QtOnboardingHost::~QtOnboardingHost() {
    if (window_)
        delete window_.data();
}

void QtOnboardingHost::open(OnboardingModel& model) {
    if (window_)
        delete window_.data();
    window_ = new OnboardingWindow(model, session_, hooks_);
    window_->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

void QtOnboardingHost::front() {
    if (!window_)
        return;
    if (!window_->isVisible()) {
        // Opening by itself shortly after the start, the window leaves the focus to the window
        // manager's rule for new windows; asked for again (the status item), it comes forward.
        window_->setAttribute(Qt::WA_ShowWithoutActivating);
        // Centred on the work area with its title bar inside it, also on a screen lower than the
        // window.
        WindowFit::showWithin(window_, window_->size(), false);
        return;
    }
    window_->raise();
    window_->activateWindow();
}

void QtOnboardingHost::close(bool fading) {
    if (!window_)
        return;
    QPointer<OnboardingWindow> w = window_;
    window_.clear();
    // The model the window shows goes right after this; the window must not read it any more.
    w->detach();
    const bool reduced = hooks_.reduceMotion && hooks_.reduceMotion();
    if (!fading || reduced || !w->isVisible()) {
        w->hide();
        w->deleteLater();
        return;
    }
    auto* fade = new QPropertyAnimation(w.data(), "windowOpacity", w.data());
    fade->setDuration(450);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    QObject::connect(fade, &QPropertyAnimation::finished, w.data(), [w] {
        if (w) {
            w->hide();
            w->deleteLater();
        }
    });
    fade->start();
}

} // namespace px
