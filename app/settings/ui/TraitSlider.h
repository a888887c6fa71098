#pragma once
#include <QLabel>
#include <QSlider>
#include <QWidget>

#include <functional>

namespace px {

// One character trait from 0 to 1 between the words for its two ends. Dragging is continuous: the
// value is where the pointer stands on the track, not rounded to the slider's steps. The keys and
// the wheel (once focused) move it in steps.
class TraitSlider : public QWidget {
  public:
    // Steps of the keys and the drawn position; the ends are exactly 0 and 1.
    static constexpr int steps = 1000;

    TraitSlider(const QString& title, const QString& low, const QString& high, QWidget* parent = nullptr);
    void setValue(double value);
    double value() const { return value_; }
    std::function<void(double)> changed;
    QSlider* slider() const { return slider_; }

  private:
    void write(double value);

    QSlider* slider_;
    double value_ = 0;
};

} // namespace px
