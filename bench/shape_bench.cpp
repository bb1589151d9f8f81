// Fewest hoopings by shape, measured: sets of outlines as designs are drawn
// (pointed, round, L-shaped, filled, and mixed sizes as a collection has
// them), placed by box and by shape, with the bound that holds for any
// placement, the least distance between stitches of different designs
// measured segment to segment, and the time.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "plan/footprint.h"
#include "plan/nest.h"
#include "plan/pack.h"
#include "plan/shape_bound.h"

namespace {

// Coordinates are counts of these units, 1536 to a millimetre, so the derived lengths stay whole:
// a cell is 768 units and the space between designs 3072. Sizes in millimetres must be multiplied
// by it before they reach an outline or a hoop.
constexpr std::int64_t mm = 1536;
constexpr std::int64_t cell = mm / 2;
constexpr std::int64_t space = 2 * mm;

// In units, not millimetres. Doubles carry the fractions made while a shape is built and turned;
// turned() rounds them away at the end.
struct Point {
    double x, y;
};
using Outline = std::vector<Point>; // sewn from each point to the next

// Gives a closed outline: each side yields its starting corner and the steps after it but not its
// end, which the next side supplies. The first corner is then repeated to close the loop, so 3
// corners at 20 a side make 61 points and 60 stitches.
Outline polygon(const std::vector<Point> &corners, int per_side) {
    Outline o;
    for (std::size_t k = 0; k < corners.size(); ++k) {
        const Point a = corners[k], b = corners[(k + 1) % corners.size()];
        for (int s = 0; s < per_side; ++s) {
            o.push_back({a.x + (b.x - a.x) * s / per_side, a.y + (b.y - a.y) * s / per_side});
        }
    }
    o.push_back(corners.front());
    return o;
}

// Ten corners, 36 degrees apart from the top, alternate between the full radius and 0.4 of it,
// which makes five points. The centre lies at (r, r), so no coordinate falls below zero beyond
// rounding error.
Outline star(double r) {
    std::vector<Point> c;
    for (int k = 0; k < 10; ++k) {
        const double a = M_PI / 2 + k * M_PI / 5, rr = k % 2 ? r * 0.4 : r;
        c.push_back({r + rr * std::cos(a), r + rr * std::sin(a)});
    }
    return polygon(c, 6);
}

// A 48-sided polygon stands for the circle; with two steps a side it has 97 points.
Outline disc(double r) {
    std::vector<Point> c;
    for (int k = 0; k < 48; ++k) {
        c.push_back({r + r * std::cos(k * M_PI / 24), r + r * std::sin(k * M_PI / 24)});
    }
    return polygon(c, 2);
}

// A right triangle covers half its box, so two of them can share a hoop that their boxes could
// not.
Outline pennant(double side) {
    return polygon({{0, 0}, {side, 0}, {0, side}}, 20);
}

// The arm must be shorter than the side, or the inner corner at (arm, arm) no longer cuts a notch
// out of the square.
Outline ell(double side, double arm) {
    return polygon({{0, 0}, {side, 0}, {side, arm}, {arm, arm}, {arm, side}, {0, side}}, 10);
}

// Three peaks reach the full height and the two valleys between them drop to 0.6 of it, so the
// free room lies along the top edge only.
Outline crown(double w, double h) {
    return polygon(
        {{0, 0}, {w, 0}, {w, h}, {w * 0.75, h * 0.6}, {w / 2, h}, {w / 4, h * 0.6}, {0, h}}, 10);
}

// Rows a millimetre apart: a patch that fills its box.
Outline patch(double w, double h) {
    Outline o;
    // The last row is the last whole millimetre within h, so a height of 12.5 mm gives 13 rows, at
    // 0 to 12 mm, and a box 12 mm high.
    for (double y = 0; y <= h; y += mm) {
        // Odd rows run from right to left, so a row begins above the end of the one before and the
        // joining stitch is 1 mm long, up the side.
        const bool back = static_cast<long>(y / mm) % 2 != 0;
        o.push_back({back ? w : 0, y});
        o.push_back({back ? 0 : w, y});
    }
    return o;
}

// A design turned `q` quarters clockwise, from its box's lower left corner.
Outline turned(const Outline &o, int q) {
    Outline t;
    for (Point p : o) {
        for (int k = 0; k < q; ++k) {
            // One clockwise quarter sends (x, y) to (y, -x): the point (1, 0) goes to (0, -1).
            // Coordinates turn negative here, which the shift below makes good.
            p = {p.y, -p.x};
        }
        t.push_back(p);
    }
    double x0 = 1e18, y0 = 1e18;
    for (const Point &p : t) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
    }
    for (Point &p : t) {
        // Shifting by the smallest x and y puts the box's corner at exactly (0, 0). Rounding to
        // whole units means the casts to integers in design_of lose nothing, so the raster and the
        // distance check see the same points.
        p = {std::round(p.x - x0), std::round(p.y - y0)};
    }
    return t;
}

