// The row layout: designs side by side, a new row when the hoop's width is
// full, a new hoop when its height is. Pure: the layout so far, the hoop
// and a box in; where the box goes and the layout after it out.
#pragma once

#include <cstdint>

#include "plan/box.h"
#include "plan/hoop.h"

// The layout so far, in the merged file being filled.
struct RowLayout {
    std::int32_t next_x = 0;
    std::int32_t row_y = 0;
    std::int32_t bottom_y = 0;
};

struct RowPlace {
    Offsets offsets;
    RowLayout after;
    // Every coordinate of the placed box and of the layout after it fits
    // 32 bits; when false, `after` is not to be used.
    bool in_range = false;
};

// Where a box goes after the layout so far, `space` after the design before
// it and above the row below. With a hoop height, a negative space overlaps
// designs but keeps every box at or right of x = 0 and at or above y = 0,
// where the hoop's field begins.
RowPlace place_in_rows(const RowLayout &layout, const Hoop &hoop, std::int32_t space,
                       const BoundingBox &box);

// Where a design with this box goes: in the merged file being filled, as
// the first design of a new hoop, or nowhere, being larger than the hoop.
// Only a hoop height makes the last two possible.
enum class HoopFit { here, new_hoop, too_large };
HoopFit hoop_fit(const RowLayout &layout, const Hoop &hoop, std::int32_t space,
                 const BoundingBox &box, bool holds_designs);
