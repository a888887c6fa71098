/*
 * Paints scratches into a small overlay window that lengthens downwards and then fades out. Each
 * update resizes the window and repaints it whole, while fading and hiding only change its alpha.
 * A negative fade_ means still growing; release turns it into a count of seconds, and until then
 * fade changes nothing.
 */
#include "app/world/ClawMarks.h"

#include "app/world/OverlayLevel.h"
#include "app/world/Painter.h"
#include "kit/core/Clamp.h"

#include <algorithm>
#include <cmath>

namespace px {

ClawMarks::ClawMarks(OverlayHost& host, PetId pet, double x, double top, double scale)
    : window_(host, {0, 0}, OverlayLevel::clawMarks), pet_(pet), x_(x), top_(top), bottom_(top), s_(scale) {
    // Gives the window a real frame and picture before it is shown.
    update(top - 1);
    window_->orderFront();
}

void ClawMarks::update(double bottom) {
    // World y grows upwards, so the lower end has the smaller value; the minimum keeps the height
    // at 1 or more.
    bottom_ = std::min(top_ - 1, bottom);
    double w = 22 * s_ / 3;
    double x = double(roundedInt(x_ - w / 2)), y = double(roundedInt(bottom_));
    window_->setFrame({x, y, double(roundedInt(w)), double(roundedInt(top_ - bottom_))});
    draw();
}

void ClawMarks::release() {
    if (fade_ < 0)
        fade_ = 0;
}

bool ClawMarks::fade(double dt) {
    if (fade_ < 0)
        return true;
    fade_ += dt;
    showAlpha();
    if (fadeAlpha() > 0)
        return true;
    window_->orderOut();
    return false;
}

void ClawMarks::setHidden(bool hidden) {
    if (hidden == hidden_)
        return;
    hidden_ = hidden;
    showAlpha();
}

double ClawMarks::fadeAlpha() const {
    // For example, at 1.95 s the alpha is 1 - 0.75 / 1.5 = 0.5, and from 2.7 s on it is 0.
    return fade_ < 1.2 ? 1 : std::max(0.0, 1 - (fade_ - 1.2) / 1.5);
}

void ClawMarks::showAlpha() {
    // Both hiding and fading pass through here, so a fade step cannot bring hidden marks back into
    // view.
    window_->setAlpha(hidden_ ? 0 : fadeAlpha());
}

// Four scratches in two pairs, one under each front paw: a dark stroke with a light edge to its
// right, the inner ones of each pair a little shorter.
void ClawMarks::draw() {
    Rect f = window_->frame();
    int W = int(std::clamp<std::int64_t>(roundedInt(f.width), 0, 4096));
    int H = int(std::clamp<std::int64_t>(roundedInt(f.height), 0, 16384));
    auto image = std::make_shared<PixelImage>();
    image->width = W;
    image->height = H;
    image->argb.assign(std::size_t(W) * std::size_t(H), 0u);
    Painter paint(*image);
    double p = std::max(1.0, double(roundedInt(s_ / 3)));
    std::uint32_t dark = Painter::premultiplied(0.35, 0.22, 0.2, 0.55);
    std::uint32_t light = Painter::premultiplied(1, 1, 1, 0.45);
    struct Scratch {
        double x, y, h, lightY, lightH;
    };
    // Here y counts from the bottom edge. With p = 1 and H = 20 the first dark stroke covers 0 to
    // 19 and the second 1 to 19: their tops are level and the second of each pair ends higher.
    const Scratch scratches[] = {
        {3 * p, 0, H - p, p, H - 3 * p},
        {6 * p, p, H - 2 * p, 2 * p, H - 4 * p},
        {W - 7 * p, 0, H - p, p, H - 3 * p},
        {W - 4 * p, p, H - 2 * p, 2 * p, H - 4 * p},
    };
    for (const auto& sc : scratches) {
        double x = double(roundedInt(sc.x));
        // Marks that have just begun can be too short for a stroke, which is then left out.
        if (sc.h > 0)
            paint.fillRoundedRect({x, sc.y, p, sc.h}, 0, dark);
        if (sc.lightH > 0)
            paint.fillRoundedRect({x + p, sc.lightY, p, sc.lightH}, 0, light);
    }
    window_->setImage(std::move(image));
}

} // namespace px
