/*
 * Draws small icons by name as vector shapes, mostly in one colour. paint() centres a square in
 * the given box, looks the name up in a table of drawing functions, then tries a chain of
 * branches, and ends at a plain dot for a name known to neither. Positions are fractions of the
 * square's side, with y growing downwards. draws() and names() answer from the same table and from
 * a hand-kept list of the branch names, so a new icon belongs either in the table alone or in both
 * the chain and the list.
 */
#include "app/onboarding/ui/Symbols.h"

#include <QPainterPath>
#include <QPainterPathStroker>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>

namespace px::Symbols {

namespace {

// Takes the shorter side and keeps the centre, so icons are never stretched: a box of 40 by 20
// gives a square of 20 that starts 10 from the left edge.
QRectF square(const QRectF& box) {
    double s = std::min(box.width(), box.height());
    return QRectF(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
}

// Appends an open path of two strokes and draws nothing itself; the caller has to stroke it with
// no brush. In a square of 100 the points are (28, 52), (44, 68) and (72, 36).
void check(QPainterPath& path, const QRectF& r) {
    path.moveTo(r.left() + r.width() * 0.28, r.top() + r.height() * 0.52);
    path.lineTo(r.left() + r.width() * 0.44, r.top() + r.height() * 0.68);
    path.lineTo(r.left() + r.width() * 0.72, r.top() + r.height() * 0.36);
}

// Works with whatever pen and brush the caller has set. Heights are taken from the width too, so
// `r` has to be square.
void paw(QPainter& p, const QRectF& r) {
    const double w = r.width();
    p.drawEllipse(QRectF(r.left() + w * 0.25, r.top() + w * 0.45, w * 0.5, w * 0.45));
    // Only the first element has to name std::pair, the others take their type from it. The toes
    // are mirrored about the middle: 0.14 with 0.86, and 0.36 with 0.64.
    for (auto [cx, cy] : {std::pair{0.14, 0.40}, {0.36, 0.18}, {0.64, 0.18}, {0.86, 0.40}})
        p.drawEllipse(QPointF(r.left() + w * cx, r.top() + w * cy), w * 0.11, w * 0.14);
}

} // namespace

// A namespace of its own: these names must not meet other files' helpers in a combined build.
namespace art {

// ---------------------------------------------------------------- the table of drawings

// What a drawing works with: the painter, the square it fills, the colour, and helpers that place
// points given as fractions of the square.
struct Ink {
    // A reference, so an Ink must not outlive the painter it was made for.
    QPainter& p;
    QRectF r;
    // The side of `r`. It is stored separately and is what at() and box() scale by, so whoever
    // builds an Ink for a smaller square has to shrink both.
    double w;
    QColor color;

