// The greedy passes of the packing: each design in turn to its best free
// place over every open hoop, in several orders and by several rules.
#pragma once

#include <cstddef>
#include <vector>

#include "plan/pack_free_space.h"

namespace packing {

// Up to this many designs a greedy pass tries every open hoop; past it, the
// first that may hold each design.
constexpr std::size_t greedy_tries_every_hoop = 3000;

// One greedy pass: each item in turn to the best place over every open hoop,
// a new hoop when none holds it; false when an item is larger than the hoop,
// or would need more than `most_hoops`. `placed`, where given, is how many
// of the order were placed when it ended.
bool greedy(const std::vector<PackItem> &items, const std::vector<std::size_t> &order,
            const Hoop &hoop, const PackLimits &limits, Rule rule, Arrangement &out,
            Quality &quality, std::size_t most_hoops = static_cast<std::size_t>(-1),
            std::size_t *placed = nullptr);
// The orders the greedy passes try: largest first by several measures, and
// the order given.
std::vector<std::vector<std::size_t>> orders_for(const std::vector<PackItem> &items);

} // namespace packing
