#pragma once
#include "app/world/ItemWindow.h"
#include "kit/core/Geometry.h"
#include "kit/model/PetId.h"

namespace px {

// The scratches a pet leaves down the front of a window while it slides: they grow with the slide,
// stay fully visible for a moment after it and then fade. The roster keeps them in its list.
class ClawMarks {
  public:
    // Marks under the paws at x, from `top` down, at the pet scale of the moment.
    ClawMarks(OverlayHost& host, PetId pet, double x, double top, double scale);

    // Moves the lower end to `bottom` (at most 1 point below the top).
    void update(double bottom);
    // The slide ended: the marks start to fade. Nothing when they fade already.
    void release();
    // One frame of fading; false once the marks are gone (their window is then out).
    bool fade(double dt);
    // Hidden while a full-screen window covers them, as the other items are; growing or fading
    // meanwhile.
    void setHidden(bool hidden);
    // The lower end of the marks' middle, where they are judged covered.
    Point foot() const { return {x_, bottom_}; }

    PetId pet() const { return pet_; }
    bool growing() const { return fade_ < 0; }
    OverlayWindow& window() { return window_.overlay(); }

  private:
    void draw();
    // Fully there while growing and for 1.2 s after, then gone over 1.5 s.
    double fadeAlpha() const;
    void showAlpha();

    ItemWindow window_;
    PetId pet_;
    double x_, top_, bottom_;
    double fade_ = -1;
    bool hidden_ = false;
    double s_;
};

} // namespace px
