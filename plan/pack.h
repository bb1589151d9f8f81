// Fewest hoopings: designs packed into as few hoops as a search finds,
// anywhere in the hoop, each turned a quarter where that helps. Pure: sizes
// in, places out, the same places for the same sizes every time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "plan/hoop.h"

// A design to place: its box, the stitch records it adds to a file, and the
// colours it sews (so that hoops may share threads).
struct PackItem {
    std::int64_t width = 0, height = 0;
    std::uint32_t stitches = 0;
    bool may_turn = true;
    std::vector<std::uint32_t> colours;
};

// Where a design went: its hoop (from 0), the lower left corner of its box
// in the hoop, and whether it is turned a quarter.
struct PackPlace {
    std::size_t hoop = 0;
    std::int64_t x = 0, y = 0;
    bool turned = false;
};

// The longest side of a hoop the packing takes (349 m), and the largest
// gap it needs: past the hoop's sides together no two designs share a
// hoop, as with any larger gap. Within them a side and a gap add up to
// 2^31, any area it weighs is below 2^62 and two of them add up within 64
// bits.
constexpr std::int64_t most_packed_side = std::int64_t{1} << 29;
inline std::int64_t gap_needed(const Hoop &hoop, std::int64_t gap) {
    const std::int64_t beyond =
        std::max<std::int64_t>(hoop.width, 0) + std::max<std::int64_t>(hoop.height, 0) + 1;
    return std::clamp<std::int64_t>(gap, 0, beyond);
}

// What the packing keeps to besides the hoop's field.
struct PackLimits {
    std::int64_t gap = 0;           // the least distance between two designs
    std::uint32_t stitch_limit = 0; // the records a file holds
};

struct Arrangement {
    std::vector<PackPlace> places; // one per item
    std::size_t hoops = 0;
    std::size_t lower_bound = 0; // no arrangement uses fewer
};

// Whether the item fits the hoop upright, and turned.
bool fits_upright(const PackItem &item, const Hoop &hoop);
bool fits_turned(const PackItem &item, const Hoop &hoop);

// A bound below which no arrangement can go: the area of the designs with
// their gaps, the designs no two of which can share a hoop, and the
// stitches. Every item must fit the hoop; the hoop's sides are at most
// most_packed_side, the gap at most gap_needed.
std::size_t hoops_needed(const std::vector<PackItem> &items, const Hoop &hoop,
                         const PackLimits &limits);

// The arrangement with the fewest hoops the search finds; among those, the
// one whose hoops share the fewest threads and leave the last hoop emptiest.
// Every item must fit the hoop, upright or (where it may) turned.
Arrangement arrange(const std::vector<PackItem> &items, const Hoop &hoop, const PackLimits &limits);

// The most copies, up to `most`, for which `fits` holds, where it holds for
// every count below one it holds for: by doubling, then halving the gap.
// `fits(1)` is taken as true.
std::uint32_t most_that_fit(std::uint32_t most, const std::function<bool(std::uint32_t)> &fits);

// As many copies of the item as `arrange` puts in one hoop, at most `most`
// (by `most_that_fit`), and where they go: a block placed as one.
Arrangement fill_one_hoop(const PackItem &item, const Hoop &hoop, const PackLimits &limits,
                          std::uint32_t most);

// The row layout's arrangement of the same items, in the order given, and
// its count: the search never does worse.
Arrangement in_rows(const std::vector<PackItem> &items, const Hoop &hoop, const PackLimits &limits);
// Runs of items alike: each item, and how many of it in a row.
std::size_t hoops_in_rows(const std::vector<std::pair<const PackItem *, std::size_t>> &runs,
                          const Hoop &hoop, const PackLimits &limits);
