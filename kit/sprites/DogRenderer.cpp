/*
 * Paints a posed dog as filled shapes on a single canvas and returns a copy of the result.
 * render() sets the layering; ellipse(), line() and leg() pass shapes to the raster helpers, whose
 * per-pixel callbacks ask color() for the coat colour and store it with put(). Later shapes
 * overwrite earlier ones, so the order of the calls decides what lies in front. The build, chosen
 * by breed key in the constructor, supplies the proportions and selects the markings.
 */
#include "kit/sprites/DogRenderer.h"

#include "kit/sprites/Coat.h"

#include <cmath>

namespace px {

namespace {

// A point of the head's own frame (x along the muzzle, y down) on the canvas.
P onHead(const DogHead& h, double x, double y) {
    // Since y points down, a positive tilt turns the muzzle towards the bottom: (5, 0) lands 5
    // pixels right of the head's centre at tilt 0, and 5 pixels below it at a quarter turn.
    const double c = std::cos(h.tilt), s = std::sin(h.tilt);
    return {h.c.x + x * c - y * s, h.c.y + x * s + y * c};
}

// A plain cast rounds towards zero and would pull -0.4 onto pixel 0; floor gives -1, which put()
// drops.
int floorInt(double v) {
    return static_cast<int>(std::floor(v));
}

// 0…n-1 from a pixel's place: the same pixel always gets the same texture.
int grain(int x, int y, int k, int n) {
    return static_cast<int>(Coat::cellHash(x + 64, y + 64, k) % n);
}

const RGBA dropColour{168, 214, 240, 255};

} // namespace

// A key other than the two named here gets the retriever's build. Fields a branch leaves out keep
// their defaults, such as the collie's earLength, which its pricked ears do not use.
DogBuild DogBuild::of(std::string_view key) {
    DogBuild b;
    if (key == "frieda") {
        b.shape = DogShape::dachshund;
        b.leg = 5.2;
        b.bodyRx = 10;
        b.bodyRy = 3.8;
        b.headR = 3.3;
        b.legR = 1.35;
        b.muzzle = 6.3;
        b.muzzleR0 = 1.8;
        b.muzzleR1 = 1.6;
        b.headUp = {3.0, -6.8};
        b.earLength = 1.0;
    } else if (key == "milo") {
        b.shape = DogShape::collie;
        b.leg = 8.4;
        b.bodyRx = 8.8;
        b.bodyRy = 4.3;
        b.headR = 3.5;
        b.legR = 1.2;
        b.muzzle = 6.4;
        b.muzzleR0 = 1.7;
        b.muzzleR1 = 0.85;
        b.headUp = {2.8, -9};
    } else {
        b.shape = DogShape::retriever;
        b.leg = 8.2;
        b.bodyRx = 9.2;
        b.bodyRy = 4.7;
        b.headR = 3.7;
        b.legR = 1.4;
        b.muzzle = 6.2;
        b.muzzleR0 = 2.0;
        b.muzzleR1 = 1.7;
        b.headUp = {2.8, -8.6};
        b.earLength = 1.15;
    }
    return b;
}

// The size affects only the canvas: the build's lengths are pixels and are not scaled with it.
DogRenderer::DogRenderer(const DogBreed& breed, int size)
    : build_(DogBuild::of(breed.key)), pal_(breed.appearance), canvas_(size, size) {}

// ellipse() supplies u and v, the place within the shape, with t = 0; line() supplies t, the place
// along the line, with u = v = 0. A marking must therefore test the value its part is really drawn
// with.
RGBA DogRenderer::color(Part part, double u, double v, int x, int y, double t) const {
    const RGBA B = pal_.base, S = pal_.second, A = pal_.accent;
    switch (build_.shape) {
    case DogShape::retriever:
        switch (part) {
        // The grain is taken with y fixed at 0, so it shifts the edge per column: the fringe
        // starts at v = 0.5 in some columns and at 0.65 in others, which makes it ragged.
        case Part::body:
        case Part::haunch:
            // A cream fringe along the belly, sun on the back.
            if (v > 0.5 + 0.15 * grain(x, 0, 3, 2))
                return B.mix(S, 0.5);
            return v < -0.72 ? B.lighter(0.12) : B;
        case Part::muzzle:
            return B.lighter(0.12);
        case Part::ear:
            return A;
        case Part::foot:
            return B.lighter(0.1);
        case Part::fringe:
            return B.mix(S, 0.55);
        default:
            return B;
        }
    case DogShape::dachshund: {
        // Wire hair: the brown is flecked with pale and dark hairs.
        const int g = grain(x, y, 5, 7);
        // g runs from 0 to 6: 0 gives a pale hair, 1 a dark one, and the other five values leave
        // the base colour.
        const RGBA wire = g == 0 ? B.mix(S, 0.45) : g == 1 ? B.mix(A, 0.5) : B;
        switch (part) {
        case Part::body:
        case Part::haunch:
            if (v < -0.62)
                return g == 0 ? B : B.mix(A, 0.45); // the darker saddle
            return v > 0.6 ? B.mix(S, 0.3) : wire;
        case Part::head:
        case Part::neck:
            return wire;
        case Part::muzzle:
            return g < 2 ? B.mix(S, 0.3) : B.mix(S, 0.12);
        case Part::ear:
            return B.darker(0.22);
        case Part::foot:
            return B.darker(0.1);
        case Part::tail:
            return t > 0.6 ? B.mix(A, 0.45) : B;
        case Part::beard:
            return g < 3 ? S.darker(0.12) : S.mix(B, 0.2);
        default:
            return B;
        }
    }
    case DogShape::collie:
        switch (part) {
        case Part::body:
            // A white belly and chest; the rest black.
            return (v > 0.42 || u > 0.6) ? S : B;
        case Part::neck:
            // render() draws the neck from the body to the head's centre, so the white part is the
            // body end.
            return t < 0.7 ? S : B; // the white collar
        case Part::muzzle:
        case Part::foot:
            return S;
        case Part::leg:
            return t > 0.55 ? S : B; // white socks
        case Part::tail:
            return t > 0.78 ? S : B;
        case Part::fringe:
            return t > 0.74 ? S : B.lighter(0.1);
        default:
            return B;
        }
    }
    // Reached only if the shape matches no case, as each inner switch returns in its default.
    return B;
}

// The bounds test is needed for pixels placed directly from a computed position, such as the nose,
// brows and drops, which can fall off the canvas.
void DogRenderer::put(int x, int y, RGBA c) {
    if (canvas_.inBounds(x, y))
        canvas_.pixels()[static_cast<std::size_t>(y) * canvas_.width() + x] = c;
}

void DogRenderer::ellipse(const Ell& e, Part part) {
    raster::ellipse(
        canvas_.width(), canvas_.height(), e,
        [&](int x, int y, double u, double v, double, double) { put(x, y, color(part, u, v, x, y, 0)); });
}

// Shade is applied after the coat colour is chosen, so a far leg keeps its markings, only darker.
void DogRenderer::line(std::vector<P> points, double r0, double r1, Part part, bool far) {
    raster::capsule(canvas_.width(), canvas_.height(), points.data(), points.size(), r0, r1, segments_,
                    [&](int x, int y, double, double, double t) {
                        const RGBA c = color(part, 0, 0, x, y, t);
                        put(x, y, far ? c.darker(0.25) : c);
                    });
}

void DogRenderer::leg(const DogLeg& l) {
    line({l.from, l.to}, build_.legR, build_.legR * 0.9, Part::leg, l.far);
    if (!l.foot)
        return;
    // The foot points forward, the way the dog faces.
    const Ell foot{{l.to.x + 0.7, l.to.y + 0.1}, build_.legR + 0.55, 0.95, 0};
    // Rasterised here rather than through ellipse(), which has no way to darken a far foot. With
    // legR 1.4 the foot is 1.95 pixels in half-width and 0.95 in half-height.
    raster::ellipse(canvas_.width(), canvas_.height(), foot,
                    [&](int x, int y, double, double, double, double) {
                        const RGBA c = color(Part::foot, 0, 0, x, y, 1);
                        put(x, y, l.far ? c.darker(0.25) : c);
                    });
}

void DogRenderer::tail(const DogPose& p) {
    if (p.tail.size() < 2)
        return;
    switch (build_.shape) {
    case DogShape::retriever: {
        // Feathering hangs below the tail bone.
        std::vector<P> fringe = p.tail;
        // Starts at 1 so that the root stays attached to the body while the remaining points drop
        // by 1.1 pixels.
        for (std::size_t i = 1; i < fringe.size(); ++i)
            fringe[i] = fringe[i] + P{0, 1.1};
        line(fringe, 1.1, 1.6, Part::fringe);
        line(p.tail, 1.2, 0.8, Part::tail);
        break;
    }
    case DogShape::dachshund:
        line(p.tail, 1.1, 0.55, Part::tail);
        break;
    case DogShape::collie:
        // A plume: thin at the root, full towards the white tip.
        line(p.tail, 0.9, 1.9, Part::fringe);
        line(p.tail, 0.8, 1.2, Part::tail);
        break;
    }
}

// head() calls this twice: for the far ear before the skull, which then covers its base, and for
// the near ear after everything else. Only the collie shows a far ear.
void DogRenderer::ears(const DogHead& h, bool farSide) {
    const double r = h.r;
    if (build_.shape == DogShape::collie) {
        // Half-pricked: the ear stands up and its tip folds forward.
        const double lift = h.earLift;
        const double back = farSide ? 1.2 : 0;
        const P a = onHead(h, -0.6 * r + back, -0.45 * r), b = onHead(h, 0.1 * r + back, -0.75 * r);
        // Raising lift from 0 to 1 moves the tip one pixel backwards and 0.3 down in the head's
        // frame.
        const P tip = onHead(h, -0.35 * r - 1.0 * lift + back, -1.55 * r + 0.3 * lift);
        raster::triangle(canvas_.width(), canvas_.height(), a, b, tip, [&](int x, int y, P) {
            const RGBA c = color(Part::ear, 0, 0, x, y, 0);
            put(x, y, farSide ? c.darker(0.25) : c);
        });
        // The folded tip is a single pixel, on the near ear only, and goes away once the ear is
        // lifted halfway.
        if (!farSide && lift < 0.5) {
            const P fold = onHead(h, -0.05 * r, -1.2 * r);
            put(floorInt(fold.x), floorInt(fold.y), color(Part::ear, 0, 0, 0, 0, 0));
        }
        return;
    }
    if (farSide)
        return;
    // A hanging ear: from the back of the skull down past the jaw, broadening to its rounded end.
    const double len = build_.earLength * r;
    const P root = onHead(h, -0.2 * r, -0.5 * r);
    // The swing moves the middle half as far as the end, and the root not at all, so the ear
    // bends. With r = 3.7 and earLength 1.15 the resting end is about 4.0 pixels below the head's
    // centre.
    const P hang = onHead(h, -0.5 * r - 0.5 * h.earSwing, 0.45 * len);
    const P down = onHead(h, -0.45 * r - h.earSwing, 0.95 * len);
    const P flown = onHead(h, -1.5 * r, -0.9 * r);
    // earLift blends the middle and the end from hanging (0) to streaming back behind the skull
    // (1).
    const P mid = P::lerp(hang, onHead(h, -1.0 * r, -0.6 * r), h.earLift);
    const P end = P::lerp(down, flown, h.earLift);
    line({root, mid, end}, 1.2, 1.9, Part::ear);
}

// Positions go through onHead(), so the features follow the tilt, but the pixel clusters of nose,
// eye and brows are laid out along the canvas axes and do not rotate.
void DogRenderer::head(const DogHead& h) {
    const double r = h.r, m = build_.muzzle;
    const int w = canvas_.width(), ht = canvas_.height();
    ears(h, true);
    ellipse(Ell{h.c, r, 0.9 * r, h.tilt}, Part::head);

    // An open mouth: the dark inside, the lower jaw below it, a tongue when panting.
    const double gap = h.jaw == DogJaw::wide ? 2.6 : h.jaw == DogJaw::shut ? 0 : 1.6;
    // Drawn before the upper muzzle, which then covers the top edge of the opening.
    if (gap > 0) {
        const P back = onHead(h, 0.35 * r, 0.45 * r), front = onHead(h, m - 0.2, 0.4 * r);
        const P low = onHead(h, m - 0.9, 0.45 * r + gap);
        raster::triangle(w, ht, back, front, low, [&](int x, int y, P) { put(x, y, pal_.mouth); });
        line({onHead(h, 0.3 * r, 0.6 * r), onHead(h, m - 1.1, 0.5 * r + gap)}, 0.9, 0.75, Part::muzzle);
    }
    // The line stops short of the muzzle length because its round end reaches further: for the
    // retriever it ends at 6.2 - 1.02 = 5.18, and the 1.7 radius carries it to 6.88.
    line({onHead(h, 0.35 * r, 0.12 * r), onHead(h, m - build_.muzzleR1 * 0.6, 0.22 * r)}, build_.muzzleR0,
         build_.muzzleR1, Part::muzzle);
    if (h.jaw == DogJaw::pant) {
        // The tongue's offset is added after onHead(), so it hangs straight down however the head
        // is tilted. The temporary vector lives until the end of the call, which keeps its data()
        // valid.
        const P tongueRoot = onHead(h, m - 2.4, 0.45 * r + gap * 0.5);
        raster::capsule(w, ht, std::vector<P>{tongueRoot, tongueRoot + P{0.3, 2.4}}.data(), 2, 0.85, 0.9,
                        segments_, [&](int x, int y, double, double, double) { put(x, y, pal_.pink); });
    }
    if (build_.shape == DogShape::collie) {
        // The white blaze from the muzzle up between the eyes.
        for (double s = 0; s <= 1.0; s += 0.25) {
            // Quarters add up exactly in binary, so s does reach 1.0 and five pixels are set. At r
            // = 3.5 neighbouring points are about 0.8 pixels apart, so the stripe has no gaps.
            const P p = onHead(h, 0.55 * r - 0.3 * s * r, -0.05 * r - 0.85 * s * r);
            put(floorInt(p.x), floorInt(p.y), pal_.second);
        }
    }
    if (build_.shape == DogShape::dachshund) {
        // The beard under the muzzle.
        line({onHead(h, m - 2.6, 0.5 * r), onHead(h, m - 1.9, 0.5 * r + 1.7)}, 1.35, 1.0, Part::beard);
    }

    // The nose at the tip.
    const P nose = onHead(h, m - 0.2, 0.22 * r - build_.muzzleR1 * 0.55);
    const int nx = floorInt(nose.x), ny = floorInt(nose.y);
    put(nx, ny, pal_.nose), put(nx - 1, ny, pal_.nose), put(nx, ny + 1, pal_.nose);

    // One eye, seen from the side.
    const P eye = onHead(h, 0.3 * r, -0.3 * r);
    const int ex = floorInt(eye.x), ey = floorInt(eye.y);
    switch (h.eyes) {
    case Eyes::open:
    case Eyes::wide:
        // The eye is a 2 x 2 block with the iris at the upper left; wide eyes then overwrite that
        // pixel with white.
        put(ex, ey, pal_.eye), put(ex + 1, ey, pal_.pupil), put(ex, ey + 1, pal_.pupil),
            put(ex + 1, ey + 1, pal_.pupil);
        if (h.eyes == Eyes::wide)
            put(ex, ey, RGBA::white);
        break;
    case Eyes::half:
        put(ex, ey, pal_.lid), put(ex + 1, ey, pal_.lid);
        put(ex, ey + 1, pal_.eye), put(ex + 1, ey + 1, pal_.pupil);
        break;
    case Eyes::closed:
        put(ex, ey + 1, pal_.lid), put(ex + 1, ey + 1, pal_.lid);
        break;
    case Eyes::happy:
        // The middle pixel sits one row above its neighbours, forming an upward arch.
        put(ex - 1, ey + 1, pal_.lid), put(ex, ey, pal_.lid), put(ex + 1, ey + 1, pal_.lid);
        break;
    }
    if (build_.shape == DogShape::dachshund) {
        // Bushy brows over the eye.
        const RGBA brow = pal_.second.darker(0.05);
        put(ex, ey - 1, brow), put(ex + 1, ey - 1, brow), put(ex + 2, ey - 1, brow);
    }
    ears(h, false);
}

// Far legs go behind the body, near legs over body and neck, and frontLegs over the head. The tail
// is drawn exactly once, either first or after all legs. The canvas is cleared first because it
// still holds the previous pose.
PixelCanvas DogRenderer::render(const DogPose& p) {
    canvas_.clear();
    if (!p.tailFront)
        tail(p);
    for (const auto& l : p.legs)
        if (l.far)
            leg(l);
    ellipse(p.body, Part::body);
    if (p.haunch)
        ellipse(*p.haunch, Part::haunch);
    // Ends at the head's centre, where the skull drawn later hides the join.
    line({p.neck, p.head.c}, p.head.r * 0.8, p.head.r * 0.7, Part::neck);
    for (const auto& l : p.legs)
        if (!l.far)
            leg(l);
    head(p.head);
    for (const auto& l : p.frontLegs)
        leg(l);
    if (p.tailFront)
        tail(p);
    for (const P& d : p.drops)
        put(floorInt(d.x), floorInt(d.y), dropColour);
    // Has to follow the last shape, drops included, or later pixels would cover the outline or go
    // without one.
    canvas_.addOutline(pal_.outline);
    // A copy, so the next render() can clear the canvas without touching frames already handed
    // out.
    return canvas_.copy();
}

} // namespace px
