#pragma once
#include "kit/core/Geometry.h"
#include "kit/sprites/PixelImage.h"

#include <string_view>

namespace px {

// The colours the onboarding stage paints with; the surface resolves them for the window's
// appearance.
enum class StageColor { floor, floorEdge, heart, device, paw, shadow };

// Where the onboarding stage draws itself: the onboarding window's painter, or a pixel canvas for
// pictures and tests. Coordinates in points, origin at the top left, y downwards.
class StageSurface {
  public:
    virtual ~StageSurface() = default;
    virtual void fillRect(const Rect& r, StageColor color, double opacity = 1) = 0;
    virtual void fillEllipse(const Rect& r, StageColor color, double opacity = 1) = 0;
    // A pixel picture stretched over the rectangle without smoothing.
    virtual void image(const PixelImage& picture, const Rect& r) = 0;
    // A small icon of the device pictures ("iphone", "laptopcomputer", "display", "pawprint.fill").
    virtual void symbol(std::string_view name, const Rect& r, StageColor color) = 0;
};

} // namespace px
