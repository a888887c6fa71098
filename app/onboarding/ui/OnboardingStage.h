#pragma once
#include "app/onboarding/StageModel.h"
#include "kit/core/Signal.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QTimer;
class QVariantAnimation;

namespace px {

// The stage column of the onboarding window: the animated stage, stepped and drawn about 30 times
// a second while the window shows (a still picture with reduced motion), a tap on a pet, and the
// pixel sign that invites one. To assistive technology it is one picture with a description.
class OnboardingStage : public QWidget {
  public:
    struct Hooks {
        // The stage's clock, in seconds.
        std::function<double()> now;
        std::function<bool()> reduceMotion;
        // Seconds of activity the stage has already run when it first shows.
        double warmUp = 0;
    };
    static constexpr double unit = 2.5;
    static constexpr int framesPerSecond = 30;

    OnboardingStage(Hooks hooks, Random& random, QWidget* parent = nullptr);
    void set(std::vector<StagePet> pets, StageScene scene, std::string label);

    StageModel& model() { return model_; }
    // Whether the frame timer runs (only while shown and moving).
    bool animating() const;
    int framesDrawn() const { return frames_; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

  private:
    void startOrStop();
    bool reduced() const;
    void paintSign(QPainter& p);

    Hooks hooks_;
    StageModel model_;
    std::vector<StagePet> pets_;
    StageScene scene_;
    QTimer* timer_;
    QVariantAnimation* signFade_;
    double signOpacity_ = 1;
    Connection clicked_;
    int frames_ = 0;
};

} // namespace px
