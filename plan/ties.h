// Tie stitches where a run of stitches is cut: a point a little way back
// along the run, or on along it.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "design/pcs_format.h"

// How far back along a cut run its tie stitches go.
constexpr std::int32_t tie_length = pcs::units_per_mm;
// The shortest stitch a tie may be: a shorter one only knots the thread in
// one hole, and is no tie.
constexpr std::int32_t shortest_tie = pcs::units_per_mm / 2;

// The tie's point along a run from its end: `next(k)` gives the run's k-th
// point from that end (k = 0 the end itself) while k < n. The point the
// tie length along the run, through its vertices, so that a run of short
// stitches still gets a tie of full length; false where the whole run is
// shorter than the shortest tie, which then gets none.
template <class Next>
bool tie_along(std::size_t n, Next next, std::int32_t &tie_x, std::int32_t &tie_y) {
    double left = tie_length;
    for (std::size_t k = 1; k < n; ++k) {
        const auto [ax, ay] = next(k - 1);
        const auto [bx, by] = next(k);
        const double dx = double(bx) - ax, dy = double(by) - ay, d = std::hypot(dx, dy);
        if (d >= left) {
            tie_x = static_cast<std::int32_t>(std::llround(ax + dx * left / d));
            tie_y = static_cast<std::int32_t>(std::llround(ay + dy * left / d));
            return true;
        }
        left -= d;
        tie_x = bx;
        tie_y = by;
    }
    return tie_length - left >= shortest_tie;
}

// A stitch up to the tie length from (x, y) towards (to_x, to_y).
inline StitchRecord tie_toward(std::int32_t x, std::int32_t y, std::int32_t to_x,
                               std::int32_t to_y) {
    const double dx = double(to_x) - x, dy = double(to_y) - y;
    const double d = std::hypot(dx, dy);
    const double t = d > tie_length ? tie_length / d : 1.0;
    return StitchRecord{static_cast<std::int32_t>(std::llround(x + dx * t)),
                        static_cast<std::int32_t>(std::llround(y + dy * t)), pcs::command_stitch};
}
