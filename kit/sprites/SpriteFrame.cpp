#include "kit/sprites/SpriteFrame.h"

#include <cmath>

namespace px {

SpriteFramePtr SpriteFrame::make(PixelCanvas canvas, double duration) {
    auto right = canvas.makeImage();
    auto left = canvas.flippedHorizontally().makeImage();
    if (!right || !left)
        return nullptr;
    // make_shared cannot reach the private constructor.
    std::shared_ptr<SpriteFrame> frame(new SpriteFrame());
    frame->right_ = std::move(right);
    frame->left_ = std::move(left);
    frame->duration_ = std::isnan(duration) ? minDuration : std::max(duration, minDuration);
    frame->mask_ = canvas.alphaMask();
    frame->topRow_ = canvas.height();
    for (int y = 0; y < canvas.height() && frame->topRow_ == canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (frame->mask_[static_cast<std::size_t>(y) * canvas.width() + x]) {
                frame->topRow_ = y;
                break;
            }
    frame->canvas_ = std::move(canvas);
    return frame;
}

bool SpriteFrame::opaque(int x, int y, bool facingRight) const {
    if (x < 0 || y < 0 || x >= width() || y >= height())
        return false;
    if (!facingRight)
        x = width() - 1 - x;
    return mask_[static_cast<std::size_t>(y) * width() + x];
}

} // namespace px
