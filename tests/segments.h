// Sewn segments and the exact least distance between two of them: what
// keeps designs apart is measured from the stitches themselves.
#pragma once

#include <algorithm>
#include <cmath>

namespace fixture {

struct Segment {
    double x0, y0, x1, y1;
};

inline double point_to_segment(double px, double py, const Segment &s) {
    const double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
    const double len = dx * dx + dy * dy;
    double t = len == 0 ? 0 : ((px - s.x0) * dx + (py - s.y0) * dy) / len;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (s.x0 + t * dx), py - (s.y0 + t * dy));
}

inline bool crosses(const Segment &a, const Segment &b) {
    const auto side = [](double ax, double ay, double bx, double by, double cx, double cy) {
        return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    };
    const double d1 = side(a.x0, a.y0, a.x1, a.y1, b.x0, b.y0);
    const double d2 = side(a.x0, a.y0, a.x1, a.y1, b.x1, b.y1);
    const double d3 = side(b.x0, b.y0, b.x1, b.y1, a.x0, a.y0);
    const double d4 = side(b.x0, b.y0, b.x1, b.y1, a.x1, a.y1);
    return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}

// The exact least distance between two sewn segments.
inline double apart(const Segment &a, const Segment &b) {
    if (crosses(a, b)) {
        return 0;
    }
    return std::min({point_to_segment(a.x0, a.y0, b), point_to_segment(a.x1, a.y1, b),
                     point_to_segment(b.x0, b.y0, a), point_to_segment(b.x1, b.y1, a)});
}

} // namespace fixture
