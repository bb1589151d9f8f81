// Fewest hoopings by shape: footprints placed where the needle goes, not by
// their boxes, so that pointed and round designs use the corners their
// boxes leave empty. Pure: footprints in, places out, the same places for
// the same footprints every time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "plan/footprint.h"
#include "plan/hoop.h"

namespace shape {

// A design to place: its footprint for each quarter turn anticlockwise
// (none where that turn is not allowed), the stitch records it adds to a
// file, and the colours it sews.
struct ShapeItem {
    const Footprint *turns[4] = {nullptr, nullptr, nullptr, nullptr};
    std::uint32_t stitches = 0;
};

// The item's footprint in the first turn it may take; null when none.
const Footprint *any_turn(const ShapeItem &it);

// Where a design went: its hoop (from 0), the lower left corner of its box
// in the hoop, in units, and its quarter turns.
struct ShapePlace {
    std::size_t hoop = 0;
    std::int64_t x = 0, y = 0;
    int quarters = 0;
};

struct ShapeArrangement {
    std::vector<ShapePlace> places; // one per item
    std::size_t hoops = 0;
    bool done = false; // false: the steps ran out, or an item fits no hoop
    bool out_of_steps = false;
};

// Largest first, each in the first hoop where it fits, at its lowest place
// and then its leftmost, of the turns it may take, no hoop's file past
// `stitch_limit` records. At most `steps` places are weighed in all, so
// that the time is bounded the same every time. Every footprint must be on
// one cell size and margin.
ShapeArrangement nest(const std::vector<ShapeItem> &items, const Hoop &hoop,
                      std::uint32_t stitch_limit, std::uint64_t steps);

// As many copies of one item as one hoop holds by shape (at most `most`,
// and their records at most `stitch_limit`), and where they go; none when
// even one does not fit in the steps.
ShapeArrangement fill_by_shape(const ShapeItem &item, const Hoop &hoop, std::uint32_t stitch_limit,
                               std::uint32_t most, std::uint64_t steps);

// The threads the hoops load: each hoop's distinct colours, added up.
std::size_t threads_loaded(const std::vector<std::vector<std::uint32_t>> &colours,
                           const std::vector<std::size_t> &hoop_of);

} // namespace shape
