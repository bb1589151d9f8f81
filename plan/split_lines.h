// Where the lines of a split go: how many parts a side needs, and each line
// put where it cuts the fewest stitches within the room the hoop leaves.
#pragma once

#include <cstdint>
#include <vector>

#include "design/pcs_format.h"
#include "plan/box.h"
#include "plan/hoop.h"

// Neighbouring parts share a band this wide, where the crosses are sewn.
constexpr std::int32_t split_overlap = 5 * pcs::units_per_mm;
// Past this many parts along either side a design is not split: 16 hoops
// side by side are over 1.8 m of fabric in the large PCS field.
constexpr std::int64_t most_parts_along = 16;

// How many parts an axis of `length` needs in a hoop side of `side`, each
// pair of neighbours sharing the overlap band; 0 when no number will do
// (a side no wider than the band).
std::int64_t parts_along(std::int64_t length, std::int64_t side);
// The fewest hoopings any grid of such parts takes for the box, turned or
// not: the lower bound the line search is measured against.
std::int64_t fewest_grid_parts(const BoundingBox &box, const Hoop &hoop);

// The lines across one axis (x, or y) from lo to hi, in a hoop side of
// `side`, for `records` as the design sews them. `search`: each where the
// fewest stitches of long runs cross it; else spread evenly. Empty for one
// part; `ok` false when no lines will do.
std::vector<std::int64_t> axis_lines(const std::vector<StitchRecord> &records, bool on_x,
                                     std::int64_t lo, std::int64_t hi, std::int64_t side,
                                     bool search, bool &ok);
