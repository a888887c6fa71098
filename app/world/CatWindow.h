#pragma once
#include "kit/core/Geometry.h"
#include "platform/OverlayHost.h"
#include "platform/OverlayWindow.h"

#include <memory>
#include <string>

namespace px {

class CatView;

// The overlay window of one pet, set up like every desktop overlay: borderless and transparent,
// never focused, on every desktop, free to sit off screen or over panels, ignoring the mouse, and
// hidden until the pet shows it. Its content is 32 x 44 times the pet scale; the pet's level is 3,
// or 0 while the pet is drawn among the other applications' windows.
class CatWindow {
  public:
    CatWindow(OverlayHost& host, double scale);

    static Size contentSize(double scale) { return {32 * scale, 44 * scale}; }

    OverlayWindow& overlay() { return *window_; }
    OverlayWindow* operator->() { return window_.get(); }
    Rect frame() const { return window_->frame(); }
    // A new pet scale: the content size follows, the bottom-left corner stays.
    void setScale(double scale);

    // The pointer rule of one frame for a pet's window and view.
    struct Pointer {
        Point location; // the pointer, world coordinates
        double dt = 0;  // the frame's time step
        bool dragging = false;
        bool inBrawl = false;
        std::string name; // the pet's name, for the tag
    };
    // While dragged the window takes the mouse, the hover time is 0 and the tag goes. Otherwise the
    // hover time grows while the pointer is over the figure; after it left, it falls three times as
    // fast from at most 1.2 s, and is 0 once below 0.7 s. The tag shows from 0.7 s of hovering.
    //
    // Which pixels take the mouse is the view's mask, so the window only stops taking it where the
    // figure cannot be hit at all: in a brawl, or while the view is hidden or shows no frame. A click
    // that follows the pointer onto the pet within the same frame still reaches the pet.
    void applyPointer(CatView& view, const Pointer& pointer, double& hoverTime);

  private:
    std::unique_ptr<OverlayWindow> window_;
};

} // namespace px
