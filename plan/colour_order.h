// The colour order: for units that each sew a sequence of colours (no
// colour twice in a row) and keep it, a short common supersequence, so that
// a hoop sewn colour by colour stops for the fewest thread changes. Pure:
// colour sequences in, an order out.
#pragma once

#include <cstddef>
#include <vector>

// A colour order for units that each sew a sequence of colours (no colour
// twice in a row) and keep it: a short common supersequence, starting from
// the colour `initial` in force. Exact where the units are few and short,
// else chosen step by step.
std::vector<int> colour_order(const std::vector<std::vector<int>> &units, int initial);
// The orders it weighs: the exact one alone where there is one, else the
// step-by-step order and the exact one for two units or two beams'.
std::vector<std::vector<int>> colour_orders(const std::vector<std::vector<int>> &units,
                                            int initial);
// The same, always step by step: at each step the colour that comes next for
// the most units.
std::vector<int> greedy_colour_order(const std::vector<std::vector<int>> &units, int initial);
// The fewest colour changes of any order, by exhaustive search; -1 when the
// units have more than `state_limit` states together.
long fewest_colour_changes(const std::vector<std::vector<int>> &units, int initial,
                           std::size_t state_limit);
// The colour changes an order costs, from the colour `initial`.
std::size_t colour_changes_in(const std::vector<int> &order, int initial);
