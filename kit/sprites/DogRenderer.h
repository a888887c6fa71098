#pragma once
#include "kit/model/DogBreed.h"
#include "kit/sprites/DogPose.h"
#include "kit/sprites/Palette.h"
#include "kit/sprites/PixelCanvas.h"
#include "kit/sprites/Raster.h"

#include <vector>

namespace px {

// Paints poses of one breed's dog the way the cats are painted: plain rasterisation without
// blending, back to front, flat coat colours with a shaded belly and darker far legs, finished
// with a one-pixel outline. The coat's colours come from the breed's appearance, its markings from
// the breed's shape (a retriever's feathering, a wire-haired coat's grizzle, brows and beard, a
// collie's white collar, blaze and socks). Not for concurrent use: every call reuses one work
// canvas; each result is a separate canvas.
class DogRenderer {
  public:
    explicit DogRenderer(const DogBreed& breed, int size = 32);

    PixelCanvas render(const DogPose& pose);

    const DogBuild& build() const { return build_; }

  private:
    enum class Part { body, haunch, neck, head, muzzle, ear, leg, foot, tail, fringe, beard };

    RGBA color(Part part, double u, double v, int x, int y, double t) const;
    void put(int x, int y, RGBA c);
    void ellipse(const Ell& e, Part part);
    void line(std::vector<P> points, double r0, double r1, Part part, bool far = false);
    void leg(const DogLeg& leg);
    void tail(const DogPose& pose);
    void head(const DogHead& h);
    void ears(const DogHead& h, bool farSide);

    DogBuild build_;
    Palette pal_;
    PixelCanvas canvas_;
    std::vector<raster::Segment> segments_;
};

} // namespace px
