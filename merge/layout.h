// The row layout: where each design goes in the merged design.
#pragma once

#include "merge/merge.h"

// Computes where a design with this box goes; false when any coordinate of
// the placed design or of the layout after it would leave the 32-bit range.
bool placement_in_range(const Run &run, const BoundingBox &box);
// The offsets place_design would give the box, without placing it.
Offsets planned_offsets(const Run &run, const BoundingBox &box);
Offsets place_design(Run &run, const BoundingBox &box);

// The box round every placed design of the run, and how many there are; all
// zero when none is placed.
struct LayoutExtent {
    BoundingBox box{0, 0, 0, 0};
    int designs = 0;
};
LayoutExtent layout_extent(const Run &run);