// Index q means the same turn in both arrays, and both start from that turn's lower left corner. A
// placement's quarters and position therefore apply to the outline as well as to the print. The
// box is that of the unturned design.
struct Design {
    Outline turns[4];
    shape::Footprint prints[4];
    PackItem box;
};

// Works out all four turns ahead, so the arranging that main times only reads them.
Design design_of(const Outline &o) {
    Design d;
    for (int q = 0; q < 4; ++q) {
        d.turns[q] = turned(o, q);
        // Turned outlines start at zero, so the largest x and y are the width and height
        // themselves.
        double w = 0, h = 0;
        for (const Point &p : d.turns[q]) {
            w = std::max(w, p.x);
            h = std::max(h, p.y);
        }
        shape::Raster raster(static_cast<std::int64_t>(w), static_cast<std::int64_t>(h), cell,
                             space);
        // Consecutive points make one segment each. Testing k + 1 against the size, rather than
        // subtracting from it, keeps an empty outline from wrapping round.
        for (std::size_t k = 0; k + 1 < d.turns[q].size(); ++k) {
            const Point a = d.turns[q][k], b = d.turns[q][k + 1];
            raster.segment(static_cast<std::int64_t>(a.x), static_cast<std::int64_t>(a.y),
                           static_cast<std::int64_t>(b.x), static_cast<std::int64_t>(b.y));
        }
        d.prints[q] = raster.finish(space);
        if (q == 0) {
            d.box.width = static_cast<std::int64_t>(w);
            d.box.height = static_cast<std::int64_t>(h);
            d.box.stitches = static_cast<std::uint32_t>(o.size());
        }
    }
    return d;
}

// Projects p on the line through a and b and holds the foot within the segment. For a (0, 0), b
// (10, 0) and p (13, 4), t is 1.3, held to 1, and the distance is 5. A segment of no length would
// divide by zero, so it counts as the point a.
double point_to_segment(Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y, len = dx * dx + dy * dy;
    const double t =
        len == 0 ? 0 : std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Two segments cross when the ends of each lie on different sides of the other, and the distance
// is then 0. Otherwise the nearest pair includes an end of one of them, so four point distances
// are enough. Segments that only touch, or lie on one line, are settled by those distances too.
double segments_apart(Point a, Point b, Point c, Point d) {
    const auto side = [](Point p, Point q, Point r) {
        return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
    };
    if ((side(a, b, c) > 0) != (side(a, b, d) > 0) && (side(c, d, a) > 0) != (side(c, d, b) > 0)) {
        return 0;
    }
    return std::min({point_to_segment(a, c, d), point_to_segment(b, c, d),
                     point_to_segment(c, a, b), point_to_segment(d, a, b)});
}

// The least distance between stitches of designs in one hoop, in mm.
double least_apart(const std::vector<const Design *> &set, const shape::ShapeArrangement &a) {
    double least = 1e18;
    for (std::size_t i = 0; i < set.size(); ++i) {
        for (std::size_t j = i + 1; j < set.size(); ++j) {
            // Places in different hoops have unrelated origins, so a distance between them would
            // mean nothing.
            if (a.places[i].hoop != a.places[j].hoop) {
                continue;
            }
            const Outline &oi = set[i]->turns[a.places[i].quarters];
            const Outline &oj = set[j]->turns[a.places[j].quarters];
            const auto at = [](const Outline &o, std::size_t k, const shape::ShapePlace &p) {
                return Point{o[k].x + static_cast<double>(p.x), o[k].y + static_cast<double>(p.y)};
            };
            // Compares every stitch of one design with every stitch of the other, so the work
            // grows with the product of their lengths: two stars of 60 stitches take 3600
            // comparisons.
            for (std::size_t k = 0; k + 1 < oi.size(); ++k) {
                for (std::size_t l = 0; l + 1 < oj.size(); ++l) {
                    least = std::min(
                        least, segments_apart(at(oi, k, a.places[i]), at(oi, k + 1, a.places[i]),
                                              at(oj, l, a.places[j]), at(oj, l + 1, a.places[j])));
                }
            }
        }
    }
    return least / mm; // huge where no hoop holds two
}

// The hoop's sides are in units, already multiplied by mm; main divides them again for printing.
struct Set {
    const char *name;
    std::int64_t hoop_w, hoop_h;
    std::vector<Outline> outlines;
};

} // namespace

