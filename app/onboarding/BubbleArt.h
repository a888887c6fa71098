#pragma once
#include "kit/core/Geometry.h"
#include "kit/sprites/PixelImage.h"

#include <string>

namespace px {

struct BubbleView;

// Text layout and painting of the speech bubbles. The app paints with Qt; tests use a stand-in
// with fixed metrics. Main thread only.
class BubbleArt {
  public:
    struct Measure {
        Size title; // the title laid out in a box of BubbleView::maxText x 200 points
        Size text;  // the text, likewise
    };
    virtual ~BubbleArt() = default;
    virtual Measure measure(const std::string& title, const std::string& text) = 0;
    // The bubble drawn at `size` points, `scale` pixels a point.
    virtual PixelImagePtr render(const BubbleView& view, Size size, double scale = 1) = 0;
};

} // namespace px
