#pragma once
#include "kit/sprites/PixelImage.h"
#include "kit/sprites/SpriteFrame.h"
#include "platform/OverlayWindow.h"

#include <functional>

namespace px {

// Draws one of a toy's windows: its picture scaled to the window with sharp pixels. The mouse
// takes the toy only where the picture is solid, less any rows at the top it is told to let
// through (the box's rim while a pet sits in it, so the pet can be reached).
class ToyView {
  public:
    ToyView(OverlayWindow& window, std::function<void(const OverlayMouseEvent&)> onMouse);
    ~ToyView();
    ToyView(const ToyView&) = delete;
    ToyView& operator=(const ToyView&) = delete;

    // The picture to draw; none draws nothing and takes no click.
    void show(SpriteFramePtr frame);
    void setHidden(bool hidden);
    // The top rows of the picture, in art pixels, that let clicks through.
    void setPassTopRows(int rows);
    bool hidden() const { return hidden_; }
    const SpriteFramePtr& frameRef() const { return frame_; }
    int passTopRows() const { return passTop_; }
    void setNeedsDisplay() { needsDisplay_ = true; }

    void displayIfNeeded();

  private:
    OverlayWindow& window_;
    SpriteFramePtr frame_;
    bool hidden_ = false;
    int passTop_ = 0;
    bool needsDisplay_ = true;
};

} // namespace px