int main() {
    // The fixed seed gives the same sets on each run. The mixed sets draw from this one generator
    // in the order they are listed, so inserting one changes those after it.
    std::mt19937 random(20261226);
    // Sizes from `least` to `least + spread` mm, as a collection has them.
    const auto mixed = [&](std::size_t n, unsigned least = 25, unsigned spread = 70) {
        std::vector<Outline> out;
        for (std::size_t k = 0; k < n; ++k) {
            // Both sizes are drawn even for shapes that use only a, so each design takes two
            // numbers whatever its shape. The defaults give whole millimetres from 25 to 94.
            const double a = (least + random() % spread) * mm, b = (least + random() % spread) * mm;
            switch (k % 6) {
            case 0:
                out.push_back(star(a / 2));
                break;
            case 1:
                out.push_back(disc(a / 2));
                break;
            case 2:
                out.push_back(pennant(a));
                break;
            case 3:
                out.push_back(crown(a, b));
                break;
            case 4:
                out.push_back(ell(a, a / 3));
                break;
            default:
                out.push_back(patch(a / 2, b / 2));
                break;
            }
        }
        return out;
    };
    const std::vector<Set> sets = {
        {"10 stars, 80 mm", 100 * mm, 100 * mm, std::vector<Outline>(10, star(40 * mm))},
        {"10 stars, 56 mm", 100 * mm, 100 * mm, std::vector<Outline>(10, star(28 * mm))},
        {"10 pennants, 90 mm", 100 * mm, 100 * mm, std::vector<Outline>(10, pennant(90 * mm))},
        {"10 round logos, 45 mm", 100 * mm, 100 * mm, std::vector<Outline>(10, disc(22.5 * mm))},
        {"10 Ls, 70 mm", 100 * mm, 100 * mm, std::vector<Outline>(10, ell(70 * mm, 20 * mm))},
        {"10 crowns, 60 x 40 mm", 130 * mm, 180 * mm,
         std::vector<Outline>(10, crown(60 * mm, 40 * mm))},
        {"10 patches, 40 x 30 mm", 100 * mm, 100 * mm,
         std::vector<Outline>(10, patch(40 * mm, 30 * mm))},
        {"20 mixed", 130 * mm, 180 * mm, mixed(20)},
        {"60 mixed", 130 * mm, 180 * mm, mixed(60)},
        {"200 mixed", 130 * mm, 180 * mm, mixed(200)},
        {"20 large, 70-125 mm", 130 * mm, 180 * mm, mixed(20, 70, 55)},
        {"60 large, 70-125 mm", 130 * mm, 180 * mm, mixed(60, 70, 55)},
    };
    std::printf("| set | hoop | by box | by shape | at least | least apart mm | ms | bound ms |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    for (const Set &s : sets) {
        std::vector<Design> designs;
        for (const Outline &o : s.outlines) {
            designs.push_back(design_of(o));
        }
        // Outlines and prints are ready before the clock starts; the time covers building the
        // lists and both arrangements, by box and by shape.
        const auto start = std::chrono::steady_clock::now();
        std::vector<PackItem> boxes;
        std::vector<shape::ShapeItem> shaped;
        std::vector<const Design *> set;
        // The designs vector has stopped growing by now. The pointers taken here into its elements
        // would dangle if it were to reallocate.
        for (const Design &d : designs) {
            boxes.push_back(d.box);
            shape::ShapeItem it;
            it.stitches = d.box.stitches;
            for (int q = 0; q < 4; ++q) {
                it.turns[q] = &d.prints[q];
            }
            shaped.push_back(it);
            set.push_back(&d);
        }
        const Hoop hoop{s.hoop_w, s.hoop_h};
        const Arrangement by_box = arrange(boxes, hoop, PackLimits{space, 65535});
        const shape::ShapeArrangement by_shape = shape::nest(shaped, hoop, 65535, 200000000);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        const auto bound_start = std::chrono::steady_clock::now();
        // Takes the same items, hoop and 65535 as nest, so its result can be set against the
        // hoopings by shape. It is timed apart from them.
        const std::size_t bound = shape::shape_bound(shaped, hoop, 65535, space, 20000000);
        const double bound_ms = std::chrono::duration<double, std::milli>(
                                    std::chrono::steady_clock::now() - bound_start)
                                    .count();
        char shape_hoops[64], apart[32];
        std::snprintf(shape_hoops, sizeof shape_hoops,
                      by_shape.done ? "%zu" : "steps ran out: boxes", by_shape.hoops);
        // least_apart looks up a place for each design, so it is asked only when the arrangement
        // by shape is done.
        const double least = by_shape.done ? least_apart(set, by_shape) : 1e18;
        // With no shared hoop, least_apart gives 1e18 / 1536, about 6.5e14, which is still above
        // the 1e12 tested here. The text chosen then has no conversion, and printf ignores the
        // spare argument.
        std::snprintf(apart, sizeof apart, least < 1e12 ? "%.2f" : "none share a hoop", least);
        std::printf("| %s | %lld x %lld | %zu | %s | %zu | %s | %.0f | %.0f |\n", s.name,
                    static_cast<long long>(s.hoop_w / mm), static_cast<long long>(s.hoop_h / mm),
                    by_box.hoops, shape_hoops, bound, apart, ms, bound_ms);
    }
    std::printf("\nSpace between designs %.0f mm; past 200 designs, or a hoop of more than a "
                "million half-millimetre cells, the tool arranges by boxes.\n",
                static_cast<double>(space) / mm);
    return 0;
}
