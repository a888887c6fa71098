#pragma once
#include "kit/core/Geometry.h"
#include "platform/OverlayHost.h"
#include "platform/OverlayWindow.h"

#include <memory>

namespace px {

// The overlay window of one item, the cat flap or an effect, set up like every desktop overlay:
// borderless and transparent, never focused, on every desktop, free to sit off screen, ignoring
// the mouse and hidden until shown. The level comes from OverlayLevel; a size of 0 x 0 is for
// windows sized later.
class ItemWindow {
  public:
    ItemWindow(OverlayHost& host, Size size, int level);

    OverlayWindow& overlay() { return *window_; }
    const OverlayWindow& overlay() const { return *window_; }
    OverlayWindow* operator->() { return window_.get(); }

  private:
    std::unique_ptr<OverlayWindow> window_;
};

} // namespace px
