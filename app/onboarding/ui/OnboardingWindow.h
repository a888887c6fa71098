#pragma once
#include "app/onboarding/OnboardingFrame.h"
#include "app/onboarding/OnboardingModel.h"
#include "app/onboarding/ui/OnboardingStage.h"
#include "app/onboarding/ui/Pages.h"
#include "kit/core/Signal.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QMenu;
class QToolButton;
class QVariantAnimation;

namespace px {

class PrimaryButton;
class QuietButton;

// The step progress of the top bar: one 38 × 5 segment per part.
class StepProgressView : public QWidget {
  public:
    explicit StepProgressView(QWidget* parent = nullptr);
    void set(const OnboardingFrame::Progress& progress);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    std::array<double, 3> shown_{};
    std::array<double, 3> from_{};
    std::array<double, 3> to_{};
    QVariantAnimation* move_;
};

// The onboarding window's content: stage on the left; top bar, page and bottom buttons on the
// right. Everything shown is derived from the model on each change.
class OnboardingWindow : public QWidget {
  public:
    static constexpr int width = 860;
    static constexpr int height = 560;
    static constexpr int stageWidth = 380;

    struct Hooks {
        std::function<double()> now;
        std::function<void(const std::string&)> openURL;
        std::function<void()> quit;
        // The removal of everything; the menu item is off without it.
        std::function<void()> removeEverything;
        std::function<bool()> reduceMotion;
        // Seconds the stage has already played when it first shows.
        double stageWarmUp = 0;
        // Why a sign-in would last this run only (no keychain), if it would; and its changes.
        std::function<std::optional<std::string>()> storageNotice;
        Signal<>* storageChanged = nullptr;
    };

    OnboardingWindow(OnboardingModel& model, AccountSession& session, Hooks hooks, QWidget* parent = nullptr);
    ~OnboardingWindow() override;

    // Brings everything in step with the model (called on every change, and by the pictures).
    void refresh();
    OnboardingPage* page() const { return page_; }
    // Lets go of the model (which goes away next): the window keeps showing its last picture
    // while it fades out, and reads nothing any more.
    void detach();

  protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    // The window's key monitor: sees the keys before the focused control does.
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    void swapPage();
    void placePage(QWidget* page, double dx);

    OnboardingModel& model_;
    AccountSession& session_;
    Hooks hooks_;
    PageContext context_;
    Connection modelChanged_;
    Connection sessionChanged_;
    Connection storageChanged_;
    OnboardingStage* stage_;
    QuietButton* back_;
    StepProgressView* progress_;
    QToolButton* menu_;
    PrimaryButton* primary_;
    QuietButton* secondary_;
    OnboardingPage* page_ = nullptr;
    QPointer<QWidget> leaving_;
    std::string pageID_;
    std::optional<OnboardingFrame::Primary> action_;
    OnboardingFrame::Secondary secondaryKind_ = OnboardingFrame::Secondary::none;
    QVariantAnimation* transition_ = nullptr;
    bool refreshing_ = false;
    bool monitoring_ = false;
    QPixmap frozen_;
};

} // namespace px
