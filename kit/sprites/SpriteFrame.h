#pragma once
#include "kit/sprites/PixelCanvas.h"
#include "kit/sprites/PixelImage.h"

#include <memory>
#include <vector>

namespace px {

class SpriteFrame;
using SpriteFramePtr = std::shared_ptr<const SpriteFrame>;

// One frame of an animation, facing right, with its opacity mask made once so that hit tests cost
// nothing per tick. Only the canvas is kept: a household holds thousands of frames, and painters
// draw the canvas directly, mirrored for a pet facing left. Immutable and shared by reference
// between animations and sets.
class SpriteFrame {
  public:
    static constexpr double minDuration = 0.02;

    // Null for an empty canvas. A duration below 0.02 s or not a number becomes 0.02 s.
    static SpriteFramePtr make(PixelCanvas canvas, double duration);

    const PixelCanvas& canvas() const { return canvas_; }
    // The canvas as a new bitmap, mirrored for a pet facing left.
    PixelImagePtr image(bool facingRight) const;
    int width() const { return canvas_.width(); }
    int height() const { return canvas_.height(); }
    double duration() const { return duration_; }
    // The first row (0 = top) that holds a solid pixel; height() when there is none.
    int topRow() const { return topRow_; }

    // Whether the frame pixel under (x, y) (y from the top) is solid (alpha > 24); for a pet facing
    // left the column is mirrored. False outside the frame.
    bool opaque(int x, int y, bool facingRight) const;

  private:
    SpriteFrame() = default;

    PixelCanvas canvas_;
    double duration_ = minDuration;
    int topRow_ = 0;
    std::vector<bool> mask_;
};

} // namespace px
