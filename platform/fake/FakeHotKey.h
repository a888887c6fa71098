#pragma once
#include "platform/HotKey.h"

namespace px {

// A hot key that a test presses.
class FakeHotKey final : public HotKey {
  public:
    void install(std::function<void()> pressed) override { pressed_ = std::move(pressed); }
    bool installed() const { return bool(pressed_); }
    void press() const {
        if (pressed_)
            pressed_();
    }

  private:
    std::function<void()> pressed_;
};

} // namespace px
