#include "app/world/CatFlap.h"

#include "app/core/AppSettings.h"
#include "app/world/OverlayLevel.h"
#include "app/world/World.h"
#include "kit/core/Clamp.h"

#include <cmath>

namespace px {

CatFlap::CatFlap(Collaborators c)
    : overlays_(c.overlays), world_(c.world), settings_(c.settings), art_(c.art),
      someoneWaits_(std::move(c.someoneWaits)), clicked_(std::move(c.clicked)) {}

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

    if (alpha != targetAlpha) {
        alpha = alpha < targetAlpha ? std::min(targetAlpha, alpha + 4 * dt)
                                    : std::max(targetAlpha, alpha - 3 * dt);
        w.setAlpha(alpha);
        if (alpha == 0)
            w.orderOut();
    }
}

} // namespace px
