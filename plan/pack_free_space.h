// The free space of one hoop as the packing sees it: the rectangles no
// design covers yet, and where a box fits best among them by a rule.
#pragma once

#include <cstdint>
#include <vector>

#include "plan/pack.h"

namespace packing {

// Each design takes its box and a gap above and to its right, in a hoop a
// gap larger: two designs then stand at least a gap apart, and every box
// stays inside the hoop.
struct Rect {
    std::int64_t x, y, w, h;
};

bool contains(const Rect &outer, const Rect &inner);
bool overlaps(const Rect &a, const Rect &b);

// How a free place is scored for a box: the shorter leftover side, the
// longer one, the leftover area, or the lowest then leftmost place.
enum class Rule { short_side, long_side, area, bottom_left };

struct Bin {
    std::vector<Rect> free;
    std::uint64_t stitches = 0;
    std::int64_t area = 0;
    std::vector<std::uint32_t> colours; // sorted, distinct
};

struct Packer {
    Hoop field; // the hoop with one gap more

    Packer(const Hoop &hoop, std::int64_t gap) : field(hoop.grown(gap)) {}

    Bin empty_bin() const;
    // The best free place for a w by h box in the bin by the rule, as a
    // score to lower (first, second); false when none holds it.
    bool best_place(const Bin &bin, std::int64_t w, std::int64_t h, Rule rule, Rect &at,
                    std::int64_t &s1, std::int64_t &s2) const;
    // Takes the placed box out of the bin's free space.
    static void place(Bin &bin, const Rect &used);
};

void add_colours(Bin &bin, const std::vector<std::uint32_t> &colours);

// How an arrangement compares: fewer hoops, then copies of a design the
// same way up, then fewer threads to put on hoop by hoop, then the last
// hoop emptiest.
struct Quality {
    std::size_t hoops = 0, mixed_turns = 0, threads = 0;
    std::int64_t last_area = 0;
    bool operator<(const Quality &o) const;
};

Quality quality_of(const std::vector<Bin> &bins);
// Of the copies of each design (items alike in size, freedom and colours),
// those turned otherwise than most of them: a sewer wants copies alike.
std::size_t mixed_turns(const std::vector<PackItem> &items, const std::vector<PackPlace> &places);
// The box with a gap above and to its right.
std::int64_t padded_area(const PackItem &it, std::int64_t gap);

} // namespace packing
