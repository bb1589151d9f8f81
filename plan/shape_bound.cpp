#include "plan/shape_bound.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace shape {

namespace {

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Where b's box may stand, from a's, in units.
struct Offsets {
    std::int64_t lo_x = 0, hi_x = -1, lo_y = 0, hi_y = -1;
};

// Beside a in one hoop: both boxes within it.
Offsets beside(const Footprint &a, const Footprint &b, const Hoop &hoop) {
    if (!hoop.holds(a.width, a.height) || !hoop.holds(b.width, b.height)) {
        return Offsets{};
    }
    return Offsets{a.width - hoop.width, hoop.width - b.width, a.height - hoop.height,
                   hoop.height - b.height};
}

// In a hole of a: a hole lies half the space inside a's sewn points, for a
// point of it left of them all would reach past a's edge unmet.
Offsets within(const Footprint &a, const Footprint &b, std::int64_t space) {
    const std::int64_t half = space / 2;
    return Offsets{
        a.sewn_x + half - b.sewn_x, a.sewn_x + a.sewn_width - half - b.sewn_width - b.sewn_x,
        a.sewn_y + half - b.sewn_y, a.sewn_y + a.sewn_height - half - b.sewn_height - b.sewn_y};
}

// Whether at every offset of b from a cells of `a_cells` meet cells of
// `b_core` (the cores of b's). Each offset is weighed a cell at a time: b
// moved by k cells and less than one more covers each core cell's upper
// right neighbour moved by k, so where that meets a's cells, every place
// within the cell does. False when the steps run out.
bool always_meet(const Footprint &a, const Cells &a_cells, const Footprint &b, const Cells &b_core,
                 const Offsets &at, std::uint64_t &steps) {
    if (at.lo_x > at.hi_x || at.lo_y > at.hi_y) {
        return true; // no place at all
    }
    const std::int64_t c = a.cell;
    const std::int64_t kx_lo = floor_div(at.lo_x, c), kx_hi = floor_div(at.hi_x, c);
    const std::int64_t ky_lo = floor_div(at.lo_y, c), ky_hi = floor_div(at.hi_y, c);
    const std::int64_t shift = 1 - std::int64_t{b.sure_margin} + a.sure_margin;
    const auto a_rows = static_cast<std::int64_t>(a_cells.rows.size());
    // For each offset along a row, how many stretches meet there, as steps
    // up and down: every offset must be met.
    const std::int64_t lo = kx_lo + shift, span = kx_hi - kx_lo + 1;
    std::vector<std::int32_t> ends(static_cast<std::size_t>(span) + 1);
    for (std::int64_t ky = ky_lo; ky <= ky_hi; ++ky) {
        std::fill(ends.begin(), ends.end(), 0);
        for (std::size_t rb = 0; rb < b_core.rows.size(); ++rb) {
            const std::int64_t ra = static_cast<std::int64_t>(rb) + ky + shift;
            if (ra < 0 || ra >= a_rows) {
                continue;
            }
            for (const Run &ar : a_cells.rows[static_cast<std::size_t>(ra)]) {
                for (const Run &br : b_core.rows[rb]) {
                    if (steps == 0) {
                        return false;
                    }
                    --steps;
                    const std::int64_t from = std::max<std::int64_t>(ar.from - br.to - lo, 0);
                    const std::int64_t to = std::min<std::int64_t>(ar.to - br.from - lo, span - 1);
                    if (from <= to) {
                        ++ends[static_cast<std::size_t>(from)];
                        --ends[static_cast<std::size_t>(to) + 1];
                    }
                }
            }
        }
        std::int32_t met = 0;
        for (std::int64_t k = 0; k < span; ++k) {
            met += ends[static_cast<std::size_t>(k)];
            if (met == 0) {
                return false;
            }
        }
    }
    return true;
}

// Whether b may lie in a hole of a, as they are turned: false only where
// certain. In a hole b keeps clear of a's sure cells and, where a is one
// piece, so does all that b encloses.
bool may_lie_in(const Footprint &a, const Footprint &b, std::int64_t space, std::uint64_t &steps) {
    return !always_meet(a, a.sure, b, a.sure_joined ? b.whole_core : b.sure_core,
                        within(a, b, space), steps);
}

// The fewest sure cells with their holes of any turn the item may take.
std::int64_t enclosed(const ShapeItem &it) {
    std::int64_t least = -1;
    for (const Footprint *f : it.turns) {
        if (f != nullptr) {
            const std::int64_t n = f->sure_whole.count();
            least = least < 0 ? n : std::min(least, n);
        }
    }
    return std::max<std::int64_t>(least, 0);
}

// Whether `b` may lie in a hole of `a` in some turns they may take.
bool may_hold(const ShapeItem &a, const ShapeItem &b, std::int64_t space, std::uint64_t &steps) {
    for (const Footprint *fa : a.turns) {
        for (const Footprint *fb : b.turns) {
            if (fa != nullptr && fb != nullptr && may_lie_in(*fa, *fb, space, steps)) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

bool never_together(const ShapeItem &a, const ShapeItem &b, const Hoop &hoop,
                    std::uint32_t stitch_limit, std::int64_t space, std::uint64_t &steps) {
    if (stitch_limit != 0 && std::uint64_t{a.stitches} + b.stitches > std::uint64_t{stitch_limit}) {
        return true;
    }
    // Half a turn of the whole hoop takes it to itself: with every turn
    // open to a, its first two turns stand for all four.
    const bool halves = std::all_of(std::begin(a.turns), std::end(a.turns),
                                    [](const Footprint *f) { return f != nullptr; }) &&
                        std::all_of(std::begin(b.turns), std::end(b.turns),
                                    [](const Footprint *f) { return f != nullptr; });
    bool any = false;
    for (const Footprint *fb : b.turns) {
        if (fb == nullptr) {
            continue;
        }
        for (int qa = 0; qa < (halves ? 2 : 4); ++qa) {
            const Footprint *fa = a.turns[qa];
            if (fa == nullptr) {
                continue;
            }
            // Boxes side by side or one above the other share the hoop.
            if (fa->cell != fb->cell ||
                hoop.holds_pair(fa->width, fa->height, fb->width, fb->height, space)) {
                return false;
            }
            // Two designs each in one piece, neither in a hole of the
            // other, are apart only where what they enclose is apart too.
            const bool whole = fa->sure_joined && fb->sure_joined &&
                               !may_lie_in(*fa, *fb, space, steps) &&
                               !may_lie_in(*fb, *fa, space, steps);
            if (!always_meet(*fa, whole ? fa->sure_whole : fa->sure, *fb,
                             whole ? fb->whole_core : fb->sure_core, beside(*fa, *fb, hoop),
                             steps)) {
                return false;
            }
            any = true;
        }
    }
    return any;
}

std::size_t shape_bound(const std::vector<ShapeItem> &items, const Hoop &hoop,
                        std::uint32_t stitch_limit, std::int64_t space, std::uint64_t steps) {
    double area = 0;
    std::uint64_t stitches = 0;
    for (const ShapeItem &it : items) {
        stitches += it.stitches;
        if (const Footprint *f = any_turn(it)) {
            const double c = static_cast<double>(f->cell);
            area += static_cast<double>(f->sure.count()) * c * c;
        }
    }
    // Designs in one piece, none of which fits in a hole of another in any
    // turns, enclose cells no other of them can: their areas with their
    // holes add up, the largest first.
    std::vector<std::size_t> pieces;
    std::vector<std::int64_t> inside(items.size(), 0);
    for (std::size_t i = 0; i < items.size(); ++i) {
        inside[i] = enclosed(items[i]);
        if (std::all_of(std::begin(items[i].turns), std::end(items[i].turns),
                        [](const Footprint *f) { return f == nullptr || f->sure_joined; }) &&
            inside[i] > 0) {
            pieces.push_back(i);
        }
    }
    std::stable_sort(pieces.begin(), pieces.end(),
                     [&](std::size_t x, std::size_t y) { return inside[x] > inside[y]; });
    std::vector<std::size_t> kept;
    double whole_area = 0;
    std::uint64_t hole_steps = steps / 2; // the rest for the pairs apart
    steps -= hole_steps;
    for (std::size_t j : pieces) {
        if (std::all_of(kept.begin(), kept.end(), [&](std::size_t i) {
                return !may_hold(items[i], items[j], space, hole_steps) &&
                       !may_hold(items[j], items[i], space, hole_steps);
            })) {
            kept.push_back(j);
            const double c = static_cast<double>(any_turn(items[j])->cell);
            whole_area += static_cast<double>(inside[j]) * c * c;
        }
    }
    area = std::max(area, whole_area);
    const double field = (static_cast<double>(hoop.width) + static_cast<double>(space)) *
                         (static_cast<double>(hoop.height) + static_cast<double>(space));
    // A field of no area (a hoop of no width, no space) bounds nothing by
    // area; and no bound passes one hoop a design, which always holds.
    const double by_field = field > 0 ? std::ceil(area / field - 1e-9) : 0;
    const std::size_t by_area = by_field < static_cast<double>(items.size())
                                    ? static_cast<std::size_t>(std::max(by_field, 0.0))
                                    : items.size();
    const std::size_t by_stitches =
        stitch_limit == 0 ? 0
                          : static_cast<std::size_t>((stitches + stitch_limit - 1) / stitch_limit);

    // Items alike (copies) are weighed once: kinds by footprints and
    // stitches, the largest first, so the pairs most likely apart are
    // settled before the steps run out.
    std::vector<std::size_t> kind_of(items.size());
    std::vector<std::size_t> kinds; // an item of each kind
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::size_t k = 0;
        while (k < kinds.size() &&
               !(std::equal(std::begin(items[i].turns), std::end(items[i].turns),
                            std::begin(items[kinds[k]].turns)) &&
                 items[i].stitches == items[kinds[k]].stitches)) {
            ++k;
        }
        if (k == kinds.size()) {
            kinds.push_back(i);
        }
        kind_of[i] = k;
    }
    auto size_of = [&](std::size_t i) {
        const Footprint *f = any_turn(items[i]);
        return f == nullptr ? std::int64_t{0} : f->width * f->height;
    };
    std::vector<std::size_t> by_size(kinds.size());
    std::iota(by_size.begin(), by_size.end(), 0);
    std::stable_sort(by_size.begin(), by_size.end(), [&](std::size_t x, std::size_t y) {
        return size_of(kinds[x]) > size_of(kinds[y]);
    });
    const std::size_t nk = kinds.size();
    std::vector<char> apart(nk * nk, 0);
    for (std::size_t x = 0; x < nk; ++x) {
        for (std::size_t y = x; y < nk; ++y) {
            const std::size_t p = by_size[x], q = by_size[y];
            const bool never = steps > 0 && never_together(items[kinds[p]], items[kinds[q]], hoop,
                                                           stitch_limit, space, steps);
            apart[p * nk + q] = apart[q * nk + p] = never;
        }
    }
    // The most items found pairwise apart, grown greedily from each item,
    // the ones apart from most others tried first.
    const std::size_t n = items.size();
    auto never = [&](std::size_t i, std::size_t j) {
        return apart[kind_of[i] * nk + kind_of[j]] != 0;
    };
    std::vector<std::size_t> degree(n, 0), order(n);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            degree[i] += i != j && never(i, j);
        }
    }
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t i, std::size_t j) { return degree[i] > degree[j]; });
    std::size_t by_apart = n == 0 ? 0 : 1;
    std::vector<std::size_t> together;
    for (std::size_t start : order) {
        if (degree[start] + 1 <= by_apart) {
            break;
        }
        together.assign(1, start);
        for (std::size_t j : order) {
            if (j != start && std::all_of(together.begin(), together.end(),
                                          [&](std::size_t i) { return never(i, j); })) {
                together.push_back(j);
            }
        }
        by_apart = std::max(by_apart, together.size());
    }
    return std::max<std::size_t>(
        {items.empty() ? std::size_t{0} : std::size_t{1}, by_area, by_stitches, by_apart});
}

} // namespace shape
