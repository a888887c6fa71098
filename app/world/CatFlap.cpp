#include "app/world/CatFlap.h"

#include "app/core/AppSettings.h"
#include "app/world/OverlayLevel.h"
#include "app/world/World.h"
#include "kit/core/Clamp.h"

#include <cmath>

namespace px {

CatFlap::CatFlap(Collaborators c)
    : overlays_(c.overlays), world_(c.world), settings_(c.settings), art_(c.art),
      someoneWaits_(std::move(c.someoneWaits)), clicked_(std::move(c.clicked)), hides_(std::move(c.hides)) {}

double CatFlap::scale() const {
    return settings_->pixelScale();
}

CatFlap::Place CatFlap::place() const {
    double s = scale();
    auto main = world_.mainScreen();
    if (!main)
        return {x, floorY};
    double half = 12 * s + 6;
    double px = world_.freeFloorX(main->frame.maxX() - half, half, *main);
    return {px, world_.floorY(px, main->visibleFrame.maxY())};
}

void CatFlap::moveToPlace() {
    Place p = place();
    x = p.x;
    floorY = p.floorY;
    if (window_) {
        double s = scale();
        window_->overlay().setFrame(
            {double(roundedInt(x - 12 * s)), double(roundedInt(floorY)), 24 * s, 25 * s});
    }
}

void CatFlap::show() {
    Place p = place();
    x = p.x;
    floorY = p.floorY;
    double s = scale();
    if (!window_) {
        window_ = std::make_unique<ItemWindow>(overlays_, Size{0, 0}, OverlayLevel::catFlap);
        view_ = std::make_unique<CloudView>(window_->overlay());
        window_->overlay().setMouseHandler([this](const OverlayMouseEvent& e) {
            if (e.kind == OverlayMouseEvent::Kind::up && e.button == MouseButton::left && clicked_)
                clicked_();
        });
        view_->setImage(art_.frame(swing));
    }
    OverlayWindow& w = window_->overlay();
    w.setFrame({double(roundedInt(x - 12 * s)), double(roundedInt(floorY)), 24 * s, 25 * s});
    if (takesMouse_) {
        OverlayMask mask(int(std::lround(24 * s)), int(std::lround(25 * s)));
        std::fill(mask.bits.begin(), mask.bits.end(), 1);
        w.setInputMask(std::move(mask));
    }
    if (!w.isVisible()) {
        alpha = 0;
        w.setAlpha(0);
    }
    covered_ = hides_ && hides_({x, floorY});
    if (covered_)
        w.setAlpha(0);
    w.orderFront();
    targetAlpha = 1;
    hideIn.reset();
}

void CatFlap::startSwing() {
    swing = swing > 0 ? art_.swingTime() - art_.openingTime() : art_.swingTime();
}

void CatFlap::tick(double dt) {
    if (permanent && swing == 0) {
        checkIn -= dt;
        if (checkIn <= 0) {
            checkIn = 3;
            Place p = place();
            if (std::fabs(p.x - x) > 0.5 || std::fabs(p.floorY - floorY) > 0.5 || !shown())
                show();
        }
    }
    if (!window_)
        return;
    if (hideIn) {
        *hideIn -= dt;
        if (*hideIn <= 0) {
            hideIn.reset();
            targetAlpha = 0;
        }
    }
    swing = std::max(0.0, swing - dt);

    OverlayWindow& w = window_->overlay();
    bool waits = someoneWaits_ && someoneWaits_();
    if (waits != takesMouse_) {
        takesMouse_ = waits;
        if (waits) {
            Rect f = w.frame();
            OverlayMask mask(int(std::lround(f.width)), int(std::lround(f.height)));
            std::fill(mask.bits.begin(), mask.bits.end(), 1);
            w.setInputMask(std::move(mask));
        }
        w.setIgnoresMouse(!waits);
    }

    view_->setImage(art_.frame(swing));

    // Like the pets and their things, the flap is not drawn over a full-screen application; it
    // keeps its place and fade and shows again as it is once the application goes.
    const bool covered = hides_ && hides_({x, floorY});
    const bool fading = alpha != targetAlpha;
    if (fading)
        alpha = alpha < targetAlpha ? std::min(targetAlpha, alpha + 4 * dt)
                                    : std::max(targetAlpha, alpha - 3 * dt);
    if (fading || covered != covered_) {
        covered_ = covered;
        w.setAlpha(covered ? 0 : alpha);
        // Only a fade out ends off the screen. A fade in still at 0 (a frame without time, the
        // first after the start) keeps the window: ordered out, it would never come back, since a
        // flap that is shown is not shown again.
        if (alpha == 0 && targetAlpha == 0)
            w.orderOut();
    }
}

} // namespace px
