#include "plan/pack.h"

#include <algorithm>

#include "plan/pack_exact.h"
#include "plan/pack_greedy.h"
#include "plan/pack_search.h"

using namespace packing;

bool fits_upright(const PackItem &item, const PackHoop &hoop) {
    return fits_in(item.width, item.height, hoop);
}

bool fits_turned(const PackItem &item, const PackHoop &hoop) {
    return item.may_turn && fits_in(item.height, item.width, hoop);
}

Arrangement arrange(const std::vector<PackItem> &items, const PackHoop &hoop) {
    Arrangement best;
    const std::size_t bound = hoops_needed(items, hoop);
    if (items.empty()) {
        return best;
    }
    Quality best_quality{};
    bool have = false;
    // Fewer passes for long lists, so that a thousand designs take well
    // under a second, and past thousands one: largest first, by the
    // shortest side left, the pass that gives the fewest hoops there.
    constexpr std::size_t one_pass_past = 3000;
    const std::vector<std::vector<std::size_t>> orders = orders_for(items);
    // An order the same as one before it packs the same way, and an equal
    // pass never replaces the first: copies of one design have one order.
    std::vector<bool> repeated(orders.size(), false);
    for (std::size_t o = 1; o < orders.size(); ++o) {
        for (std::size_t p = 0; p < o && !repeated[o]; ++p) {
            repeated[o] = orders[p] == orders[o];
        }
    }
    const std::vector<Rule> rules =
        items.size() <= 300
            ? std::vector<Rule>{Rule::short_side, Rule::long_side, Rule::area, Rule::bottom_left}
        : items.size() <= one_pass_past ? std::vector<Rule>{Rule::short_side, Rule::bottom_left}
                                        : std::vector<Rule>{Rule::short_side};
    // Where copies came out turned both ways, the passes again with every
    // design upright, where each fits so: as many hoops that way keep them
    // alike.
    std::vector<PackItem> upright = items;
    bool all_upright = true;
    for (PackItem &it : upright) {
        it.may_turn = false;
        all_upright = all_upright && fits_upright(it, hoop);
    }
    const std::vector<PackItem> *sets[] = {&items, &upright};
    for (const std::vector<PackItem> *set : sets) {
        if (set == &upright && (!all_upright || best_quality.mixed_turns == 0)) {
            continue;
        }
        for (std::size_t o = 0; o < orders.size(); ++o) {
            if (repeated[o] || (items.size() > 300 && o > 1 && o + 1 < orders.size())) {
                continue;
            }
            if (items.size() > one_pass_past && o > 0) {
                break;
            }
            for (Rule rule : rules) {
                Arrangement a;
                Quality q;
                if (greedy(*set, orders[o], hoop, rule, a, q) && (!have || q < best_quality)) {
                    best = std::move(a);
                    best_quality = q;
                    have = true;
                }
            }
        }
    }
    best.lower_bound = bound;
    constexpr std::size_t searched = 12;
    if (items.size() <= searched && best.hoops > best.lower_bound) {
        search_fewer_hoops(items, hoop, orders[0], best.lower_bound, best);
    }
    // A few designs: the fewest hoops, proven where the search ends in time.
    std::size_t proven = bound;
    constexpr std::size_t exact_designs = 12;
    if (items.size() <= exact_designs && best.hoops > best.lower_bound) {
        proven = exact_fewest_hoops(items, hoop, bound, best);
    }
    // Never more hoops than rows in the order given would take.
    Arrangement rows = in_rows(items, hoop);
    if (rows.hoops < best.hoops) {
        best = std::move(rows);
    }
    best.lower_bound = proven;
    return best;
}

std::uint32_t most_that_fit(std::uint32_t most, const std::function<bool(std::uint32_t)> &fits) {
    std::uint32_t count = 1, tried = 2;
    while (tried <= most && fits(tried)) {
        count = tried;
        tried *= 2;
    }
    std::uint32_t over = std::min(tried, most + 1);
    while (over - count > 1) {
        const std::uint32_t mid = count + (over - count) / 2;
        (fits(mid) ? count : over) = mid;
    }
    return count;
}