    // Fractions below 0 or above 1 are allowed and land outside the square. With the square at
    // (10, 10) and a side of 20, at(0.5, 0.25) is (20, 15).
    QPointF at(double x, double y) const { return {r.left() + w * x, r.top() + w * y}; }
    QRectF box(double x, double y, double bw, double bh) const {
        return {r.left() + w * x, r.top() + w * y, w * bw, w * bh};
    }
    // Only sets the painter's state, which lasts until the next fill() or stroke() or a direct
    // change of brush or pen. Without a pen the shape keeps exactly the size it is given.
    void fill() const {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
    }
    // A line of `width` (a fraction of the square), at least about a pixel wide.
    void stroke(double width = 0.1) const {
        // The lower bound keeps thin lines visible in small icons: at a side of 10 a width of 0.08
        // would be 0.8 and is raised to 1.1, at a side of 20 it is 1.6. The brush is cleared so
        // that closed shapes stay outlines.
        p.setPen(QPen(color, std::max(1.1, w * width), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
    }
    // Joins the points by straight lines in the order given. Closing adds the edge back to the
    // first point, as filled shapes want it; with `closed` false, three points make a bent line of
    // two segments, as for a limb or an arrow head.
    QPainterPath poly(std::initializer_list<std::pair<double, double>> points, bool closed = true) const {
        QPainterPath path;
        bool first = true;
        for (auto [x, y] : points) {
            if (first)
                path.moveTo(at(x, y));
            else
                path.lineTo(at(x, y));
            first = false;
        }
        if (closed)
            path.closeSubpath();
        return path;
    }
};

using Drawing = void (*)(const Ink&);

// Adds the drop to `path` as four curves: down the right side, around the bottom in two quarters,
// and up the left side to the tip. It is widest at 0.66 of its height, reaching 0.4 of s to either
// side, so a drop of 0.92 at x 0.5 spans 0.132 to 0.868.
void drop(const Ink& k, QPainterPath& path, double x, double y, double s) {
    // A drop of height s whose top point is at (x, y).
    path.moveTo(k.at(x, y));
    path.cubicTo(k.at(x + s * 0.18, y + s * 0.3), k.at(x + s * 0.4, y + s * 0.48),
                 k.at(x + s * 0.4, y + s * 0.66));
    path.cubicTo(k.at(x + s * 0.4, y + s * 0.88), k.at(x + s * 0.22, y + s), k.at(x, y + s));
    path.cubicTo(k.at(x - s * 0.22, y + s), k.at(x - s * 0.4, y + s * 0.88), k.at(x - s * 0.4, y + s * 0.66));
    path.cubicTo(k.at(x - s * 0.4, y + s * 0.48), k.at(x - s * 0.18, y + s * 0.3), k.at(x, y));
    path.closeSubpath();
}

// A small warning triangle with its mark cut out, at the bottom right.
QPainterPath warning(const Ink& k) {
    // The bar and the dot of the mark are both centred on x 0.72, below the tip. They are
    // subtracted rather than painted white, so the background shows through them in whatever
    // colour it has.
    QPainterPath t = k.poly({{0.72, 0.5}, {0.98, 0.96}, {0.46, 0.96}});
    QPainterPath mark;
    mark.addRect(k.box(0.69, 0.63, 0.06, 0.18));
    mark.addRect(k.box(0.69, 0.85, 0.06, 0.06));
    return t.subtracted(mark);
}

// Covers the plain drop and the drop with a warning sign, each filled or outlined. The sign needs
// room at the bottom right, so with `warn` the drop moves left to 0.4 and shrinks from 0.92 to
// 0.82.
void drawDrop(const Ink& k, bool filled, bool warn) {
    QPainterPath d;
    drop(k, d, warn ? 0.4 : 0.5, 0.04, warn ? 0.82 : 0.92);
    if (warn) {
        // Cut a margin around the triangle so that it stands apart from the drop.
        QPainterPath gap = k.poly({{0.72, 0.4}, {1.08, 1.02}, {0.36, 1.02}});
        // The gap's base runs from 0.36 to 1.08 where the sign's own runs from 0.46 to 0.98. After
        // the cut the path also follows the edge of the gap, so the outlined form draws a line
        // there instead of ending open.
        d = d.subtracted(gap);
    }
    if (filled) {
        k.fill();
        k.p.drawPath(d);
    } else {
        k.stroke(0.08);
        k.p.drawPath(d);
    }
    // The sign is solid in both forms, hence the switch back to fill() after a stroked drop.
    if (warn) {
        k.fill();
        k.p.drawPath(warning(k));
    }
}

void drawPaw(const Ink& k, bool filled) {
    if (filled)
        k.fill();
    else
        k.stroke(0.07);
    // A stroke grows outwards by half its width, so the outlined shapes are made a little smaller
    // to look as big as filled ones. The sole shrinks from 0.46 to 0.41 wide and moves right by
    // 0.025, which keeps its centre at 0.5.
    const double pad = filled ? 0 : 0.05;
    k.p.drawEllipse(k.box(0.27 + pad / 2, 0.47 + pad / 2, 0.46 - pad, 0.42 - pad));
    for (auto [cx, cy] : {std::pair{0.14, 0.42}, {0.36, 0.2}, {0.64, 0.2}, {0.86, 0.42}})
        k.p.drawEllipse(k.at(cx, cy), k.w * (0.1 - pad / 3), k.w * (0.13 - pad / 3));
}

// The two seams are mirrored curves bending towards the middle. They are lines in the outlined
// ball and gaps in the filled one, taken from the same path, so both forms change together.
void drawTennisball(const Ink& k, bool filled) {
    const QRectF ball = k.box(0.06, 0.06, 0.88, 0.88);
    QPainterPath seams;
    seams.moveTo(k.at(0.2, 0.14));
    seams.cubicTo(k.at(0.46, 0.36), k.at(0.46, 0.64), k.at(0.2, 0.86));
    seams.moveTo(k.at(0.8, 0.14));
    seams.cubicTo(k.at(0.54, 0.36), k.at(0.54, 0.64), k.at(0.8, 0.86));
    if (filled) {
        QPainterPath body;
        body.addEllipse(ball);
        // A path of bare curves encloses no useful area to subtract. The stroker turns each seam
        // into a band with a width, at least 1, and that band is cut out of the disc.
        QPainterPathStroker cut;
        cut.setWidth(std::max(1.0, k.w * 0.08));
        k.fill();
        k.p.drawPath(body.subtracted(cut.createStroke(seams)));
    } else {
        k.stroke(0.08);
        k.p.drawEllipse(ball);
        k.p.drawPath(seams);
    }
}

void drawDoor(const Ink& k, bool open) {
    // the frame, open at the bottom
    k.stroke(0.08);
    // Left unclosed, as the floor line below takes the place of the fourth side and runs wider
    // than the frame.
    k.p.drawPath(k.poly({{0.2, 0.94}, {0.2, 0.06}, {0.8, 0.06}, {0.8, 0.94}}, false));
    k.p.drawLine(k.at(0.06, 0.94), k.at(0.94, 0.94));
    // The frame is stroked and the leaf is solid, so the fill has to be set before either leaf is
    // drawn.
    k.fill();
    if (open) {
        // the leaf swung towards the viewer, hinged on the left
        k.p.drawPath(k.poly({{0.2, 0.06}, {0.56, 0.16}, {0.56, 0.98}, {0.2, 0.9}}));
    } else {
        k.p.drawRect(k.box(0.26, 0.12, 0.48, 0.78));
        // The knob is painted white over the leaf, not cut out of it, so it is white on any
        // background. It leaves the brush white as well; whatever is drawn next has to set its
        // own.
        k.p.setBrush(Qt::white);
        k.p.drawEllipse(k.at(0.64, 0.52), k.w * 0.05, k.w * 0.05);
    }
}

// The body and limbs are thick strokes that share their end points: the legs meet at (0.44, 0.6)
// and the arms at (0.5, 0.36). Round caps and joins hide the seams there. Move a shared point in
// one line and it has to move in the others too.
void drawFigureWalk(const Ink& k) {
    k.fill();
    // The head ends at 0.23 and the body's round cap begins at about 0.255, which leaves a thin
    // gap for a neck.
    k.p.drawEllipse(k.at(0.56, 0.12), k.w * 0.11, k.w * 0.11);
    k.stroke(0.13);
    k.p.drawLine(k.at(0.52, 0.32), k.at(0.44, 0.6));                       // body
    k.p.drawPath(k.poly({{0.44, 0.6}, {0.56, 0.76}, {0.6, 0.96}}, false)); // front leg
    k.p.drawPath(k.poly({{0.44, 0.6}, {0.36, 0.78}, {0.2, 0.94}}, false)); // back leg
    k.p.drawPath(k.poly({{0.5, 0.36}, {0.32, 0.46}, {0.24, 0.6}}, false)); // back arm
    k.p.drawPath(k.poly({{0.5, 0.36}, {0.64, 0.5}, {0.78, 0.52}}, false)); // front arm
}

// The fingers start at 0.22, 0.37, 0.52 and 0.67, each 0.12 wide, so 0.03 stays free between them.
// The outer two begin lower, and all four end inside the palm, which spans the same width, 0.22 to
// 0.79.
void drawHand(const Ink& k) {
    k.fill();
    for (int i = 0; i < 4; ++i)
        k.p.drawRoundedRect(k.box(0.22 + i * 0.15, i == 0 || i == 3 ? 0.2 : 0.1, 0.12, 0.5), k.w * 0.06,
                            k.w * 0.06);
    k.p.drawRoundedRect(k.box(0.22, 0.45, 0.57, 0.45), k.w * 0.15, k.w * 0.15);
    // The thumb is an upright bar turned about its root at (0.2, 0.6). A negative angle turns
    // anticlockwise on screen, so it leans out to the left. The saved state keeps later shapes
    // from being turned too.
    k.p.save();
    k.p.translate(k.at(0.2, 0.6));
    k.p.rotate(-40);
    k.p.drawRoundedRect(QRectF(-k.w * 0.06, -k.w * 0.25, k.w * 0.12, k.w * 0.3), k.w * 0.06, k.w * 0.06);
    k.p.restore();
}

void drawSpeaker(const Ink& k) {
    k.fill();
    k.p.drawPath(
        k.poly({{0.06, 0.36}, {0.22, 0.36}, {0.46, 0.14}, {0.46, 0.86}, {0.22, 0.64}, {0.06, 0.64}}));
}

// `frame` is in painter coordinates, as k.box() returns it, not in fractions. Line width and
// corner radius follow the whole icon, so a smaller frame keeps the same weight of line, while
// hills and sun scale with the frame.
void drawPicture(const Ink& k, const QRectF& frame) {
    // A framed landscape: two hills and the sun.
    const double fw = frame.width(), fh = frame.height();
    k.stroke(0.08);
    k.p.drawRoundedRect(frame, k.w * 0.08, k.w * 0.08);
    k.fill();
    QPainterPath hills;
    // The hills stop short of the frame on both sides and at the bottom, so that they do not run
    // into its stroke.
    hills.moveTo(frame.left() + fw * 0.1, frame.bottom() - fh * 0.14);
    hills.lineTo(frame.left() + fw * 0.38, frame.top() + fh * 0.42);
    hills.lineTo(frame.left() + fw * 0.58, frame.top() + fh * 0.66);
    hills.lineTo(frame.left() + fw * 0.7, frame.top() + fh * 0.54);
    hills.lineTo(frame.right() - fw * 0.1, frame.bottom() - fh * 0.14);
    hills.closeSubpath();
    k.p.drawPath(hills);
    // Both radii come from the frame's width, which keeps the sun round in a frame that is not
    // square.
    k.p.drawEllipse(QPointF(frame.right() - fw * 0.28, frame.top() + fh * 0.3), fw * 0.09, fw * 0.09);
}

// Built on the first call and shared from then on. The keys are views of string literals, which
// live as long as the program, and the lambdas capture nothing, which lets them convert to plain
// function pointers. An entry added here is known to paint(), draws() and names() without further
// changes.
const std::map<std::string_view, Drawing>& drawings() {
    static const std::map<std::string_view, Drawing> table{
        {"pawprint", [](const Ink& k) { drawPaw(k, false); }},
        {"fish.fill",
         [](const Ink& k) {
             k.fill();
             QPainterPath fish;
             // Body and tail overlap between 0.62 and 0.72. The winding rule counts that overlap
             // as inside, and simplified() makes one outline of the two before the eye is cut out
             // as a real hole.
             fish.setFillRule(Qt::WindingFill);
             fish.addEllipse(k.box(0.06, 0.26, 0.66, 0.48));
             fish.addPath(k.poly({{0.62, 0.5}, {0.96, 0.24}, {0.88, 0.5}, {0.96, 0.76}}));
             QPainterPath eye;
             eye.addEllipse(k.at(0.24, 0.44), k.w * 0.055, k.w * 0.055);
             k.p.drawPath(fish.simplified().subtracted(eye));
         }},
        {"fork.knife",
         [](const Ink& k) {
             k.fill();
             // the fork: three tines joined over a handle
             for (double x : {0.14, 0.26, 0.38})
                 k.p.drawRoundedRect(k.box(x - 0.035, 0.04, 0.07, 0.3), k.w * 0.035, k.w * 0.035);
             // This bridge overlaps the lower ends of the tines, from 0.28 to 0.34, and the top of
             // the handle, so the separate pieces read as one fork. Handle and middle tine share
             // the centre line at 0.26.
             k.p.drawRoundedRect(k.box(0.1, 0.28, 0.32, 0.14), k.w * 0.07, k.w * 0.07);
             k.p.drawRoundedRect(k.box(0.21, 0.36, 0.1, 0.6), k.w * 0.05, k.w * 0.05);
             // the knife: a blade rounded on its back, then the handle
             QPainterPath blade;
             blade.moveTo(k.at(0.66, 0.58));
             blade.lineTo(k.at(0.66, 0.14));
             blade.cubicTo(k.at(0.66, 0.06), k.at(0.86, 0.04), k.at(0.86, 0.3));
             blade.lineTo(k.at(0.86, 0.58));
             blade.closeSubpath();
             k.p.drawPath(blade);
             // Begins at 0.54, a little above the blade's lower edge at 0.58, so that no gap opens
             // between the two.
             k.p.drawRoundedRect(k.box(0.71, 0.54, 0.1, 0.42), k.w * 0.05, k.w * 0.05);
         }},
        {"drop.fill", [](const Ink& k) { drawDrop(k, true, false); }},
        {"drop.triangle", [](const Ink& k) { drawDrop(k, false, true); }},
        {"drop.triangle.fill", [](const Ink& k) { drawDrop(k, true, true); }},
        {"tray.fill",
         [](const Ink& k) {
             // a shallow box seen from the front, its rim with a dip in the middle
             k.fill();
             QPainterPath t = k.poly({{0.04, 0.5},
                                      {0.34, 0.5},
                                      {0.4, 0.62},
                                      {0.6, 0.62},
                                      {0.66, 0.5},
                                      {0.96, 0.5},
                                      {0.96, 0.84},
                                      {0.04, 0.84}});
             k.p.drawPath(t);
             // The walls above the rim are only an outline. It starts and ends at the rim's outer
             // corners, (0.04, 0.5) and (0.96, 0.5), where the solid front takes over.
             k.stroke(0.08);
             k.p.drawPath(k.poly({{0.04, 0.5}, {0.16, 0.18}, {0.84, 0.18}, {0.96, 0.5}}, false));
         }},
        {"sparkles",
         [](const Ink& k) {
             k.fill();
             // A star with four points, `s` from centre to point. Each side uses the centre as its
             // control point and so bends inwards: half way along it is s / 4 from the centre in x
             // and in y, 0.095 for the largest star.
             auto star = [&k](double cx, double cy, double s) {
                 QPainterPath st;
                 st.moveTo(k.at(cx, cy - s));
                 st.quadTo(k.at(cx, cy), k.at(cx + s, cy));
                 st.quadTo(k.at(cx, cy), k.at(cx, cy + s));
                 st.quadTo(k.at(cx, cy), k.at(cx - s, cy));
                 st.quadTo(k.at(cx, cy), k.at(cx, cy - s));
                 k.p.drawPath(st);
             };
             star(0.4, 0.56, 0.38);
             star(0.78, 0.22, 0.2);
             star(0.8, 0.8, 0.14);
         }},
        {"nose",
         [](const Ink& k) {
             // a nose in profile: the bridge, the tip and the nostril's curl
             k.stroke(0.09);
             QPainterPath n;
             n.moveTo(k.at(0.46, 0.06));
             n.cubicTo(k.at(0.46, 0.34), k.at(0.28, 0.54), k.at(0.24, 0.66));
             n.cubicTo(k.at(0.2, 0.8), k.at(0.34, 0.86), k.at(0.46, 0.82));
             // Starts a second line exactly where the first one ended; the round caps cover the
             // joint.
             n.moveTo(k.at(0.46, 0.82));
             n.cubicTo(k.at(0.56, 0.92), k.at(0.74, 0.9), k.at(0.76, 0.78));
             n.cubicTo(k.at(0.78, 0.68), k.at(0.66, 0.62), k.at(0.58, 0.68));
             k.p.drawPath(n);
         }},
        {"cloud.fill",
         [](const Ink& k) {
             k.fill();
             QPainterPath c;
             c.setFillRule(Qt::WindingFill);
             c.addEllipse(k.box(0.08, 0.4, 0.36, 0.36));
             c.addEllipse(k.box(0.26, 0.2, 0.46, 0.46));
             c.addEllipse(k.box(0.56, 0.38, 0.38, 0.38));
             // The flat base that fills the hollows between the circles. It ends at 0.76, the same
             // height at which the left and right circles end, so the underside is level.
             c.addRoundedRect(k.box(0.26, 0.5, 0.5, 0.26), 0, 0);
             // Merged into one outline, so that a translucent colour covers the overlaps only
             // once.
             k.p.drawPath(c.simplified());
         }},
        {"scope",
         [](const Ink& k) {
             k.stroke(0.08);
             k.p.drawEllipse(k.at(0.5, 0.5), k.w * 0.34, k.w * 0.34);
             // The four lines of the cross hairs, each as a start and an end. They cross the ring,
             // which lies 0.34 from the centre, and stop at 0.2 from it, which leaves space around
             // the dot.
             for (auto [a, b] : {std::pair{std::pair{0.5, 0.02}, std::pair{0.5, 0.3}},
                                 {{0.5, 0.7}, {0.5, 0.98}},
                                 {{0.02, 0.5}, {0.3, 0.5}},
                                 {{0.7, 0.5}, {0.98, 0.5}}})
                 k.p.drawLine(k.at(a.first, a.second), k.at(b.first, b.second));
             k.fill();
             k.p.drawEllipse(k.at(0.5, 0.5), k.w * 0.08, k.w * 0.08);
         }},
        {"tennisball", [](const Ink& k) { drawTennisball(k, false); }},
        {"tennisball.fill", [](const Ink& k) { drawTennisball(k, true); }},
        {"hare.fill",
         [](const Ink& k) {
             k.fill();
             QPainterPath h;
             h.setFillRule(Qt::WindingFill);
             h.addEllipse(k.box(0.06, 0.46, 0.6, 0.4));  // body
             h.addEllipse(k.box(0.52, 0.34, 0.34, 0.3)); // head
             h.addEllipse(k.box(0.02, 0.5, 0.14, 0.14)); // tail
             h.addEllipse(k.box(0.3, 0.78, 0.36, 0.12)); // hind foot
             k.p.drawPath(h.simplified());
             // Each ear is an ellipse standing almost wholly above its pivot at height 0.4, which
             // lies inside the head. The turn therefore swings the tip: by 14 degrees to the left
             // for the rear ear and 8 to the right for the front one.
             for (auto [x, rot] : {std::pair{0.62, -14.0}, {0.74, 8.0}}) {
                 k.p.save();
                 k.p.translate(k.at(x, 0.4));
                 k.p.rotate(rot);
                 k.p.drawEllipse(QRectF(-k.w * 0.06, -k.w * 0.38, k.w * 0.12, k.w * 0.4));
                 k.p.restore();
             }
             // The eye is white paint on top of the head and does not follow the icon's colour.
             k.p.setBrush(Qt::white);
             k.p.drawEllipse(k.at(0.74, 0.46), k.w * 0.035, k.w * 0.035);
         }},
        {"sun.max.fill",
         [](const Ink& k) {
             k.fill();
             k.p.drawEllipse(k.at(0.5, 0.5), k.w * 0.22, k.w * 0.22);
             k.stroke(0.09);
             // Eight rays, 45 degrees apart, from 0.34 to 0.46 away from the centre. The first
             // runs from (0.84, 0.5) to (0.96, 0.5). The disc ends at 0.22, so a gap remains even
             // with the rays' round caps.
             for (int i = 0; i < 8; ++i) {
                 const double a = i * std::numbers::pi / 4;
                 k.p.drawLine(k.at(0.5 + std::cos(a) * 0.34, 0.5 + std::sin(a) * 0.34),
                              k.at(0.5 + std::cos(a) * 0.46, 0.5 + std::sin(a) * 0.46));
             }
         }},
        {"door.left.hand.open", [](const Ink& k) { drawDoor(k, true); }},
        {"door.left.hand.closed", [](const Ink& k) { drawDoor(k, false); }},
        {"figure.walk", [](const Ink& k) { drawFigureWalk(k); }},
        {"exclamationmark.circle",
         [](const Ink& k) {
             k.stroke(0.08);
             k.p.drawEllipse(k.box(0.08, 0.08, 0.84, 0.84));
             // The mark is drawn heavier than the ring. A point drawn with a round pen comes out
             // as a disc as wide as the pen, so the line's width also sets the size of the dot.
             k.stroke(0.11);
             k.p.drawLine(k.at(0.5, 0.26), k.at(0.5, 0.56));
             k.p.drawPoint(k.at(0.5, 0.74));
         }},
        {"macwindow",
         [](const Ink& k) {
             k.stroke(0.08);
             k.p.drawRoundedRect(k.box(0.06, 0.14, 0.88, 0.72), k.w * 0.08, k.w * 0.08);
             k.p.drawLine(k.at(0.06, 0.36), k.at(0.94, 0.36));
             k.fill();
             // The dots sit at 0.25, half way between the window's top edge at 0.14 and the line
             // of the title bar at 0.36.
             for (double x : {0.18, 0.29, 0.4})
                 k.p.drawEllipse(k.at(x, 0.25), k.w * 0.04, k.w * 0.04);
         }},
        {"arrow.up.forward",
         [](const Ink& k) {
             k.stroke(0.11);
             k.p.drawLine(k.at(0.2, 0.8), k.at(0.78, 0.22));
             // The corner at (0.8, 0.2) lies just beyond the end of the shaft, so the head covers
             // the shaft's round cap.
             k.p.drawPath(k.poly({{0.34, 0.2}, {0.8, 0.2}, {0.8, 0.66}}, false));
         }},
        {"battery.25",
         [](const Ink& k) {
             k.stroke(0.07);
             k.p.drawRoundedRect(k.box(0.04, 0.3, 0.8, 0.4), k.w * 0.08, k.w * 0.08);
             k.fill();
             k.p.drawRoundedRect(k.box(0.88, 0.42, 0.08, 0.16), k.w * 0.03, k.w * 0.03);
             // The charge is 0.18 wide. Inside its stroke the shell measures 0.8 - 0.07 = 0.73, so
             // about a quarter of it is full.
             k.p.drawRoundedRect(k.box(0.11, 0.37, 0.18, 0.26), k.w * 0.04, k.w * 0.04);
         }},
        {"arrow.uturn.backward",
         [](const Ink& k) {
             k.stroke(0.11);
             QPainterPath u;
             u.moveTo(k.at(0.18, 0.34));
             u.lineTo(k.at(0.62, 0.34));
             u.cubicTo(k.at(0.96, 0.34), k.at(0.96, 0.86), k.at(0.62, 0.86));
             u.lineTo(k.at(0.4, 0.86));
             k.p.drawPath(u);
             // The head's tip at (0.16, 0.34) is on the same height as the shaft's start, which
             // lies just behind it.
             k.p.drawPath(k.poly({{0.36, 0.14}, {0.16, 0.34}, {0.36, 0.54}}, false));
         }},
        {"water.waves",
         [](const Ink& k) {
             k.stroke(0.09);
             for (double y : {0.22, 0.5, 0.78}) {
                 QPainterPath wave;
                 wave.moveTo(k.at(0.06, y));
                 wave.cubicTo(k.at(0.22, y - 0.14), k.at(0.34, y - 0.14), k.at(0.5, y));
                 wave.cubicTo(k.at(0.66, y + 0.14), k.at(0.78, y + 0.14), k.at(0.94, y));
                 k.p.drawPath(wave);
             }
         }},
        {"circle.slash",
         [](const Ink& k) {
             k.stroke(0.09);
             k.p.drawEllipse(k.box(0.08, 0.08, 0.84, 0.84));
             // The ends lie about 0.4 from the centre and so fall within the ring's stroke, whose
             // middle is at 0.42; the bar joins the ring without sticking out.
             k.p.drawLine(k.at(0.22, 0.78), k.at(0.78, 0.22));
         }},
        {"cursorarrow.rays",
         [](const Ink& k) {
             k.fill();
             k.p.drawPath(k.poly({{0.42, 0.36},
                                  {0.42, 0.96},
                                  {0.56, 0.82},
                                  {0.66, 0.98},
                                  {0.76, 0.92},
                                  {0.66, 0.76},
                                  {0.86, 0.74}}));
             k.stroke(0.07);
             for (int i = 0; i < 5; ++i) {
                 const double a = (140 + i * 45) * std::numbers::pi / 180;
                 k.p.drawLine(k.at(0.42 + std::cos(a) * 0.14, 0.36 - std::sin(a) * 0.14),
                              k.at(0.42 + std::cos(a) * 0.3, 0.36 - std::sin(a) * 0.3));
             }
         }},
        {"shippingbox.fill",
         [](const Ink& k) {
             k.fill();
             // a closed carton seen from the front and a little above
             k.p.drawPath(k.poly({{0.08, 0.34}, {0.92, 0.34}, {0.92, 0.9}, {0.08, 0.9}}));
             // The lid ends at 0.28 and the front begins at 0.34, which leaves an open slit
             // between them.
             k.p.drawPath(k.poly({{0.14, 0.08}, {0.86, 0.08}, {0.96, 0.28}, {0.04, 0.28}}));
             k.p.setBrush(Qt::NoBrush);
             // The tape is a white line from the lid across the slit onto the front. It needs a
             // pen of its own, since stroke() would use the icon's colour.
             k.p.setPen(QPen(Qt::white, std::max(1.0, k.w * 0.06)));
             k.p.drawLine(k.at(0.5, 0.1), k.at(0.5, 0.5));
         }},
        {"circle.hexagongrid.fill",
         [](const Ink& k) {
             // a ball of yarn: a disc with a grid of small holes
             QPainterPath ball;
             ball.addEllipse(k.box(0.06, 0.06, 0.88, 0.88));
             QPainterPath holes;
             for (int row = 0; row < 4; ++row)
                 for (int col = 0; col < 4; ++col) {
                     // Odd rows are shifted by 0.095, half the column step of 0.19, so the holes
                     // are staggered. Row 0 starts at 0.22 and row 1 at 0.315.
                     const double x = 0.22 + col * 0.19 + (row % 2 ? 0.095 : 0);
                     const double y = 0.22 + row * 0.185;
                     holes.addEllipse(k.at(x, y), k.w * 0.05, k.w * 0.05);
                 }
             k.fill();
             k.p.drawPath(ball.subtracted(holes));
         }},
        {"cup.and.saucer.fill",
         [](const Ink& k) {
             k.fill();
             QPainterPath cup;
             cup.moveTo(k.at(0.12, 0.28));
             cup.lineTo(k.at(0.72, 0.28));
             cup.lineTo(k.at(0.68, 0.64));
             cup.cubicTo(k.at(0.66, 0.76), k.at(0.58, 0.8), k.at(0.42, 0.8));
             cup.cubicTo(k.at(0.26, 0.8), k.at(0.18, 0.76), k.at(0.16, 0.64));
             cup.closeSubpath();
             k.p.drawPath(cup);
             k.p.drawRoundedRect(k.box(0.04, 0.84, 0.9, 0.1), k.w * 0.05, k.w * 0.05);
             k.stroke(0.08);
             // Qt counts arc angles in sixteenths of a degree, from three o'clock and
             // anticlockwise. Starting at -90 and running 180 degrees gives the right half of the
             // ellipse, the open side of the handle facing the cup.
             k.p.drawArc(k.box(0.62, 0.34, 0.3, 0.26), -90 * 16, 180 * 16);
         }},
        {"hand.wave.fill",
         [](const Ink& k) {
             // the raised hand tilted, with two lines of motion beside it
             k.p.save();
             // Moving to the pivot, turning and moving back turns the hand about (0.5, 0.55).
             // Without the two moves it would swing about the painter's origin and leave the icon.
             k.p.translate(k.at(0.5, 0.55));
             k.p.rotate(-18);
             k.p.translate(-k.at(0.5, 0.55));
             // The hand is drawn at 0.8 of the size in a square of its own, which leaves the
             // corners free for the motion lines. Square and side are both scaled, as drawHand()
             // places by one and measures by the other.
             drawHand(Ink{k.p, k.box(0.1, 0.12, 0.8, 0.8), k.w * 0.8, k.color});
             k.p.restore();
             // Set again because drawHand() ends in fill mode. The arcs come after the restore, so
             // they are not tilted: the upper right quarter of a circle in one corner, the lower
             // left quarter of a circle in the opposite one.
             k.stroke(0.07);
             k.p.drawArc(k.box(0.72, 0.02, 0.26, 0.26), 0, 90 * 16);
             k.p.drawArc(k.box(0.02, 0.72, 0.26, 0.26), 180 * 16, 90 * 16);
         }},
        {"checkmark",
         [](const Ink& k) {
             k.stroke(0.2);
             k.p.drawPath(k.poly({{0.16, 0.52}, {0.4, 0.76}, {0.84, 0.24}}, false));
         }},
        {"heart",
         [](const Ink& k) {
             k.stroke(0.08);
             QPainterPath h;
             // Runs from the lower tip up the left side to the notch at (0.5, 0.3) and back down
             // the right side with mirrored control points. It ends where it began, so it needs no
             // closing.
             h.moveTo(k.at(0.5, 0.86));
             h.cubicTo(k.at(0.0, 0.5), k.at(0.14, 0.1), k.at(0.5, 0.3));
             h.cubicTo(k.at(0.86, 0.1), k.at(1.0, 0.5), k.at(0.5, 0.86));
             k.p.drawPath(h);
         }},
        {"photo", [](const Ink& k) { drawPicture(k, k.box(0.06, 0.16, 0.88, 0.68)); }},
        {"photo.on.rectangle",
         [](const Ink& k) {
             k.stroke(0.08);
             // Only the top and right edges of the picture behind are drawn; the rest would be
             // hidden by the one in front.
             k.p.drawPath(k.poly({{0.2, 0.14}, {0.94, 0.14}, {0.94, 0.66}}, false));
             drawPicture(k, k.box(0.06, 0.3, 0.74, 0.58));
         }},
        {"person.crop.circle",
         [](const Ink& k) {
             k.stroke(0.08);
             k.p.drawEllipse(k.box(0.06, 0.06, 0.88, 0.88));
             k.fill();
             k.p.drawEllipse(k.at(0.5, 0.38), k.w * 0.16, k.w * 0.16);
             // The shoulders are a lens of two curves. The upper one peaks at about 0.655, clear
             // of the head, which ends at 0.54; the lower one reaches 0.925 and merges with the
             // ring.
             QPainterPath shoulders;
             shoulders.moveTo(k.at(0.2, 0.82));
             shoulders.cubicTo(k.at(0.26, 0.6), k.at(0.74, 0.6), k.at(0.8, 0.82));
             shoulders.cubicTo(k.at(0.62, 0.96), k.at(0.38, 0.96), k.at(0.2, 0.82));
             k.p.drawPath(shoulders);
         }},
        {"cross.case",
         [](const Ink& k) {
             k.stroke(0.08);
             k.p.drawRoundedRect(k.box(0.06, 0.26, 0.88, 0.62), k.w * 0.1, k.w * 0.1);
             k.p.drawRoundedRect(k.box(0.34, 0.1, 0.32, 0.16), k.w * 0.05, k.w * 0.05);
             k.fill();
             // Both bars of the cross are centred on (0.5, 0.57), which is also the middle of the
             // case, so the three have to move together.
             k.p.drawRect(k.box(0.44, 0.38, 0.12, 0.38));
             k.p.drawRect(k.box(0.31, 0.51, 0.38, 0.12));
         }},
        {"dice",
         [](const Ink& k) {
             k.stroke(0.08);
             k.p.drawRoundedRect(k.box(0.08, 0.08, 0.84, 0.84), k.w * 0.16, k.w * 0.16);
             k.fill();
             for (auto [x, y] : {std::pair{0.3, 0.3}, {0.7, 0.3}, {0.5, 0.5}, {0.3, 0.7}, {0.7, 0.7}})
                 k.p.drawEllipse(k.at(x, y), k.w * 0.07, k.w * 0.07);
         }},
        {"plus",
         [](const Ink& k) {
             k.stroke(0.11);
             k.p.drawLine(k.at(0.5, 0.14), k.at(0.5, 0.86));
             k.p.drawLine(k.at(0.14, 0.5), k.at(0.86, 0.5));
         }},
        {"minus",
         [](const Ink& k) {
             // The same line as the horizontal bar of "plus", so the two signs match when shown
             // side by side.
             k.stroke(0.11);
             k.p.drawLine(k.at(0.14, 0.5), k.at(0.86, 0.5));
         }},
        {"speaker.fill", [](const Ink& k) { drawSpeaker(k); }},
        {"speaker.wave.3.fill",
         [](const Ink& k) {
             // Shifts the speaker left by 0.04 to make room for the waves; the side stays the
             // same, so its size does not change.
             drawSpeaker(Ink{k.p, k.box(-0.04, 0, 1, 1), k.w, k.color});
             k.stroke(0.07);
             // Three arcs about the same centre, (0.46, 0.5), with radii 0.12 apart. Each runs
             // from -50 to +50 degrees and so opens to the right; the largest reaches x 0.88.
             for (double s : {0.18, 0.3, 0.42})
                 k.p.drawArc(QRectF(k.at(0.46 - s, 0.5 - s), QSizeF(2 * s * k.w, 2 * s * k.w)), -50 * 16,
                             100 * 16);
         }},
    };
    return table;
}

// The names drawn by the branches of paint() below.
constexpr std::array<std::string_view, 31> branchNames{"checkmark.circle.fill",
                                                       "circle",
                                                       "exclamationmark.circle.fill",
                                                       "info.circle",
                                                       "envelope.fill",
                                                       "laptopcomputer.and.iphone",
                                                       "laptopcomputer",
                                                       "display",
                                                       "pc",
                                                       "iphone",
                                                       "smartphone",
                                                       "hand.raised.fill",
                                                       "lock.fill",
                                                       "lightbulb.fill",
                                                       "heart.fill",
                                                       "power",
                                                       "pause.fill",
                                                       "camera.fill",
                                                       "play.fill",
                                                       "gearshape",
                                                       "arrow.triangle.2.circlepath",
                                                       "face.smiling",
                                                       "moon.zzz.fill",
                                                       "eye.slash",
                                                       "chevron.left",
                                                       "ellipsis.circle",
                                                       "pawprint.fill",
                                                       "cursorarrow.click",
                                                       "globe",
                                                       "cat.fill",
                                                       "dog.fill"};

} // namespace art

// Tells whether paint() has a drawing for the name, as opposed to its fallback dot. For the
// branches it trusts the list: a name listed without a branch would be reported as drawn, and a
// branch missing from the list as not drawn. The match is exact, including case.
bool draws(std::string_view name) {
    return art::drawings().contains(name) ||
           std::ranges::find(art::branchNames, name) != art::branchNames.end();
}

// Gives the table's keys and the listed branch names in one sorted vector. Duplicates are not
// removed, so a name kept in both places would appear twice. The views point at literals and stay
// valid after the vector is gone.
std::vector<std::string_view> names() {
    std::vector<std::string_view> all(art::branchNames.begin(), art::branchNames.end());
    for (const auto& [name, drawing] : art::drawings())
        all.push_back(name);
    std::ranges::sort(all);
    return all;
}

// Saves the painter first and restores it at the end, so the caller's pen, brush and render hints
// come back unchanged. A new early return needs its own restore(), as in the table lookup. A name
// it does not know is no error.
void paint(QPainter& p, std::string_view name, const QRectF& box, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF r = square(box);
    const double w = r.width();
    // The table is asked first, so an entry there hides a branch of the same name.
    if (const auto it = art::drawings().find(name); it != art::drawings().end()) {
        it->second(art::Ink{p, r, w, color});
        p.restore();
        return;
    }
    // The default pen of stroked(). The lower bound of 1.2 applies up to a side of 12; above that
    // the line grows with the icon.
    QPen pen(color, std::max(1.2, w * 0.1), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    auto filled = [&] {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
    };
    // Many branches call this and then set another pen; what they still need from it is the
    // cleared brush, without which their shapes would be filled.
    auto stroked = [&] {
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
    };
    if (name == "checkmark.circle.fill") {
        filled();
        p.drawEllipse(r.adjusted(w * 0.04, w * 0.04, -w * 0.04, -w * 0.04));
        // The tick is white on the coloured disc and is stroked, so the brush has to go, or the
        // open path would be filled as a triangle.
        p.setPen(QPen(Qt::white, std::max(1.4, w * 0.11), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        QPainterPath c;
        check(c, r);
        p.drawPath(c);
    } else if (name == "circle") {
        stroked();
        // The ring is inset by 0.08 and its stroke reaches out by 0.04, so its outer edge lies
        // 0.04 inside the square. That is the inset of the disc in "checkmark.circle.fill", and
        // the two have the same outer size once the lower bound on the pen no longer applies.
        p.setPen(QPen(color, std::max(1.2, w * 0.08)));
        p.drawEllipse(r.adjusted(w * 0.08, w * 0.08, -w * 0.08, -w * 0.08));
    } else if (name == "exclamationmark.circle.fill" || name == "info.circle") {
        bool info = name == "info.circle";
        if (info) {
            stroked();
            p.setPen(QPen(color, std::max(1.0, w * 0.08)));
            p.drawEllipse(r.adjusted(w * 0.08, w * 0.08, -w * 0.08, -w * 0.08));
        } else {
            filled();
            p.drawEllipse(r.adjusted(w * 0.04, w * 0.04, -w * 0.04, -w * 0.04));
        }
        // The ring of "info.circle" is hollow and its mark takes the icon's colour; the other icon
        // is a solid disc, on which only a contrasting mark shows.
        QColor ink = info ? color : QColor(Qt::white);
        p.setPen(QPen(ink, std::max(1.4, w * 0.12), Qt::SolidLine, Qt::RoundCap));
        double cx = r.center().x();
        // The two marks are the same parts turned over: the dot sits at 0.3 above its line for the
        // info sign and at 0.74 below its line for the exclamation mark. The round cap is what
        // makes the point a dot.
        if (info) {
            p.drawLine(QPointF(cx, r.top() + w * 0.45), QPointF(cx, r.top() + w * 0.72));
            p.drawPoint(QPointF(cx, r.top() + w * 0.3));
        } else {
            p.drawLine(QPointF(cx, r.top() + w * 0.26), QPointF(cx, r.top() + w * 0.56));
            p.drawPoint(QPointF(cx, r.top() + w * 0.74));
        }
    } else if (name == "envelope.fill") {
        filled();
        QRectF e(r.left() + w * 0.08, r.top() + w * 0.22, w * 0.84, w * 0.56);
        p.drawRoundedRect(e, w * 0.08, w * 0.08);
        QPainterPath flap;
        // The fold starts just inside the two upper corners and dips to 55 percent of the
        // envelope's height, about 0.53 of the square.
        flap.moveTo(e.left() + w * 0.04, e.top() + w * 0.06);
        flap.lineTo(e.center().x(), e.top() + e.height() * 0.55);
        flap.lineTo(e.right() - w * 0.04, e.top() + w * 0.06);
        // The flap's fold in a light ink over the filled body.
        p.setPen(QPen(QColor(255, 255, 255, 220), std::max(1.2, w * 0.09), Qt::SolidLine, Qt::RoundCap,
                      Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(flap);
    } else if (name == "laptopcomputer.and.iphone" || name == "laptopcomputer" || name == "display" ||
               name == "pc" || name == "iphone" || name == "smartphone") {
        stroked();
        p.setPen(QPen(color, std::max(1.2, w * 0.08), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // Six names share three drawings: "iphone" and "smartphone" look the same, and so do
        // "display" and "pc". Both laptop names end in the last branch.
        if (name == "iphone" || name == "smartphone") {
            p.drawRoundedRect(QRectF(r.left() + w * 0.25, r.top() + w * 0.05, w * 0.5, w * 0.9), w * 0.1,
                              w * 0.1);
        } else if (name == "display" || name == "pc") {
            p.drawRoundedRect(QRectF(r.left() + w * 0.08, r.top() + w * 0.15, w * 0.84, w * 0.55), w * 0.05,
                              w * 0.05);
            // The foot's upright begins at 0.7, where the screen ends (0.15 + 0.55), and stands on
            // the line at 0.85.
            p.drawLine(QPointF(r.center().x(), r.top() + w * 0.7),
                       QPointF(r.center().x(), r.top() + w * 0.85));
            p.drawLine(QPointF(r.left() + w * 0.3, r.top() + w * 0.85),
                       QPointF(r.left() + w * 0.7, r.top() + w * 0.85));
        } else {
            bool both = name == "laptopcomputer.and.iphone";
            // The x at which the laptop's screen ends; the screen begins at 0.1, hence the width
            // of lw - 0.1. Beside a phone it is 0.62, and the base line then ends at 0.70, before
            // the phone's left edge at 0.74. Alone, the base reaches 0.88.
            double lw = both ? 0.62 : 0.8;
            p.drawRoundedRect(QRectF(r.left() + w * 0.1, r.top() + w * 0.22, w * (lw - 0.1), w * 0.42),
                              w * 0.04, w * 0.04);
            p.drawLine(QPointF(r.left() + w * 0.02, r.top() + w * 0.74),
                       QPointF(r.left() + w * (lw + 0.08), r.top() + w * 0.74));
            if (both) {
                filled();
                p.drawRoundedRect(QRectF(r.left() + w * 0.74, r.top() + w * 0.36, w * 0.22, w * 0.42),
                                  w * 0.05, w * 0.05);
            }
        }
    } else if (name == "hand.raised.fill") {
        filled();
        // The same proportions as art::drawHand(), which draws the waving hand. A change to the
        // hand has to be made in both places to keep the two alike.
        for (int i = 0; i < 4; ++i)
            p.drawRoundedRect(QRectF(r.left() + w * (0.22 + i * 0.15),
                                     r.top() + w * (i == 0 || i == 3 ? 0.2 : 0.1), w * 0.12, w * 0.5),
                              w * 0.06, w * 0.06);
        p.drawRoundedRect(QRectF(r.left() + w * 0.22, r.top() + w * 0.45, w * 0.57, w * 0.45), w * 0.15,
                          w * 0.15);
        p.save();
        p.translate(r.left() + w * 0.2, r.top() + w * 0.6);
        p.rotate(-40);
        p.drawRoundedRect(QRectF(-w * 0.06, -w * 0.25, w * 0.12, w * 0.3), w * 0.06, w * 0.06);
        p.restore();
    } else if (name == "lock.fill") {
        filled();
        p.drawRoundedRect(QRectF(r.left() + w * 0.18, r.top() + w * 0.45, w * 0.64, w * 0.5), w * 0.08,
                          w * 0.08);
        p.setPen(QPen(color, w * 0.12));
        p.setBrush(Qt::NoBrush);
        // Half an ellipse whose ends are at height 0.4. The body only begins at 0.45, so the two
        // short lines carry the shackle down to 0.5 and into it.
        p.drawArc(QRectF(r.left() + w * 0.3, r.top() + w * 0.1, w * 0.4, w * 0.6), 0, 180 * 16);
        p.drawLine(QPointF(r.left() + w * 0.3, r.top() + w * 0.4),
                   QPointF(r.left() + w * 0.3, r.top() + w * 0.5));
        p.drawLine(QPointF(r.left() + w * 0.7, r.top() + w * 0.4),
                   QPointF(r.left() + w * 0.7, r.top() + w * 0.5));
    } else if (name == "lightbulb.fill") {
        filled();
        p.drawEllipse(QRectF(r.left() + w * 0.2, r.top() + w * 0.02, w * 0.6, w * 0.6));
        // The neck starts at 0.55, inside the glass, which ends at 0.62, so they join. The base at
        // 0.8 is kept apart from the neck, which ends at 0.75.
        p.drawRect(QRectF(r.left() + w * 0.35, r.top() + w * 0.55, w * 0.3, w * 0.2));
        p.drawRoundedRect(QRectF(r.left() + w * 0.36, r.top() + w * 0.8, w * 0.28, w * 0.14), w * 0.05,
                          w * 0.05);
    } else if (name == "heart.fill") {
        filled();
        QPainterPath h;
        h.moveTo(r.center().x(), r.top() + w * 0.88);
        // Two control points lie outside the square, at -0.05 and 1.05, but only pull the curve:
        // half way along, the left side is at about 0.14.
        h.cubicTo(r.left() - w * 0.05, r.top() + w * 0.5, r.left() + w * 0.1, r.top() + w * 0.05,
                  r.center().x(), r.top() + w * 0.28);
        h.cubicTo(r.right() - w * 0.1, r.top() + w * 0.05, r.right() + w * 0.05, r.top() + w * 0.5,
                  r.center().x(), r.top() + w * 0.88);
        p.drawPath(h);
    } else if (name == "power") {
        stroked();
        p.setPen(QPen(color, std::max(1.6, w * 0.12), Qt::SolidLine, Qt::RoundCap));
        p.drawArc(r.adjusted(w * 0.12, w * 0.16, -w * 0.12, -w * 0.08), 125 * 16, -250 * 16);
        p.drawLine(QPointF(r.center().x(), r.top() + w * 0.06), QPointF(r.center().x(), r.top() + w * 0.48));
    } else if (name == "pause.fill") {
        filled();
        p.drawRoundedRect(QRectF(r.left() + w * 0.2, r.top() + w * 0.1, w * 0.22, w * 0.8), w * 0.05,
                          w * 0.05);
        p.drawRoundedRect(QRectF(r.left() + w * 0.58, r.top() + w * 0.1, w * 0.22, w * 0.8), w * 0.05,
                          w * 0.05);
    } else if (name == "camera.fill") {
        // A body with a hump for the viewfinder and the lens cut out of it.
        filled();
        p.drawRect(QRectF(r.left() + w * 0.32, r.top() + w * 0.1, w * 0.36, w * 0.12));
        QPainterPath body;
        // With the odd-even rule, each shape inside another flips between solid and empty: the
        // body is solid, the larger circle becomes a hole, and the smaller one within it is solid
        // again. Under the winding rule the lens would vanish.
        body.setFillRule(Qt::OddEvenFill);
        body.addRoundedRect(QRectF(r.left(), r.top() + w * 0.22, w, w * 0.66), w * 0.12, w * 0.12);
        body.addEllipse(QPointF(r.center().x(), r.top() + w * 0.56), w * 0.2, w * 0.2);
        body.addEllipse(QPointF(r.center().x(), r.top() + w * 0.56), w * 0.1, w * 0.1);
        p.drawPath(body);
    } else if (name == "play.fill") {
        filled();
        QPainterPath t;
        t.moveTo(r.left() + w * 0.25, r.top() + w * 0.1);
        t.lineTo(r.left() + w * 0.88, r.center().y());
        t.lineTo(r.left() + w * 0.25, r.bottom() - w * 0.1);
        t.closeSubpath();
        p.drawPath(t);
    } else if (name == "gearshape") {
        stroked();
        p.setPen(QPen(color, std::max(1.2, w * 0.1)));
        p.drawEllipse(r.center(), w * 0.3, w * 0.3);
        p.drawEllipse(r.center(), w * 0.1, w * 0.1);
        // Eight teeth, 45 degrees apart, each from the ring's line at 0.3 out to 0.46.
        for (int i = 0; i < 8; ++i) {
            const double a = i * std::numbers::pi / 4;
            p.drawLine(
                QPointF(r.center().x() + std::cos(a) * w * 0.3, r.center().y() + std::sin(a) * w * 0.3),
                QPointF(r.center().x() + std::cos(a) * w * 0.46, r.center().y() + std::sin(a) * w * 0.46));
        }
    } else if (name == "arrow.triangle.2.circlepath") {
        stroked();
        p.setPen(QPen(color, std::max(1.2, w * 0.1), Qt::SolidLine, Qt::RoundCap));
        const QRectF ring = r.adjusted(w * 0.12, w * 0.12, -w * 0.12, -w * 0.12);
        // Two arcs of 140 degrees, 20 to 160 above and 200 to 340 below, which leave a gap of 40
        // degrees on the right and on the left for the arrow heads.
        p.drawArc(ring, 20 * 16, 140 * 16);
        p.drawArc(ring, 200 * 16, 140 * 16);
        filled();
        for (int side : {0, 1}) {
            const double a = (side ? 200.0 : 20.0) * std::numbers::pi / 180;
            // The sine is subtracted because arc angles run anticlockwise while y grows downwards.
            // `tip` is the end of the arc and the middle of the head's base; the point itself lies
            // 0.18 further on. For side 0 it is at about (0.86, 0.37).
            const QPointF tip(ring.center().x() + std::cos(a) * ring.width() / 2,
                              ring.center().y() - std::sin(a) * ring.height() / 2);
            // Turns the head over: on the right it points down, on the left up, so both arrows run
            // clockwise.
            const double d = side ? -1 : 1;
            QPainterPath h;
            h.moveTo(tip + QPointF(-w * 0.16 * d, 0));
            h.lineTo(tip + QPointF(w * 0.16 * d, 0));
            h.lineTo(tip + QPointF(0, w * 0.18 * d));
            h.closeSubpath();
            p.drawPath(h);
        }
    } else if (name == "face.smiling") {
        stroked();
        p.setPen(QPen(color, std::max(1.0, w * 0.1), Qt::SolidLine, Qt::RoundCap));
        p.drawEllipse(r.adjusted(w * 0.06, w * 0.06, -w * 0.06, -w * 0.06));
        // From 200 to 340 degrees the arc passes through 270, its lowest point, and so curves as a
        // smile.
        p.drawArc(r.adjusted(w * 0.28, w * 0.3, -w * 0.28, -w * 0.22), 200 * 16, 140 * 16);
        filled();
        p.drawEllipse(QPointF(r.left() + w * 0.36, r.top() + w * 0.4), w * 0.07, w * 0.07);
        p.drawEllipse(QPointF(r.left() + w * 0.64, r.top() + w * 0.4), w * 0.07, w * 0.07);
    } else if (name == "moon.zzz.fill") {
        // A crescent low on the left, and the sleep's two z's above its horns.
        filled();
        QPainterPath moon;
        moon.addEllipse(r.adjusted(w * 0.0, w * 0.3, -w * 0.32, -w * 0.02));
        // An ellipse placed higher and further right than the moon. Taking it away leaves the
        // crescent open to the upper right, where the z's go.
        QPainterPath bite;
        bite.addEllipse(r.adjusted(w * 0.26, w * 0.16, -w * 0.06, -w * 0.3));
        p.drawPath(moon.subtracted(bite));
        p.setPen(QPen(color, std::max(1.0, w * 0.09), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        // Draws a z of side `size` with its upper left corner at (x, y), as one unbroken line so
        // that the corners get round joins. It relies on the pen set just before.
        auto zed = [&](double x, double y, double size) {
            QPainterPath z;
            z.moveTo(r.left() + w * x, r.top() + w * y);
            z.lineTo(r.left() + w * (x + size), r.top() + w * y);
            z.lineTo(r.left() + w * x, r.top() + w * (y + size));
            z.lineTo(r.left() + w * (x + size), r.top() + w * (y + size));
            p.drawPath(z);
        };
        zed(0.66, 0.04, 0.3);
        zed(0.4, 0.12, 0.2);
    } else if (name == "eye.slash") {
        stroked();
        p.setPen(QPen(color, std::max(1.0, w * 0.1), Qt::SolidLine, Qt::RoundCap));
        QPainterPath eye;
        eye.moveTo(r.left() + w * 0.05, r.center().y());
        // The control point at 0.05 is not reached: the upper lid peaks half way to it, at 0.275,
        // and the lower one mirrors it at 0.725.
        eye.quadTo(r.center().x(), r.top() + w * 0.05, r.right() - w * 0.05, r.center().y());
        eye.quadTo(r.center().x(), r.bottom() - w * 0.05, r.left() + w * 0.05, r.center().y());
        p.drawPath(eye);
        p.drawLine(QPointF(r.left() + w * 0.15, r.top() + w * 0.1),
                   QPointF(r.right() - w * 0.15, r.bottom() - w * 0.1));
    } else if (name == "chevron.left") {
        stroked();
        p.setPen(QPen(color, std::max(1.6, w * 0.14), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath c;
        c.moveTo(r.left() + w * 0.62, r.top() + w * 0.15);
        c.lineTo(r.left() + w * 0.3, r.center().y());
        c.lineTo(r.left() + w * 0.62, r.bottom() - w * 0.15);
        p.drawPath(c);
    } else if (name == "ellipsis.circle") {
        stroked();
        p.setPen(QPen(color, std::max(1.0, w * 0.07)));
        p.drawEllipse(r.adjusted(w * 0.06, w * 0.06, -w * 0.06, -w * 0.06));
        // The ring needs the pen and the dots need the brush, so the mode changes between them.
        filled();
        for (double cx : {0.3, 0.5, 0.7})
            p.drawEllipse(QPointF(r.left() + w * cx, r.center().y()), w * 0.06, w * 0.06);
    } else if (name == "pawprint.fill") {
        // paw() sets neither pen nor brush, so this has to come first.
        filled();
        paw(p, r);
    } else if (name == "cursorarrow.click") {
        filled();
        QPainterPath a;
        a.moveTo(r.left() + w * 0.35, r.top() + w * 0.3);
        a.lineTo(r.left() + w * 0.35, r.top() + w * 0.95);
        a.lineTo(r.left() + w * 0.5, r.top() + w * 0.8);
        a.lineTo(r.left() + w * 0.62, r.top() + w * 0.98);
        a.lineTo(r.left() + w * 0.72, r.top() + w * 0.92);
        a.lineTo(r.left() + w * 0.6, r.top() + w * 0.74);
        a.lineTo(r.left() + w * 0.8, r.top() + w * 0.72);
        a.closeSubpath();
        p.drawPath(a);
        // The pointer's tip is at (0.35, 0.3). The three short lines lead away from it upwards, to
        // the left and between the two, and stay clear of the arrow's body on the lower right.
        p.setPen(QPen(color, std::max(1.0, w * 0.07), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(r.left() + w * 0.35, r.top() + w * 0.02),
                   QPointF(r.left() + w * 0.35, r.top() + w * 0.18));
        p.drawLine(QPointF(r.left() + w * 0.08, r.top() + w * 0.3),
                   QPointF(r.left() + w * 0.22, r.top() + w * 0.3));
        p.drawLine(QPointF(r.left() + w * 0.15, r.top() + w * 0.1),
                   QPointF(r.left() + w * 0.25, r.top() + w * 0.2));
    } else if (name == "globe") {
        stroked();
        p.setPen(QPen(color, std::max(1.0, w * 0.07)));
        const QRectF ball = r.adjusted(w * 0.08, w * 0.08, -w * 0.08, -w * 0.08);
        p.drawEllipse(ball);
        // The meridian keeps the ball's full height and loses 0.22 on each side, so it is 0.4 wide
        // in a ball of 0.84 and touches it at the poles.
        p.drawEllipse(ball.adjusted(w * 0.22, 0, -w * 0.22, 0));
        p.drawLine(QPointF(ball.left(), ball.center().y()), QPointF(ball.right(), ball.center().y()));
    } else if (name == "cat.fill" || name == "dog.fill") {
        filled();
        const bool cat = name == "cat.fill";
        // Cat and dog share this head; only the ears tell them apart.
        p.drawEllipse(QRectF(r.left() + w * 0.18, r.top() + w * 0.3, w * 0.64, w * 0.58));
        if (cat) {
            for (double side : {0.0, 1.0}) {
                // The x values of the right ear are those of the left one taken from 1: 0.2 and
                // 0.8, 0.24 and 0.76, 0.44 and 0.56. The two lower corners lie inside the head, so
                // no gap shows.
                const double x0 = side == 0.0 ? 0.2 : 0.8;
                const double x1 = side == 0.0 ? 0.24 : 0.76;
                const double x2 = side == 0.0 ? 0.44 : 0.56;
                p.drawPolygon(QPolygonF({QPointF(r.left() + w * x0, r.top() + w * 0.08),
                                         QPointF(r.left() + w * x1, r.top() + w * 0.45),
                                         QPointF(r.left() + w * x2, r.top() + w * 0.35)}));
            }
        } else {
            // The hanging ears overlap the head, which spans 0.18 to 0.82, and mirror each other:
            // 0.04 to 0.26 and 0.74 to 0.96.
            p.drawEllipse(QRectF(r.left() + w * 0.04, r.top() + w * 0.26, w * 0.22, w * 0.46));
            p.drawEllipse(QRectF(r.left() + w * 0.74, r.top() + w * 0.26, w * 0.22, w * 0.46));
        }
    } else {
        // An unknown name still leaves a visible dot in the middle instead of an empty space.
        // draws() returns false for such a name.
        filled();
        p.drawEllipse(r.center(), w * 0.2, w * 0.2);
    }
    p.restore();
}

} // namespace px::Symbols
