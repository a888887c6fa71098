/*
 * Keeps one speech bubble at its anchor from fade-in to fade-out. The constructor measures the
 * texts once and fixes the size; after that the owner calls tick() with the elapsed seconds until
 * done is set, which also happens as soon as the anchor yields nothing. A new picture is painted
 * only when the tail changes or clicks are enabled, while movement and fading touch just the
 * window. World y grows upwards, the picture's y downwards.
 */
#include "app/onboarding/Bubble.h"

#include "app/world/OverlayLevel.h"
#include "kit/core/Clamp.h"
#include "platform/OverlayHost.h"

#include <algorithm>
#include <cmath>

namespace px {

Bubble::Bubble(Collaborators c, std::string title, std::string text, AnchorFn anchor)
    : c_(std::move(c)), window_(c_.overlays, {0, 0}, OverlayLevel::speechBubbles),
      anchor_(std::move(anchor)) {
    view_.title = std::move(title);
    view_.text = std::move(text);
    measure_ = c_.art.measure(view_.title, view_.text);
    size_ = BubbleView::fittingSize(measure_);
    // Written as a negation so that NaN is caught along with zero and negative scales.
    if (!(c_.scale > 0))
        c_.scale = 1;
    window().setFrame({0, 0, size_.width * c_.scale, size_.height * c_.scale});
    window().setAlpha(0);
    view_.onClick = [this] { click(); };
    window().setMouseHandler([this](const OverlayMouseEvent& e) {
        if (e.kind == OverlayMouseEvent::Kind::down && view_.onClick)
            view_.onClick();
    });
    redraw();
    // Places the bubble, still at alpha 0, before it is put on screen.
    tick(0);
    window().orderFront();
}

void Bubble::redraw() {
    auto image = c_.art.render(view_, size_, c_.scale);
    if (takesClicks_ && image) {
        // The bubble's own pixels take the click; the corners beside it do not.
        OverlayMask mask(image->width, image->height);
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x)
                mask.set(x, y, image->alphaAt(x, y) > 24);
        // Read the pixels first: the image is moved away just below.
        window().setInputMask(std::move(mask));
    }
    window().setImage(std::move(image));
}

void Bubble::takeClicks() {
    takesClicks_ = true;
    // Builds the input mask before the window starts to accept the mouse.
    redraw();
    window().setIgnoresMouse(false);
}

void Bubble::click() {
    // With a life of 6 the age jumps to 5.7; max() keeps a bubble already nearer its end from
    // getting younger.
    age = std::max(age, life - clickFade);
}

void Bubble::tick(double dt) {
    age += dt;
    auto anchor = anchor_ ? anchor_() : std::nullopt;
    if (!anchor) {
        done = true;
        return;
    }
    bool changed = view_.pointsUp != anchor->below;
    view_.pointsUp = anchor->below;

    const double w = size_.width * c_.scale, h = size_.height * c_.scale;
    const Point at = anchor->point;
    double y = anchor->below ? at.y - h : at.y;
    const double desired = at.x - w / 2;
    double x = desired;
    if (auto screen = c_.screenAt ? c_.screenAt(at) : std::nullopt) {
        const double lo = screen->minX() + 8, hi = screen->maxX() - 8;
        // For a bubble 200 wide at scale 1, anchored at 1900 on a screen ending at 1920, x drops
        // from 1800 to 1712 and the tail shifts 88 to the right.
        x = clampInto(desired, lo, hi - w);
        // the tail is placed in the bubble's own points
        const double offset = (desired - x) / c_.scale;
        changed = changed || view_.tipOffset != offset;
        view_.tipOffset = offset;
    }
    if (changed)
        redraw();
    x = double(roundedInt(x));
    y = double(roundedInt(y));
    const Rect frame = window().frame();
    if (frame.x != x || frame.y != y)
        window().setFrame({x, y, w, h});

    // The smallest factor wins: at age 0.1 the fade-in gives 0.4, and 0.2 before the end the
    // fade-out gives 0.5.
    const double alpha = std::min({1.0, age / fadeIn, std::max((life - age) / fadeOut, 0.0)});
    hidden_ = c_.hides && c_.hides(at);
    window().setAlpha(hidden_ ? 0 : alpha);
    if (age >= life)
        done = true;
}

} // namespace px
