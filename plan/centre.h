// Where a centred file sits: the middle of its extent at the middle of the
// hoop's field, measured from the field's corner, as the machine reads it.
#pragma once

#include <cstdint>

#include "plan/box.h"
#include "plan/hoop.h"

// The field of the large PCS hoop, 120 x 115 mm: a hoop given as a width
// only is centred in it.
constexpr std::int32_t large_field_width = 120 * 1536;
constexpr std::int32_t large_field_height = 115 * 1536;

// The move that puts the middle of `extent` (rounded down) at the middle of
// the hoop's field (rounded down); a hoop of a width only: the large field.
// No point is moved below 0 on either axis: an extent larger than the field
// starts at its edge instead, since the machine takes no negative place.
Offsets centre_in_field(const BoundingBox &extent, const Hoop &hoop);

// The same, to the nearest multiple of `grid` that keeps the extent inside
// the field, so that the move reads exactly in round figures; the exact
// move where no multiple does.
Offsets centre_on_grid(const BoundingBox &extent, const Hoop &hoop, std::int64_t grid);
