// Tie stitches where a run of stitches is cut: a point a little way back
// along the run, or on along it.
#pragma once

#include <cmath>
#include <cstdint>

#include "design/pcs_format.h"

// How far back along a cut run its tie stitches go.
constexpr std::int32_t tie_length = pcs::units_per_mm;

// A stitch up to the tie length from (x, y) towards (to_x, to_y).
inline StitchRecord tie_toward(std::int32_t x, std::int32_t y, std::int32_t to_x,
                               std::int32_t to_y) {
    const double dx = double(to_x) - x, dy = double(to_y) - y;
    const double d = std::hypot(dx, dy);
    const double t = d > tie_length ? tie_length / d : 1.0;
    return StitchRecord{static_cast<std::int32_t>(std::llround(x + dx * t)),
                        static_cast<std::int32_t>(std::llround(y + dy * t)), pcs::command_stitch};
}
