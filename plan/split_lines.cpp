#include "plan/split_lines.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <limits>

namespace {

constexpr std::int64_t margin = split_overlap / 2;
// The line search tries places a quarter of a millimetre apart, or wider
// apart on a side so long that it would try more than this many.
constexpr std::int64_t most_places = 16384;

std::int64_t step_for(std::int64_t lo, std::int64_t hi) {
    return std::max<std::int64_t>(pcs::units_per_mm / 4, (hi - lo) / most_places + 1);
}

bool is_change(const StitchRecord &r) {
    return r.command == pcs::command_colour_change;
}

// Where the k-th of n - 1 lines would lie with the parts spread evenly.
std::int64_t even_place(std::int64_t lo, std::int64_t hi, std::int64_t n, std::int64_t k) {
    return lo + (hi - lo) * k / n;
}

// The lines of one axis, n parts over lo..hi in a side of `side`: each line
// where the fewest stitches of long runs cross it, within the room the side
// leaves, and nearest the even place among equals. Empty when no place will
// do.
std::vector<std::int64_t> place_lines(const std::vector<std::int64_t> &crossing_cost,
                                      std::int64_t lo, std::int64_t hi, std::int64_t side,
                                      std::int64_t n) {
    const std::int64_t step = step_for(lo, hi);
    const std::int64_t places = static_cast<std::int64_t>(crossing_cost.size());
    const std::int64_t first_max = (side - margin) / step;
    const std::int64_t gap_max = (side - 2 * margin) / step;
    const std::int64_t gap_min = std::min(gap_max, (split_overlap + step - 1) / step);
    const std::int64_t last_min = (hi - lo - (side - margin) + step - 1) / step;
    if (gap_max < 1 || n < 2) {
        return {};
    }
    constexpr std::int64_t none = std::numeric_limits<std::int64_t>::max();
    // Cost first, then the distance from the even place.
    const auto cost_at = [&](std::int64_t b, std::int64_t k) {
        const std::int64_t even = (even_place(lo, hi, n, k) - lo) / step;
        return crossing_cost[static_cast<std::size_t>(b)] * (std::int64_t{1} << 24) +
               std::abs(b - even);
    };
    std::vector<std::vector<std::int64_t>> best(static_cast<std::size_t>(n - 1),
                                                std::vector<std::int64_t>(places, none));
    std::vector<std::vector<std::int64_t>> from(static_cast<std::size_t>(n - 1),
                                                std::vector<std::int64_t>(places, -1));
    // A line at the far edge would leave an empty part.
    const auto inside = [&](std::int64_t b) { return b * step < hi - lo; };
    for (std::int64_t b = 1; b < places && b <= first_max && inside(b); ++b) {
        best[0][b] = cost_at(b, 1);
    }
    for (std::int64_t k = 1; k < n - 1; ++k) {
        // The best line before, over the places gap_min to gap_max back:
        // the front of a window whose costs rise towards its back.
        const std::vector<std::int64_t> &before = best[static_cast<std::size_t>(k - 1)];
        std::deque<std::int64_t> window;
        std::int64_t next = 1;
        for (std::int64_t b = 1; b < places && inside(b); ++b) {
            for (; next <= b - gap_min; ++next) {
                if (before[static_cast<std::size_t>(next)] == none) {
                    continue;
                }
                while (!window.empty() && before[static_cast<std::size_t>(window.back())] >
                                              before[static_cast<std::size_t>(next)]) {
                    window.pop_back();
                }
                window.push_back(next);
            }
            while (!window.empty() && window.front() < b - gap_max) {
                window.pop_front();
            }
            if (!window.empty()) {
                best[k][b] = before[static_cast<std::size_t>(window.front())] + cost_at(b, k + 1);
                from[k][b] = window.front();
            }
        }
    }
    std::int64_t at = -1;
    for (std::int64_t b = std::max<std::int64_t>(1, last_min); b < places && inside(b); ++b) {
        if (best[n - 2][b] != none && (at < 0 || best[n - 2][b] < best[n - 2][at])) {
            at = b;
        }
    }
    if (at < 0) {
        return {};
    }
    std::vector<std::int64_t> lines(static_cast<std::size_t>(n - 1));
    for (std::int64_t k = n - 2; k >= 0; --k) {
        lines[static_cast<std::size_t>(k)] = lo + at * step;
        at = from[k][at];
    }
    return lines;
}

// For each place a line may take on one axis, how many sewn stitches of
// runs longer than half the band cross it there: a shorter run across a
// line lies within the band, and is sewn whole.
std::vector<std::int64_t> crossing_costs(const std::vector<StitchRecord> &records, bool on_x,
                                         std::int64_t lo, std::int64_t hi) {
    const std::int64_t step = step_for(lo, hi);
    const std::int64_t places = (hi - lo) / step + 1;
    std::vector<std::int64_t> diff(static_cast<std::size_t>(places + 1), 0);
    std::size_t i = 0;
    while (i < records.size()) {
        if (is_change(records[i])) {
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        std::int64_t low = on_x ? records[i].x : records[i].y, high = low;
        while (end < records.size() && !is_change(records[end]) &&
               records[end].command != pcs::command_jump) {
            const std::int64_t v = on_x ? records[end].x : records[end].y;
            low = std::min(low, v);
            high = std::max(high, v);
            ++end;
        }
        if (high - low > margin) {
            for (std::size_t k = i + 1; k < end; ++k) {
                const std::int64_t u = on_x ? records[k - 1].x : records[k - 1].y;
                const std::int64_t v = on_x ? records[k].x : records[k].y;
                // The places strictly between the two ends.
                const std::int64_t a = std::min(u, v) - lo, b = std::max(u, v) - lo;
                const std::int64_t first = a / step + 1, last = (b + step - 1) / step - 1;
                if (first <= last && first < places) {
                    ++diff[static_cast<std::size_t>(first)];
                    --diff[static_cast<std::size_t>(std::min(last, places - 1) + 1)];
                }
            }
        }
        i = end;
    }
    std::vector<std::int64_t> cost(static_cast<std::size_t>(places), 0);
    std::int64_t running = 0;
    for (std::int64_t b = 0; b < places; ++b) {
        running += diff[static_cast<std::size_t>(b)];
        cost[static_cast<std::size_t>(b)] = running;
    }
    return cost;
}

} // namespace

std::int64_t parts_along(std::int64_t length, std::int64_t side) {
    if (length <= side) {
        return 1;
    }
    if (side <= split_overlap) {
        return 0;
    }
    return (length - split_overlap + (side - split_overlap) - 1) / (side - split_overlap);
}

std::int64_t fewest_grid_parts(const BoundingBox &box, const Hoop &hoop) {
    const std::int64_t w = box_width(box), h = box_height(box);
    // A side a hair wider than the band takes a part a unit: a count past
    // 64 bits stands at their most.
    const auto times = [](std::int64_t a, std::int64_t b) {
        return a != 0 && b > std::numeric_limits<std::int64_t>::max() / a
                   ? std::numeric_limits<std::int64_t>::max()
                   : a * b;
    };
    const std::int64_t upright = times(parts_along(w, hoop.width), parts_along(h, hoop.height));
    const std::int64_t turned = times(parts_along(w, hoop.height), parts_along(h, hoop.width));
    if (upright == 0 || turned == 0) {
        return std::max(upright, turned);
    }
    return std::min(upright, turned);
}

std::vector<std::int64_t> axis_lines(const std::vector<StitchRecord> &records, bool on_x,
                                     std::int64_t lo, std::int64_t hi, std::int64_t side,
                                     bool search, bool &ok) {
    ok = true;
    const std::int64_t n = parts_along(hi - lo, side);
    if (n == 1) {
        return {};
    }
    if (n < 1 || n > most_parts_along) {
        ok = false;
        return {};
    }
    std::vector<std::int64_t> cost = crossing_costs(records, on_x, lo, hi);
    if (!search) {
        std::fill(cost.begin(), cost.end(), 0);
    }
    // A place the grid's steps miss may take one part more.
    for (std::int64_t parts = n; n > 0 && parts <= n + 2; ++parts) {
        std::vector<std::int64_t> lines = place_lines(cost, lo, hi, side, parts);
        if (!lines.empty()) {
            return lines;
        }
    }
    ok = false;
    return {};
}
