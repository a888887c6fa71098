#pragma once
#include "app/onboarding/BubbleArt.h"

namespace px {

// The speech bubbles painted with Qt: the rounded face, bold title over the softer text.
class QtBubbleArt final : public BubbleArt {
  public:
    Measure measure(const std::string& title, const std::string& text) override;
    PixelImagePtr render(const BubbleView& view, Size size, double scale = 1) override;
};

} // namespace px
