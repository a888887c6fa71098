#pragma once
#include "kit/sprites/PixelCanvas.h"
#include "kit/sprites/SpriteFrame.h"

#include <cstddef>
#include <vector>

namespace px {

// What a prop shows in a given state: which frame of its strip, the fountain's water turning
// green as it gets dirty, and the clumps and wet patches in a used litter box.
namespace PropLook {

// 0 empty (0.001 or less), 1 up to half full, else 2; never past the last frame.
std::size_t bowlFrame(double level, std::size_t count);
// Frame 0 is the stopped fountain; while it runs frames 1 onwards loop at 7 a second.
std::size_t fountainFrame(bool running, double animTime, std::size_t count);
// 0 clean, 1 from dirt 0.3, 2 from dirt 0.6.
int fountainDirtLevel(double dirt);
// The fountain's frames with the water mixed toward algae (level 1 or 2; level 2 also spotted).
// Frames that cannot be made are left out; when none can be, the clean frames are returned.
std::vector<SpriteFramePtr> dirtyFrames(const std::vector<SpriteFramePtr>& frames, int level);

// The marks of a litter box of `dirt` on a frame of width x height art pixels.
struct LitterMark {
    int column, row; // art pixel, rows from the top
    RGBA colour;
};
// None up to dirt 0.01, then one more spot per ninth of dirt, at most nine.
int litterSpots(double dirt);
std::vector<LitterMark> litterMarks(double dirt, int width, int height);
// The frame with the marks drawn in (art pixels).
PixelCanvas withLitter(const PixelCanvas& frame, double dirt);

} // namespace PropLook

} // namespace px
