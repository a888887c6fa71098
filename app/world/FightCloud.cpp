/*
 * Runs one short cloud animation in its own window. Each tick advances the time, picks a picture
 * by age and shakes the window, until the duration is reached and the window is taken out. The
 * first picture fixes the window's size, and the view scales the others into it.
 */
#include "app/world/FightCloud.h"

#include "app/senses/PetSounds.h"
#include "app/world/OverlayLevel.h"
#include "kit/core/Clamp.h"
#include "kit/core/Random.h"
#include "kit/sprites/PixelCanvas.h"

#include <cmath>

namespace px {

PixelImagePtr FightCloud::placeholder() {
    // Built on the first call and shared by later ones.
    static PixelImagePtr image = [] {
        PixelCanvas c(92, 72);
        RGBA fill = RGBA::fromHex("#D8D0C4");
        for (int y = 1; y <= 70; ++y)
            for (int x = 1; x <= 90; ++x)
                c.set(x, y, fill);
        c.addOutline(RGBA{0x28, 0x22, 0x2C, 255});
        auto out = std::make_shared<PixelImage>();
        out->width = c.width();
        out->height = c.height();
        out->argb = c.premultipliedARGB32();
        return PixelImagePtr(out);
    }();
    return image;
}

FightCloud::FightCloud(OverlayHost& host, Random& random, PetSounds* sounds, double scale, Point center,
                       double duration, std::vector<PixelImagePtr> frames)
    : window_(host, {0, 0}, OverlayLevel::fightClouds), view_(window_.overlay()), random_(random),
      frames_(std::move(frames)), center_(center), duration_(duration), k_(scale / 3) {
    // Dropping null pictures and then filling an empty list keeps front() and the modulo in tick
    // valid.
    std::erase(frames_, nullptr);
    if (frames_.empty())
        frames_.push_back(placeholder());
    double w = frames_.front()->width, h = frames_.front()->height;
    size_ = {w * k_, h * k_};
    // The point is the middle across but lies near the bottom: at scale 3, a 92 x 72 picture at
    // (500, 100) gets its corner at (454, 96).
    window_->setFrame({center.x - size_.width / 2, center.y - 4 * k_, size_.width, size_.height});
    view_.setImage(frames_.front());
    window_->orderFront();
    if (sounds)
        sounds->system("Funk", 1.0f);
}

bool FightCloud::tick(double dt) {
    t_ += dt;
    auto n = std::int64_t(frames_.size());
    // Nine pictures a second, in a loop: with 4 pictures, 0.6 s gives 5 % 4 = 1.
    view_.setImage(frames_[std::size_t(truncatedInt(t_ * 9) % n)]);
    // Offsets start from the fixed centre, so the shaking never adds up to a drift.
    double dx = random_.rnd(-3, 3) * k_, dy = random_.rnd(-2, 2) * k_;
    double x = double(roundedInt(center_.x - size_.width / 2 + dx));
    double y = double(roundedInt(center_.y - 4 * k_ + dy));
    window_->setFrame({x, y, size_.width, size_.height});
    if (t_ >= duration_) {
        window_->orderOut();
        return false;
    }
    return true;
}

} // namespace px
