#pragma once
#include "kit/sprites/PixelCanvas.h"

#include <optional>
#include <string_view>
#include <vector>

namespace px {

// The pictures of the bowls, the fountain, the litter box, the ball and the fight cloud, drawn pixel by pixel
// (three pixels to a pet art pixel):
// - "bowl", "bowl-rosa", "dogbowl-steel", "dogbowl-red": frames empty, half full, full;
// - "fountain", "fountain-mint": the stopped fountain, then four frames of running water;
// - "litter": the box with clean sand (the dirt is drawn over it by the prop's view);
// - "ball": the dogs' ball;
// - "cloud": four frames of the dust cloud of a brawl.
namespace PropDrawing {

bool draws(std::string_view name);
// The frames of a drawn picture; none for a name we do not draw.
std::optional<std::vector<PixelCanvas>> frames(std::string_view name);

} // namespace PropDrawing

} // namespace px
