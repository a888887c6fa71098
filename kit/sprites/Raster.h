#pragma once
#include "kit/sprites/Pose.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The shape fills both pet renderers paint with: which pixels of a canvas of w x h an ellipse, a
// capsule or a triangle covers. A pixel belongs to a shape when its centre does. Each fill calls
// back per pixel with the coordinates the colour rules need; pixels outside the canvas are never
// visited.
namespace px::raster {

// Loop bounds clipped to the canvas.
inline int lowBound(double v) {
    return static_cast<int>(std::clamp(std::floor(v), -1.0, 1e6));
}
inline int highBound(double v, int size) {
    return static_cast<int>(std::clamp(std::ceil(v), -1.0, double(size - 1)));
}

// paint(x, y, u, v, lx, ly): lx, ly the pixel centre's offset from the centre along the ellipse's
// own axes, u, v the same over the radii.
template <class Paint> void ellipse(int w, int h, const Ell& e, Paint&& paint) {
    const double R = std::max(e.rx, e.ry) + 1;
    const double ca = std::cos(e.angle), sa = std::sin(e.angle);
    const int y0 = std::max(0, lowBound(e.c.y - R)), y1 = highBound(e.c.y + R, h);
    const int x0 = std::max(0, lowBound(e.c.x - R)), x1 = highBound(e.c.x + R, w);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const double dx = x + 0.5 - e.c.x, dy = y + 0.5 - e.c.y;
            const double lx = dx * ca + dy * sa, ly = dy * ca - dx * sa;
            const double u = lx / e.rx, v = ly / e.ry;
            if (u * u + v * v > 1 || std::isnan(u * u + v * v))
                continue;
            paint(x, y, u, v, lx, ly);
        }
    }
}

// One straight piece of a capsule's centre line, kept by the caller between fills.
struct Segment {
    P a;
    double dx, dy, len2;
    double from, to; // cumulative length at both ends
};

// A thick line through the points whose radius runs from r0 at the first point to r1 at the last.
// paint(x, y, qx, qy, t): the pixel centre and how far along the line (0…1) its nearest point lies.
template <class Paint>
void capsule(int w, int h, const P* pts, std::size_t n, double r0, double r1, std::vector<Segment>& segments,
             Paint&& paint) {
    if (n < 2)
        return;
    segments.clear();
    double length = 0;
    double minX = pts[0].x, maxX = pts[0].x, minY = pts[0].y, maxY = pts[0].y;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const P a = pts[i], b = pts[i + 1];
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double len2 = dx * dx + dy * dy;
        const double next = length + std::sqrt(len2);
        segments.push_back({a, dx, dy, len2, length, next});
        length = next;
        minX = std::min(minX, b.x), maxX = std::max(maxX, b.x);
        minY = std::min(minY, b.y), maxY = std::max(maxY, b.y);
    }
    const double total = std::max(0.001, length);
    const double pad = std::max(r0, r1) + 1;
    const int y0 = std::max(0, lowBound(minY - pad)), y1 = highBound(maxY + pad, h);
    const int x0 = std::max(0, lowBound(minX - pad)), x1 = highBound(maxX + pad, w);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const double qx = x + 0.5, qy = y + 0.5;
            double best2 = INFINITY, tau = 0;
            for (const Segment& g : segments) {
                const double px = qx - g.a.x, py = qy - g.a.y;
                double s = 0;
                if (g.len2 > 0)
                    s = std::clamp((px * g.dx + py * g.dy) / g.len2, 0.0, 1.0);
                const double ex = px - s * g.dx, ey = py - s * g.dy;
                const double d2 = ex * ex + ey * ey;
                // Strictly smaller: the first segment wins ties.
                if (d2 < best2) {
                    best2 = d2;
                    tau = (g.from + s * (g.to - g.from)) / total;
                }
            }
            if (!(std::sqrt(best2) <= r0 + (r1 - r0) * tau))
                continue;
            paint(x, y, qx, qy, tau);
        }
    }
}

inline double cross(P a, P b, P p) {
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

// paint(x, y, p): p the pixel centre. Points on an edge count as inside.
template <class Paint> void triangle(int w, int h, P a, P b, P c, Paint&& paint) {
    const int y0 = std::max(0, lowBound(std::min({a.y, b.y, c.y})));
    const int y1 = highBound(std::max({a.y, b.y, c.y}), h);
    const int x0 = std::max(0, lowBound(std::min({a.x, b.x, c.x})));
    const int x1 = highBound(std::max({a.x, b.x, c.x}), w);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const P p{x + 0.5, y + 0.5};
            const double e0 = cross(a, b, p), e1 = cross(b, c, p), e2 = cross(c, a, p);
            const bool neg = e0 < 0 || e1 < 0 || e2<0, pos = e0> 0 || e1 > 0 || e2 > 0;
            if (neg && pos)
                continue;
            paint(x, y, p);
        }
    }
}

} // namespace px::raster
