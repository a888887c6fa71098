#include "app/onboarding/ui/QtOnboardingHost.h"

#include "app/onboarding/ui/Brand.h"
#include "platform/qt/WindowFit.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

namespace px {

namespace {

// Keys that reach the top-level window without passing the onboarding content (no control holds
// the focus, or the scroll area itself does) go to the content as they would if it were the window
// (Return, Escape).
class KeysToContent final : public QObject {
  public:
    KeysToContent(QWidget* frame, QWidget* content) : QObject(frame), frame_(frame), content_(content) {
        frame->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched != frame_ || !content_ || e->type() != QEvent::KeyPress || forwarding_)
            return false;
        QWidget* focus = QApplication::focusWidget();
        if (focus && content_->isAncestorOf(focus))
            return false; // on its way up from a control inside: the content has seen it
        // A key the content leaves comes back up here: the scroll area takes it then.
        forwarding_ = true;
        QCoreApplication::sendEvent(content_, e);
        forwarding_ = false;
        return e->isAccepted();
    }

  private:
    QWidget* frame_;
    QPointer<QWidget> content_;
    bool forwarding_ = false;
};

} // namespace

QtOnboardingHost::QtOnboardingHost(AccountSession& session, OnboardingWindow::Hooks hooks)
    : session_(session), hooks_(std::move(hooks)) {}

QtOnboardingHost::~QtOnboardingHost() {
    if (frame_)
        delete frame_.data();
}

QWidget* QtOnboardingHost::frame() const {
    return frame_;
}

void QtOnboardingHost::open(OnboardingModel& model) {
    if (frame_)
        delete frame_.data();
    window_ = new OnboardingWindow(model, session_, hooks_);
    frame_ = new QScrollArea;
    frame_->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    frame_->setWindowTitle(window_->windowTitle());
    frame_->setObjectName("onboarding-frame");
    frame_->setFrameShape(QFrame::NoFrame);
    frame_->setAlignment(Qt::AlignCenter);
    QPalette pal = frame_->palette();
    pal.setColor(QPalette::Window, Brand::color(Brand::background));
    frame_->setPalette(pal);
    frame_->setWidget(window_);
    // Of a fixed size like the content: where everything fits, the window is the content alone,
    // without scroll bars; on a smaller work area it is fixed at the size that fits.
    frame_->setFixedSize(window_->size());
    // Cut short in width, the stage gives way: the page and its buttons stay whole.
    QScrollBar* across = frame_->horizontalScrollBar();
    QObject::connect(across, &QScrollBar::rangeChanged, across,
                     [across](int, int max) { across->setValue(max); });
    new KeysToContent(frame_, window_);
}

void QtOnboardingHost::front() {
    if (!frame_)
        return;
    if (!frame_->isVisible()) {
        // Opening by itself shortly after the start, the window leaves the focus to the window
        // manager's rule for new windows; asked for again (the status item), it comes forward.
        frame_->setAttribute(Qt::WA_ShowWithoutActivating);
        // Centred on the work area with its title bar inside it, no larger than the work area.
        WindowFit::showWithin(frame_, window_ ? window_->size() : frame_->size());
        return;
    }
    frame_->raise();
    frame_->activateWindow();
}

void QtOnboardingHost::close(bool fading) {
    if (!frame_)
        return;
    QPointer<QScrollArea> f = frame_;
    frame_.clear();
    // The model the window shows goes right after this; the window must not read it any more.
    if (window_)
        window_->detach();
    window_.clear();
    const bool reduced = hooks_.reduceMotion && hooks_.reduceMotion();
    if (!fading || reduced || !f->isVisible()) {
        f->hide();
        f->deleteLater();
        return;
    }
    auto* fade = new QPropertyAnimation(f.data(), "windowOpacity", f.data());
    fade->setDuration(450);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    QObject::connect(fade, &QPropertyAnimation::finished, f.data(), [f] {
        if (f) {
            f->hide();
            f->deleteLater();
        }
    });
    fade->start();
}

} // namespace px
