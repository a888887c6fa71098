/*
 * Draws a pose as a pixel cat by painting its parts from back to front onto one reused canvas. The
 * shape helpers let the raster functions find the covered pixels, ask the coat for each colour and
 * store it through put, so a later part replaces an earlier one without blending. render fixes the
 * order of the parts and adds the outline last, once the silhouette is complete.
 */
#include "kit/sprites/PoseRenderer.h"

#include "kit/sprites/Raster.h"

#include <algorithm>
#include <cmath>

namespace px {

PoseRenderer::PoseRenderer(const CatAppearance& appearance, int size)
    : coat_(appearance), canvas_(size, size) {}

void PoseRenderer::put(int x, int y, RGBA c) {
    // Parts may reach past the frame, and the direct index below has no check of its own.
    if (!canvas_.inBounds(x, y))
        return;
    canvas_.pixels()[static_cast<std::size_t>(y) * canvas_.width() + x] = c;
}

void PoseRenderer::fillEllipse(const Ell& e, Region region, bool paw) {
    raster::ellipse(canvas_.width(), canvas_.height(), e,
                    [&](int x, int y, double u, double v, double lx, double ly) {
                        // Paws take one flat colour; other ellipses are coloured by region and by
                        // position within the shape.
                        put(x, y, paw ? coat_.pawColor() : coat_.color(region, u, v, lx, ly, 0));
                    });
}

void PoseRenderer::capsule(const P* pts, std::size_t n, double r0, double r1, Region region, bool far) {
    raster::capsule(canvas_.width(), canvas_.height(), pts, n, r0, r1, segments_,
                    [&](int x, int y, double qx, double qy, double tau) {
                        RGBA c = coat_.color(region, 0, 0, qx, qy, tau);
                        if (far)
                            c = c.darker(0.25);
                        put(x, y, c);
                    });
}

void PoseRenderer::limb(const Limb& l) {
    const P ends[2] = {l.from, l.to};
    capsule(ends, 2, l.r, l.r, Region::leg, l.far);
}

void PoseRenderer::triangle(P a, P b, P c, Region region, P hc) {
    raster::triangle(canvas_.width(), canvas_.height(), a, b, c, [&](int x, int y, P p) {
        put(x, y, coat_.color(region, 0, 0, p.x - hc.x, p.y - hc.y, 0));
    });
}

void PoseRenderer::ears(const Head& h) {
    // For a head at (20, 12) with r = 5, top is 9.5 and the base lies at 10.3. The tip is at 5.1
    // for upright ears and at 7.5 for ears laid back, which also lean further outwards.
    const double top = h.c.y - 0.5 * h.r;
    const double baseY = top + 0.8;
    const double tipY = h.earsBack ? top - 2 : top - 4.4;
    const double tipShift = h.earsBack ? 2.8 : 0.8;
    for (int side : {-1, 1}) {
        const double e = h.c.x + 0.45 * h.face + side * 2.9;
        // The tip leans outwards.
        const P a{e - 2.2, baseY}, b{e + 2.2, baseY}, c{e + side * tipShift, tipY};
        triangle(a, b, c, Region::ear, h.c);
        // The inner ear is the same triangle shrunk to 0.42 about its centroid g and moved down by
        // 0.4, which leaves a rim of the outer colour.
        const P g{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3};
        const auto inner = [&](P p) { return P{g.x + 0.42 * (p.x - g.x), g.y + 0.42 * (p.y - g.y) + 0.4}; };
        triangle(inner(a), inner(b), inner(c), Region::earInner, h.c);
    }
}

void PoseRenderer::face(const Head& h) {
    const Palette& pal = coat_.pal;
    const double f = h.face;
    // For a head at (20, 12) with face 1.5, y is 11 and the eyes start at columns 18 and 23.
    const int y = static_cast<int>(std::floor(h.c.y - 0.7));
    const int x1 = static_cast<int>(std::floor(h.c.x + f - 2.6));
    const int x2 = static_cast<int>(std::floor(h.c.x + f + 1.6));
    const double gaze = h.look == 0 ? f : h.look;
    for (int x : {x1, x2}) {
        // Each eye is two columns wide, and the pupil takes the right one unless the gaze is
        // negative.
        const int p = gaze >= 0 ? x + 1 : x;
        switch (h.eyes) {
        case Eyes::open:
            put(x, y, pal.eye), put(x + 1, y, pal.eye), put(x, y + 1, pal.eye), put(x + 1, y + 1, pal.eye);
            put(p, y, pal.pupil), put(p, y + 1, pal.pupil);
            break;
        case Eyes::closed:
            put(x, y + 1, pal.lid), put(x + 1, y + 1, pal.lid);
            break;
        case Eyes::half:
            put(x, y, pal.lid), put(x + 1, y, pal.lid);
            put(x, y + 1, pal.eye), put(x + 1, y + 1, pal.eye);
            put(p, y + 1, pal.pupil);
            break;
        case Eyes::happy:
            put(x, y + 1, pal.lid), put(x + 1, y, pal.lid), put(x + 2, y + 1, pal.lid);
            break;
        case Eyes::wide:
            put(x, y, pal.pupil), put(x + 1, y, pal.pupil), put(x, y + 1, pal.pupil),
                put(x + 1, y + 1, pal.pupil);
            // Must follow the pupil pixels, since it replaces the top left one.
            put(x, y, RGBA::white); // highlight
            break;
        }
    }
    // The middle of the two eyes: starts of 18 and 23 give floor(21.5) = 21, the centre of the gap
    // from 20 to 22. A face turned clearly left moves the nose one column further left.
    int n = static_cast<int>(std::floor((x1 + x2 + 2) * 0.5));
    if (f < -0.3)
        --n;
    put(n, y + 2, pal.nose);
    switch (h.mouth) {
    case Mouth::none:
        break;
    case Mouth::open:
        put(n, y + 3, pal.mouth);
        break;
    case Mouth::wide:
        put(n - 1, y + 3, pal.mouth), put(n, y + 3, pal.mouth), put(n - 1, y + 4, pal.mouth);
        put(n, y + 4, pal.pink);
        break;
    case Mouth::tongue:
        put(n, y + 3, pal.mouth), put(n, y + 4, pal.pink);
        break;
    }
}

PixelCanvas PoseRenderer::render(const Pose& pose) {
    canvas_.clear();
    const bool hasTail = pose.tail.size() >= 2;
    if (hasTail && !pose.tailFront)
        capsule(pose.tail.data(), pose.tail.size(), pose.tailR, 0.78 * pose.tailR, Region::tail, false);
    for (const auto& l : pose.farLimbs)
        limb(l);
    fillEllipse(pose.body, Region::body, false);
    if (pose.haunch)
        fillEllipse(*pose.haunch, Region::haunch, false);
    for (const auto& l : pose.nearLimbs)
        limb(l);
    for (const auto& paw : pose.paws)
        fillEllipse(paw, Region::leg, true);
    // Ears come before the head so that its ellipse covers their bases.
    ears(pose.head);
    const Head& h = pose.head;
    fillEllipse(Ell{h.c, 1.08 * h.r, 0.94 * h.r, 0}, Region::head, false);
    fillEllipse(Ell{{h.c.x + 0.9 * h.face, h.c.y + 0.42 * h.r}, 2.3, 1.5, 0}, Region::muzzle, false);
    face(h);
    for (const auto& l : pose.frontLimbs)
        limb(l);
    if (hasTail && pose.tailFront)
        capsule(pose.tail.data(), pose.tail.size(), pose.tailR, 0.78 * pose.tailR, Region::tail, false);
    canvas_.addOutline(coat_.pal.outline);
    // A copy is returned because the next render clears and reuses this canvas.
    return canvas_.copy();
}

} // namespace px
