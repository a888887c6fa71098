#pragma once
#include "app/onboarding/StageSurface.h"
#include "kit/sprites/PixelCanvas.h"
#include "kit/sprites/RGBA.h"

#include <map>

namespace px {

// The stage drawn into a pixel canvas, one pixel a point: for pictures of the stage and for tests.
// Colours blend over what is there; pictures are stretched by nearest neighbour. The device icons
// are plain pixel outlines here (the window draws the real symbols).
class StageCanvas final : public StageSurface {
  public:
    // The light appearance of the onboarding window.
    static std::map<StageColor, RGBA> lightPalette();

    StageCanvas(PixelCanvas& target, std::map<StageColor, RGBA> palette = lightPalette());

    void fillRect(const Rect& r, StageColor color, double opacity = 1) override;
    void fillEllipse(const Rect& r, StageColor color, double opacity = 1) override;
    void image(const PixelImage& picture, const Rect& r) override;
    void symbol(std::string_view name, const Rect& r, StageColor color) override;

  private:
    void blend(int x, int y, RGBA c, double opacity);
    RGBA colour(StageColor c) const;

    PixelCanvas& target_;
    std::map<StageColor, RGBA> palette_;
};

} // namespace px
