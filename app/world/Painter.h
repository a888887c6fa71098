#pragma once
#include "kit/core/Geometry.h"
#include "kit/sprites/PixelCanvas.h"
#include "kit/sprites/PixelImage.h"

#include <cstdint>

namespace px {

// Draws into a premultiplied picture the way an overlay view paints: coordinates in the view's
// points with y growing upwards from the bottom edge (one point is one pixel), pictures scaled
// with nearest neighbour only, every drawing laid over what is there (source over).
class Painter {
  public:
    explicit Painter(PixelImage& target) : t_(target) {}

    // Every pixel transparent.
    void clear();
    // `src` scaled into `dest` (a pixel is drawn when its centre lies inside), at `opacity` 0...1,
    // left and right swapped when `mirrored`.
    void drawImage(const PixelImage& src, const Rect& dest, double opacity = 1, bool mirrored = false);
    // The same for a canvas of straight colours, premultiplied on the way.
    void drawCanvas(const PixelCanvas& src, const Rect& dest, double opacity = 1, bool mirrored = false);
    // A rounded rectangle in a premultiplied colour, its edge smoothed by coverage.
    void fillRoundedRect(const Rect& rect, double radius, std::uint32_t premultipliedArgb);

    // 0xAARRGGBB premultiplied from straight components 0...1.
    static std::uint32_t premultiplied(double red, double green, double blue, double alpha);

  private:
    template <class Pixel>
    void draw(int width, int height, const Rect& dest, double opacity, bool mirrored, Pixel pixel);
    void blend(int x, int y, std::uint32_t src, int coverage256);
    PixelImage& t_;
};

} // namespace px
