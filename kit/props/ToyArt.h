#pragma once
#include "kit/sprites/SpriteFrame.h"

#include <vector>

namespace px {

// The pictures of the cardboard box, the ball of yarn and the surprise cup, drawn pixel by pixel
// once on first use and shared by every toy of that kind. The dogs' ball is prop art ("ball").
namespace ToyArt {

// The outline around every toy picture.
RGBA outline();

// The canvases, for the frames below and for tests.
// The whole box (34 x 22), and its front part: the same rows 9...21, nothing above them, shown
// over a pet in the box so that its lower body is hidden behind the front face.
PixelCanvas boxCanvas();
PixelCanvas boxFrontCanvas();
// The yarn turned by k quarter stripes, k in 0...3 (15 x 12).
PixelCanvas yarnCanvas(int k);
// The cup upright (12 x 11), and tipped over with a puddle (19 x 12).
PixelCanvas cupCanvas();
PixelCanvas cupTippedCanvas();

// The whole box and its front part, 1 s each.
const std::vector<SpriteFramePtr>& box();
// Four frames of the rolling yarn, 0.1 s each.
const std::vector<SpriteFramePtr>& yarn();
// The cup upright and tipped over, 1 s each.
const std::vector<SpriteFramePtr>& cup();

} // namespace ToyArt

} // namespace px
