/*
 * Backtracks over which hoop each item goes to, to beat the hoop count of an arrangement already
 * at hand. One recursive call settles one item of the order and passes the rest on, with hoops and
 * places shared by all depths and undone on failure. The outer loop lowers the hoop limit after
 * each success and stops at the first failure, so `best` keeps the last full arrangement.
 */
#include "plan/pack_search.h"

namespace packing {
namespace {

constexpr std::uint64_t search_steps = 200000;

struct Search {
    const std::vector<PackItem> &items;
    const PackLimits &limits;
    Packer packer;
    std::vector<std::size_t> order;
    std::size_t limit_hoops;
    std::uint64_t steps = 0, budget;
    std::vector<Bin> bins;
    std::vector<PackPlace> places;
    bool found = false;

    bool run(std::size_t k) {
        if (k == order.size()) {
            found = true;
            return true;
        }
        // Running out of steps looks the same to the caller as finding nothing, so a false result
        // does not prove that no arrangement exists.
        if (++steps > budget) {
            return false;
        }
        const std::size_t i = order[k];
        const PackItem &it = items[i];
        const std::int64_t w = it.width + limits.gap, h = it.height + limits.gap;
        const std::size_t open = bins.size();
        // At most one unopened hoop is tried, as empty hoops are all alike.
        for (std::size_t b = 0; b <= open && b < limit_hoops; ++b) {
            if (b == open) {
                bins.push_back(packer.empty_bin());
            }
            if (bins[b].stitches + it.stitches <= limits.stitch_limit) {
                for (bool turned : {false, true}) {
                    if (turned && (!it.may_turn || it.width == it.height)) {
                        continue;
                    }
                    Rect at{};
                    std::int64_t s1 = 0, s2 = 0;
                    if (!packer.best_place(bins[b], turned ? h : w, turned ? w : h,
                                           Rule::bottom_left, at, s1, s2)) {
                        continue;
                    }
                    // A copy, as placing changes the hoop's free space, stitches and area
                    // together; `places` needs no undoing, since a later try overwrites it.
                    const Bin saved = bins[b];
                    Packer::place(bins[b], at);
                    bins[b].stitches += it.stitches;
                    bins[b].area += padded_area(it, limits.gap);
                    places[i] = PackPlace{b, at.x, at.y, turned};
                    if (run(k + 1)) {
                        return true;
                    }
                    bins[b] = saved;
                }
            }
            if (b == open) {
                // A design goes to a new hoop in one way only.
                bins.pop_back();
            }
        }
        return false;
    }
};

} // namespace

void search_fewer_hoops(const std::vector<PackItem> &items, const Hoop &hoop,
                        const PackLimits &limits, const std::vector<std::size_t> &order,
                        std::size_t bound, Arrangement &best) {
    Search s{items, limits, Packer(hoop, limits.gap), order, best.hoops - 1, 0, search_steps, {},
             {},    false};
    s.places.assign(items.size(), PackPlace{});
    while (s.limit_hoops >= bound && s.limit_hoops > 0) {
        s.bins.clear();
        s.found = false;
        // Each hoop limit gets the full step budget.
        s.steps = 0;
        if (!s.run(0)) {
            break;
        }
        best.places = s.places;
        best.hoops = s.bins.size();
        // With 5 hoops at first and a bound of 3, the limit starts at 4; a result in 3 makes it 2,
        // which ends the loop.
        s.limit_hoops = best.hoops - 1;
    }
}

} // namespace packing
