#pragma once
#include "kit/sprites/PixelImage.h"
#include "kit/sprites/SpriteFrame.h"
#include "platform/OverlayWindow.h"

#include <functional>

namespace px {

// Draws one prop into its overlay: the frame scaled to the window with sharp pixels and, on the
// litter box, the clumps of its dirt; the mouse takes the prop only where the frame is solid.
class PropView {
  public:
    PropView(OverlayWindow& window, std::function<void(const OverlayMouseEvent&)> onMouse);
    ~PropView();
    PropView(const PropView&) = delete;
    PropView& operator=(const PropView&) = delete;

    // The frame to show; a litter box passes its dirt (0 for every other prop).
    void show(SpriteFramePtr frame, double litterDirt);
    void setHidden(bool hidden);
    bool hidden() const { return hidden_; }
    const SpriteFramePtr& frameRef() const { return frame_; }
    // Redraws at the next display, e.g. after the window was resized.
    void setNeedsDisplay() { needsDisplay_ = true; }

    void displayIfNeeded();

  private:
    OverlayWindow& window_;
    SpriteFramePtr frame_;
    double dirt_ = 0;
    bool hidden_ = false;
    bool needsDisplay_ = true;
};

} // namespace px
