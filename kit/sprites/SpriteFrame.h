#pragma once
#include "kit/sprites/PixelCanvas.h"
#include "kit/sprites/PixelImage.h"

#include <memory>
#include <vector>

namespace px {

class SpriteFrame;
using SpriteFramePtr = std::shared_ptr<const SpriteFrame>;

// One frame of an animation, facing right, with both facing bitmaps and its opacity mask made once so
// that drawing and hit tests cost nothing per tick. Immutable and shared by reference between
// animations and sets.
class SpriteFrame {
  public:
    static constexpr double minDuration = 0.02;

    // Null when either bitmap cannot be made (an empty canvas). A duration below 0.02 s or not a
    // number becomes 0.02 s.
    static SpriteFramePtr make(PixelCanvas canvas, double duration);

    const PixelCanvas& canvas() const { return canvas_; }
    // The canvas as a bitmap, for a pet facing right; `left` is the mirrored one.
    const PixelImagePtr& right() const { return right_; }
    const PixelImagePtr& left() const { return left_; }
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
    PixelImagePtr right_;
    PixelImagePtr left_;
    double duration_ = minDuration;
    int topRow_ = 0;
    std::vector<bool> mask_;
};

} // namespace px
