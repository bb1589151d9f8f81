#include "plan/sewing_order.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

#include "design/pcs_format.h"
#include "plan/colour_order.h"
#include "plan/route.h"

namespace {

// The blocks in the colour order, each colour's pieces by the shortest route
// (`quick`: by the nearest piece each time).
std::vector<std::size_t>
route_through(bool quick, const std::vector<Block> &blocks,
              const std::vector<std::vector<int>> &colours,
              const std::vector<std::vector<std::vector<std::size_t>>> &elements,
              const std::vector<int> &order) {
    const std::size_t units = colours.size();
    std::vector<std::size_t> at(units, 0), sequence;
    // Each colour's pieces, one per unit that sews it next, in the order
    // whose moves between them are shortest, from where the last one ended;
    // the first piece of the file is sewn where the machine starts.
    std::optional<RoutePoint> needle;
    for (int c : order) {
        std::vector<const std::vector<std::size_t> *> pieces;
        std::vector<RouteLeg> legs;
        for (std::size_t u = 0; u < units; ++u) {
            if (at[u] < colours[u].size() && colours[u][at[u]] == c) {
                const std::vector<std::size_t> &piece = elements[u][at[u]];
                const Block &first = blocks[piece.front()];
                const Block &last = blocks[piece.back()];
                pieces.push_back(&piece);
                legs.push_back(
                    RouteLeg{{first.first_x, first.first_y}, {last.last_x, last.last_y}});
                ++at[u];
            }
        }
        for (std::size_t k : quick ? nearest_route(needle, legs) : shortest_route(needle, legs)) {
            for (std::size_t b : *pieces[k]) {
                sequence.push_back(b);
            }
            needle = legs[k].end;
        }
    }
    return sequence;
}

constexpr std::int64_t sewn_cell = pcs::units_per_mm / 2;

std::int64_t cell_of(std::int64_t v) {
    return v >= 0 ? v / sewn_cell : -((-v + sewn_cell - 1) / sewn_cell);
}

} // namespace

