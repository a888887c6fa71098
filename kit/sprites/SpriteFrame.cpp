/*
 * Builds animation frames from canvases and answers hit tests from a mask computed once in make,
 * so mask and canvas must keep the same size and facing.
 */
#include "kit/sprites/SpriteFrame.h"

#include <cmath>

namespace px {

SpriteFramePtr SpriteFrame::make(PixelCanvas canvas, double duration) {
    if (canvas.width() <= 0 || canvas.height() <= 0 || canvas.pixels().empty())
        return nullptr;
    // make_shared cannot reach the private constructor.
    std::shared_ptr<SpriteFrame> frame(new SpriteFrame());
    // NaN is tested separately because std::max(NaN, minDuration) would hand back the NaN.
    frame->duration_ = std::isnan(duration) ? minDuration : std::max(duration, minDuration);
    frame->mask_ = canvas.alphaMask();
    frame->topRow_ = canvas.height();
    // Has to run before the canvas is moved away below; with no opaque pixel topRow_ stays at the
    // height.
    for (int y = 0; y < canvas.height() && frame->topRow_ == canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (frame->mask_[static_cast<std::size_t>(y) * canvas.width() + x]) {
                frame->topRow_ = y;
                break;
            }
    frame->canvas_ = std::move(canvas);
    return frame;
}

PixelImagePtr SpriteFrame::image(bool facingRight) const {
    return facingRight ? canvas_.makeImage() : canvas_.flippedHorizontally().makeImage();
}

bool SpriteFrame::opaque(int x, int y, bool facingRight) const {
    if (x < 0 || y < 0 || x >= width() || y >= height())
        return false;
    // In a frame 32 wide, column 0 facing left reads mask column 31.
    if (!facingRight)
        x = width() - 1 - x;
    return mask_[static_cast<std::size_t>(y) * width() + x];
}

} // namespace px
