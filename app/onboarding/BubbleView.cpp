#include "app/onboarding/BubbleView.h"

#include "kit/core/Clamp.h"

#include <algorithm>
#include <cmath>

namespace px {

Size BubbleView::fittingSize(const BubbleArt::Measure& m) {
    const double w = std::max(60.0, std::ceil(std::max(m.title.width, m.text.width)) + 2 * pad);
    const double h = std::ceil(m.title.height) + 3 + std::ceil(m.text.height) + 2 * pad + tip;
    return {w, h};
}

BubbleView::Parts BubbleView::parts(Size size, const BubbleArt::Measure& m) const {
    const double w = size.width, h = size.height;
    Parts p;
    // The body leaves 1 point at the sides and the tail's room (plus 1) at the anchor's end.
    p.body = {1, pointsUp ? tip + 1 : 1, w - 2, h - 10};
    p.tipX = clampInto(w / 2 + tipOffset, 16, w - 16);
    const double x = p.tipX;
    if (pointsUp) {
        p.tail = {Point{x - 7, p.body.minY() + 1}, Point{x, 1}, Point{x + 7, p.body.minY() + 1}};
        p.cover = {x - 5.5, p.body.minY() + 0.5, 11, 2};
    } else {
        // The point leans 2 points left of the tail's middle, and the right base is 6 from it.
        p.tail = {Point{x - 7, p.body.maxY() - 1}, Point{x - 2, h - 1}, Point{x + 6, p.body.maxY() - 1}};
        p.cover = {x - 5.5, p.body.maxY() - 2.5, 11, 2};
    }
    const double th = std::ceil(m.title.height), xh = std::ceil(m.text.height);
    p.title = {p.body.minX() + pad, p.body.minY() + pad, maxText, th};
    // The text's box is 2 points taller than the text and ends 3 points below the title's.
    p.text = {p.body.minX() + pad, p.title.maxY() + 1, maxText, xh + 2};
    return p;
}

} // namespace px
