#pragma once
#include "app/world/TextRenderer.h"

namespace px {

// Text through Qt: the application's general font at semibold weight, antialiased, white on
// transparent for the name tags. One point is one pixel.
class QtTextRenderer final : public TextRenderer {
  public:
    Size measure(std::string_view text, double pointSize) override;
    PixelImagePtr render(std::string_view text, double pointSize, RGBA colour) override;
};

} // namespace px
