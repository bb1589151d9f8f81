// The exact packing for a few designs: the fewest hoops, proven where the
// search ends within its steps.
#pragma once

#include <cstddef>
#include <vector>

#include "plan/pack_free_space.h"

namespace packing {

// Tries every hoop count from `bound` up to below `best.hoops`; where one is
// enough, `best` takes its places. Returns the count proven needed: `bound`
// raised past every count shown to be too few.
std::size_t exact_fewest_hoops(const std::vector<PackItem> &items, const Hoop &hoop,
                               const PackLimits &limits, std::size_t bound, Arrangement &best);

} // namespace packing