void SewnCells::segment(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    if (x1 < x0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    // Column by column, the squares between where the segment enters the
    // column and where it leaves; a unit wider each way, so that rounding
    // never leaves out a square the segment only grazes.
    const double dx = static_cast<double>(x1) - x0, dy = static_cast<double>(y1) - y0;
    const std::int64_t last = cell_of(x1);
    for (std::int64_t column = cell_of(x0); column <= last; ++column) {
        const double from = std::max<double>(x0, static_cast<double>(column * sewn_cell));
        const double to = std::min<double>(x1, static_cast<double>((column + 1) * sewn_cell));
        double ya = y0, yb = y1;
        if (dx > 0) {
            ya = y0 + dy * (from - x0) / dx;
            yb = y0 + dy * (to - x0) / dx;
        }
        const auto low = static_cast<std::int64_t>(std::floor(std::min(ya, yb))) - 1;
        const auto high = static_cast<std::int64_t>(std::ceil(std::max(ya, yb))) + 1;
        for (std::int64_t row = cell_of(low); row <= cell_of(high); ++row) {
            cells_.push_back(row * (std::int64_t{1} << 32) + column);
        }
    }
    settled_ = false;
}

void SewnCells::settle() {
    if (!settled_) {
        std::sort(cells_.begin(), cells_.end());
        cells_.erase(std::unique(cells_.begin(), cells_.end()), cells_.end());
        settled_ = true;
    }
}

bool SewnCells::meets(SewnCells &other) {
    settle();
    other.settle();
    auto a = cells_.begin(), b = other.cells_.begin();
    while (a != cells_.end() && b != other.cells_.end()) {
        if (*a == *b) {
            return true;
        }
        if (*a < *b) {
            ++a;
        } else {
            ++b;
        }
    }
    return false;
}

std::vector<std::size_t> units_of(const std::vector<BoundingBox> &designs,
                                  std::vector<SewnCells> *sewn) {
    std::vector<std::size_t> parent(designs.size());
    std::iota(parent.begin(), parent.end(), 0);
    auto root = [&](std::size_t d) {
        while (parent[d] != d) {
            d = parent[d] = parent[parent[d]];
        }
        return d;
    };
    // A sweep from left to right: each box is compared only with the boxes
    // still open where it begins, about a column of a row layout.
    std::vector<std::size_t> by_left(designs.size());
    std::iota(by_left.begin(), by_left.end(), 0);
    std::stable_sort(by_left.begin(), by_left.end(), [&](std::size_t a, std::size_t b) {
        return designs[a].min_x < designs[b].min_x;
    });
    std::vector<std::size_t> open;
    for (std::size_t b : by_left) {
        const BoundingBox &q = designs[b];
        for (std::size_t k = 0; k < open.size();) {
            const BoundingBox &p = designs[open[k]];
            if (p.max_x <= q.min_x) {
                // Ends before this box, and so before every later one.
                open[k] = open.back();
                open.pop_back();
                continue;
            }
            if (p.min_x < q.max_x && p.min_y < q.max_y && q.min_y < p.max_y &&
                root(b) != root(open[k]) &&
                (sewn == nullptr || (*sewn)[b].meets((*sewn)[open[k]]))) {
                parent[root(b)] = root(open[k]);
            }
            ++k;
        }
        open.push_back(b);
    }
    // Numbered by their first design.
    std::vector<std::size_t> unit(designs.size()), number(designs.size(), SIZE_MAX);
    std::size_t next = 0;
    for (std::size_t d = 0; d < designs.size(); ++d) {
        const std::size_t r = root(d);
        if (number[r] == SIZE_MAX) {
            number[r] = next++;
        }
        unit[d] = number[r];
    }
    return unit;
}

bool jump_needed(const Block &b, const Block *before, std::int32_t x, std::int32_t y) {
    if (before == nullptr || (b.follows && before == &b - 1)) {
        return false;
    }
    return b.starts_with_stitch && (b.first_x != x || b.first_y != y);
}

SewingCost cost_of(const std::vector<Block> &blocks, const std::vector<std::size_t> &sequence,
                   std::uint64_t stitches) {
    SewingCost c;
    c.stitches = stitches;
    int key = 0;
    const Block *before = nullptr;
    std::int32_t x = 0, y = 0;
    for (std::size_t b : sequence) {
        const Block &block = blocks[b];
        // Selecting the first block's thread is no thread change.
        c.changes += (before != nullptr && block.key != key) + block.changes;
        const bool jump = jump_needed(block, before, x, y);
        c.stitches += jump;
        // The move into the block, and its own jumps.
        JumpTally &t = c.jumps;
        if (block.lead_jump || jump) {
            t.jump();
        }
        if (block.inner.sewn) {
            t.stitch(block.stitch_x, block.stitch_y);
            t.count += block.inner.count;
            t.length += block.inner.length;
            t.x = block.inner.x;
            t.y = block.inner.y;
            t.moving = block.inner.moving;
        }
        key = block.key;
        x = block.last_x;
        y = block.last_y;
        before = &block;
    }
    return c;
}

std::vector<std::size_t> planned_order(const std::vector<Block> &blocks,
                                       const std::vector<std::size_t> &unit) {
    const std::size_t units = unit.empty() ? 0 : *std::max_element(unit.begin(), unit.end()) + 1;
    // Each unit's colours, one element per stretch of blocks of one colour.
    std::vector<std::vector<int>> colours(units);
    std::vector<std::vector<std::vector<std::size_t>>> elements(units);
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const std::size_t u = unit[blocks[b].design];
        if (colours[u].empty() || colours[u].back() != blocks[b].key) {
            colours[u].push_back(blocks[b].key);
            elements[u].emplace_back();
        }
        elements[u].back().push_back(b);
    }
    // Of the orders with the fewest changes, the one with the shortest jumps.
    SewingCost best_cost;
    const std::vector<std::vector<int>> orders = colour_orders(colours, 0);
    std::size_t fewest = SIZE_MAX;
    for (const std::vector<int> &order : orders) {
        fewest = std::min(fewest, colour_changes_in(order, 0));
    }
    // Weighed by a quick route, then the one chosen routed with care.
    const std::vector<int> *chosen = nullptr;
    for (const std::vector<int> &order : orders) {
        if (colour_changes_in(order, 0) > fewest) {
            continue;
        }
        const std::vector<std::size_t> sequence =
            route_through(true, blocks, colours, elements, order);
        const SewingCost c = cost_of(blocks, sequence, 0);
        if (chosen == nullptr || c.changes < best_cost.changes ||
            (c.changes == best_cost.changes && c.jumps.length < best_cost.jumps.length)) {
            chosen = &order;
            best_cost = c;
        }
    }
    return route_through(false, blocks, colours, elements, *chosen);
}
