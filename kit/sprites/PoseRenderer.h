#pragma once
#include "kit/model/CatProfile.h"
#include "kit/sprites/Coat.h"
#include "kit/sprites/PixelCanvas.h"
#include "kit/sprites/Pose.h"
#include "kit/sprites/Raster.h"

#include <vector>

namespace px {

// Paints poses of one cat: plain rasterisation without blending, back to front, each pixel coloured
// by the coat rules, finished with a one-pixel outline. Not for concurrent use: every call reuses
// one work canvas; each result is a separate canvas.
class PoseRenderer {
  public:
    PoseRenderer(const CatAppearance& appearance, int size);

    PixelCanvas render(const Pose& pose);

    const Coat& coat() const { return coat_; }

  private:
    void put(int x, int y, RGBA c);
    void fillEllipse(const Ell& e, Region region, bool paw);
    void capsule(const P* points, std::size_t count, double r0, double r1, Region region, bool far);
    void limb(const Limb& l);
    void triangle(P a, P b, P c, Region region, P headCentre);
    void ears(const Head& head);
    void face(const Head& head);

    Coat coat_;
    PixelCanvas canvas_;
    std::vector<raster::Segment>
        segments_; // of the capsule being drawn, kept to avoid allocating per capsule
};

} // namespace px
