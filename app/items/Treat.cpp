/*
 * Gives a thrown treat its window and keeps that window in step with the body. The constructor
 * starts the body in the air; after that the window follows only when place is called, and a
 * change of scale needs applyScale and then place.
 */
#include "app/items/Treat.h"

#include "app/world/OverlayLevel.h"
#include "kit/core/Clamp.h"
#include "kit/sprites/GlyphCache.h"

namespace px {

Treat::Treat(OverlayHost& host, int id, Point at, Vec vel, double lifetime, double scale)
    : id(id), lifetime(lifetime), window_(host, {0, 0}, OverlayLevel::treats), view_(window_.overlay()) {
    body.pos = at;
    body.vel = vel;
    body.support = Support::air();
    view_.setImage(GlyphCache::image(Glyph::treat));
    // Size before position, since place centres the window by its width; it is shown last, already
    // in its spot.
    applyScale(scale);
    place(scale);
    window_->orderFront();
}

Treat::~Treat() {
    window_->orderOut();
}

void Treat::applyScale(double scale) {
    auto image = GlyphCache::image(Glyph::treat);
    // Without a glyph image the window keeps its size.
    if (!image)
        return;
    Rect f = window_->frame();
    window_->setFrame({f.x, f.y, image->width * scale, image->height * scale});
}

void Treat::place(double scale) {
    Rect f = window_->frame();
    // One pet pixel down: the glyph's clear bottom margin, so the treat sits on what it rests on.
    double x = double(roundedInt(body.pos.x - f.width / 2));
    double y = double(roundedInt(body.pos.y - scale));
    if (x != f.x || y != f.y)
        window_->setFrame({x, y, f.width, f.height});
}

} // namespace px
