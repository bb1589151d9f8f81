// The row layout: where each design goes in the merged design, how it is
// turned, and whether it fits the hoop.
#pragma once

#include <cstdint>
#include <limits>

#include "merge/merge.h"

// How a design is turned on the hoop: mirrored left to right (x to -x)
// first, then turned a number of quarters clockwise, y up.
struct Turn {
    bool mirror = false;
    int quarters = 0;
    bool active() const { return mirror || quarters != 0; }
};

inline Turn turn_in_force(const Options &options) {
    return Turn{options.mirror, options.quarter_turns};
}

// Turns a point exactly; false when it no longer fits a record.
inline bool turn_point(const Turn &turn, std::int32_t &x, std::int32_t &y) {
    std::int64_t a = turn.mirror ? -std::int64_t{x} : std::int64_t{x};
    std::int64_t b = y;
    switch (turn.quarters) {
    case 1: { // (x, y) to (y, -x)
        const std::int64_t t = a;
        a = b;
        b = -t;
        break;
    }
    case 2:
        a = -a;
        b = -b;
        break;
    case 3: { // (x, y) to (-y, x)
        const std::int64_t t = a;
        a = -b;
        b = t;
        break;
    }
    default:
        break;
    }
    constexpr std::int64_t low = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t high = std::numeric_limits<std::int32_t>::max();
    if (a < low || a > high || b < low || b > high) {
        return false;
    }
    x = static_cast<std::int32_t>(a);
    y = static_cast<std::int32_t>(b);
    return true;
}

// Where a design with this box goes: in the merged file being written, as
// the first design of a new hoop, or nowhere, being larger than the hoop.
// Only a hoop height makes the last two possible.
enum class HoopFit { here, new_hoop, too_large };
HoopFit hoop_fit(const Run &run, const BoundingBox &box);

// Computes where a design with this box goes, in the current hoop or first
// in a new one; false when any coordinate of the placed design or of the
// layout after it would leave the 32-bit range.
bool placement_in_range(const Run &run, const BoundingBox &box, bool new_hoop = false);
// The offsets place_design would give the box, without placing it.
Offsets planned_offsets(const Run &run, const BoundingBox &box, bool new_hoop = false);
Offsets place_design(Run &run, const BoundingBox &box);

// The box moved by the offsets; the placement check keeps it in range.
inline BoundingBox shifted(const BoundingBox &b, Offsets o) {
    return BoundingBox{
        static_cast<std::int32_t>(b.min_x + o.dx), static_cast<std::int32_t>(b.min_y + o.dy),
        static_cast<std::int32_t>(b.max_x + o.dx), static_cast<std::int32_t>(b.max_y + o.dy)};
}

// The box round every placed design, and how many there are; all zero when
// none is placed.
struct LayoutExtent {
    BoundingBox box{0, 0, 0, 0};
    int designs = 0;
};
LayoutExtent layout_extent(const std::vector<MergedDesign> &designs);
