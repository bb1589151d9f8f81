// How few hoops any placement of footprints could take: a bound that holds
// for shapes, not only for boxes. Pure: footprints in, a count out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "plan/nest.h"

namespace shape {

// No placement whatever, at `space` units apart, holds the items in fewer
// hoops. It is the most of: the cells that lie whole within half the space
// of each item's stitches (where no other item's can be) against the hoop
// grown by half the space; the stitches against `stitch_limit`, the records
// a file holds (0: no limit); and items no two
// of which share a hoop, whatever their places and turns. Two items are
// found apart only when that is certain; a pair left unsettled when the
// `steps` run out counts as one that may share.
std::size_t shape_bound(const std::vector<ShapeItem> &items, const Hoop &hoop,
                        std::uint32_t stitch_limit, std::int64_t space, std::uint64_t steps);

// Whether the two items can share no hoop, in any turns they may take:
// certain where true. Counts the stretches it weighs against `steps`.
bool never_together(const ShapeItem &a, const ShapeItem &b, const Hoop &hoop,
                    std::uint32_t stitch_limit, std::int64_t space, std::uint64_t &steps);

} // namespace shape
