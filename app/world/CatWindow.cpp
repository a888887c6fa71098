/*
 * Sizes a pet's overlay window to its scale and, from each pointer sample, decides whether the
 * window ignores the mouse and whether the name tag shows, using a hover time the caller keeps
 * between calls.
 */
#include "app/world/CatWindow.h"

#include "app/world/CatView.h"
#include "app/world/OverlayLevel.h"

#include <algorithm>

namespace px {

CatWindow::CatWindow(OverlayHost& host, double scale) {
    Size s = contentSize(scale);
    window_ = host.create({0, 0, s.width, s.height}, OverlayLevel::pets);
    window_->setIgnoresMouse(true);
}

void CatWindow::setScale(double scale) {
    Rect f = window_->frame();
    Size s = contentSize(scale);
    window_->setFrame({f.x, f.y, s.width, s.height});
}

void CatWindow::applyPointer(CatView& view, const Pointer& in, double& hoverTime) {
    if (in.dragging) {
        window_->setIgnoresMouse(false);
        hoverTime = 0;
        view.setName(std::nullopt);
        return;
    }
    bool hit = !in.inBrawl && view.hit(in.location, window_->frame());
    window_->setIgnoresMouse(in.inBrawl || view.isHidden() || !view.frameRef());
    if (hit) {
        hoverTime += in.dt;
    } else if (hoverTime > 0) {
        // Off the figure the time runs down three times as fast, from 1.2 at most, so the tag goes
        // within about 0.17 s.
        hoverTime = std::max(0.0, std::min(hoverTime, 1.2) - 3 * in.dt);
        if (hoverTime < 0.7)
            hoverTime = 0;
    }
    view.setName(hoverTime >= 0.7 ? std::optional<std::string>(in.name) : std::nullopt);
}

} // namespace px
