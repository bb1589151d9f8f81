// A bounded search for small sets: which hoop each design goes to, largest
// first, each at its lowest then leftmost place, for fewer hoops than the
// greedy passes found. It stops after a fixed number of steps, so that it
// never runs long and gives the same answer every time.
#pragma once

#include <cstddef>
#include <vector>

#include "plan/pack_free_space.h"

namespace packing {

// Lowers `best` (its places and hoops) while an arrangement in fewer hoops,
// and no fewer than `bound`, is found within the steps.
void search_fewer_hoops(const std::vector<PackItem> &items, const Hoop &hoop,
                        const PackLimits &limits, const std::vector<std::size_t> &order,
                        std::size_t bound, Arrangement &best);

} // namespace packing
