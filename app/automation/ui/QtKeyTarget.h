#pragma once
#include "app/automation/KeyScript.h"

#include <functional>

class QWidget;

namespace px {

// The scripted input as Qt events posted to the onboarding window's own queue, behind what waits
// there already: they reach the focused field, the window's key handling or the widget under the
// click the way the window system's events do.
class QtKeyTarget final : public KeyTarget {
  public:
    // `window`: the onboarding window while the gate has one, else null.
    explicit QtKeyTarget(std::function<QWidget*()> window) : window_(std::move(window)) {}

    bool windowOpen() const override { return window_() != nullptr; }
    void bringToFront() override;
    void click(double x, double y) override;
    void type(const std::string& text) override;
    void press(const Key& key) override;

  private:
    std::function<QWidget*()> window_;
};

} // namespace px
