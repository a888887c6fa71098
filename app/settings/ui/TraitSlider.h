#pragma once
#include <QLabel>
#include <QSlider>
#include <QWidget>

#include <functional>

namespace px {

// One character trait from 0 to 1 between the words for its two ends.
class TraitSlider : public QWidget {
  public:
    // Steps of the slider; its ends are exactly 0 and 1.
    static constexpr int steps = 1000;

    TraitSlider(const QString& title, const QString& low, const QString& high, QWidget* parent = nullptr);
    void setValue(double value);
    double value() const;
    std::function<void(double)> changed;
    QSlider* slider() const { return slider_; }

  private:
    QSlider* slider_;
};

} // namespace px
