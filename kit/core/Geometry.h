#pragma once
#include <algorithm>
#include <cmath>

namespace px {

// Desktop geometry in points. World coordinates have their origin at the bottom-left of the
// primary screen with y growing upwards; only the platform backends know other orientations.
struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double maxX() const { return x + width; }
    double midX() const { return x + width / 2; }
    double minY() const { return y; }
    double maxY() const { return y + height; }
    double midY() const { return y + height / 2; }
    Point origin() const { return {x, y}; }
    Size size() const { return {width, height}; }
    bool isEmpty() const { return !(width > 0) || !(height > 0); }

    // Half-open on the far edges, so that tiled rectangles never both contain a point.
    bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    bool intersects(const Rect& o) const {
        return !isEmpty() && !o.isEmpty() && o.minX() < maxX() && minX() < o.maxX() && o.minY() < maxY() &&
               minY() < o.maxY();
    }
    // The common part; an empty rectangle at the origin when there is none.
    Rect intersection(const Rect& o) const {
        if (!intersects(o))
            return {};
        double x0 = std::max(minX(), o.minX()), y0 = std::max(minY(), o.minY());
        double x1 = std::min(maxX(), o.maxX()), y1 = std::min(maxY(), o.maxY());
        return {x0, y0, x1 - x0, y1 - y0};
    }

    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Vec {
    double dx = 0;
    double dy = 0;
    friend bool operator==(const Vec&, const Vec&) = default;
};

// A closed range of x (lo <= hi): a stretch of floor, a window top, an underside.
struct XRange {
    double lo = 0;
    double hi = 0;

    double length() const { return hi - lo; }
    bool contains(double x) const { return x >= lo && x <= hi; }
    // 0 when the range holds x, else the distance to its nearer end.
    double distance(double x) const {
        return contains(x) ? 0 : std::min(std::fabs(x - lo), std::fabs(x - hi));
    }

    friend bool operator==(const XRange&, const XRange&) = default;
};

} // namespace px
