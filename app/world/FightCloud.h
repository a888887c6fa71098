#pragma once
#include "app/world/CloudView.h"
#include "app/world/ItemWindow.h"
#include "kit/core/Geometry.h"
#include "kit/sprites/PixelImage.h"

#include <vector>

namespace px {

class PetSounds;
class Random;

// The cartoon dust cloud that hides two squabbling pets: it plays the cloud animation, shakes,
// sounds a thud and goes after its time. The roster keeps it in its list and ticks it every frame.
class FightCloud {
  public:
    // Shows the cloud centred at `center` for `duration` seconds at the pet scale, with the thud
    // (when there is a sound player). Without pictures the cloud's placeholder art is shown.
    FightCloud(OverlayHost& host, Random& random, PetSounds* sounds, double scale, Point center,
               double duration, std::vector<PixelImagePtr> frames = {});

    // Advances the cloud; false once it is over (its window is then out already).
    bool tick(double dt);

    // The stand-in for missing cloud art: a light box with a dark outline.
    static PixelImagePtr placeholder();

    OverlayWindow& window() { return window_.overlay(); }
    double age() const { return t_; }

  private:
    ItemWindow window_;
    CloudView view_;
    Random& random_;
    std::vector<PixelImagePtr> frames_;
    double t_ = 0;
    Point center_;
    double duration_;
    double k_;
    Size size_;
};

} // namespace px
