#include "plan/pack.h"

#include <algorithm>
#include <numeric>

#include "plan/pack_exact.h"
#include "plan/pack_greedy.h"
#include "plan/pack_search.h"

using namespace packing;

bool fits_upright(const PackItem &item, const Hoop &hoop) {
    return hoop.holds(item.width, item.height);
}

bool fits_turned(const PackItem &item, const Hoop &hoop) {
    return item.may_turn && hoop.holds(item.height, item.width);
}

namespace {

// For this few designs the packing searches further, and exactly.
constexpr std::size_t searched = 12;
constexpr std::size_t exact_designs = 12;

struct Pass {
    std::size_t order;
    Rule rule;
};

// The greedy passes over a set of n items, in the order they are tried:
// fewer for long lists, so that a thousand designs take well under a
// second, and past thousands one: largest first, by the shortest side left,
// the pass that gives the fewest hoops there. An order the same as one
// before it packs the same way, and an equal pass never replaces the first:
// copies of one design have one order.
std::vector<Pass> passes_for(const std::vector<std::vector<std::size_t>> &orders, std::size_t n) {
    constexpr std::size_t one_pass_past = 3000;
    const std::vector<Rule> rules =
        n <= 300
            ? std::vector<Rule>{Rule::short_side, Rule::long_side, Rule::area, Rule::bottom_left}
        : n <= one_pass_past ? std::vector<Rule>{Rule::short_side, Rule::bottom_left}
                             : std::vector<Rule>{Rule::short_side};
    std::vector<Pass> passes;
    for (std::size_t o = 0; o < orders.size(); ++o) {
        if (n > 300 && o > 1 && o + 1 < orders.size()) {
            continue;
        }
        if (n > one_pass_past && o > 0) {
            break;
        }
        if (std::find(orders.begin(), orders.begin() + static_cast<std::ptrdiff_t>(o), orders[o]) !=
            orders.begin() + static_cast<std::ptrdiff_t>(o)) {
            continue;
        }
        for (Rule rule : rules) {
            passes.push_back(Pass{o, rule});
        }
    }
    return passes;
}

// The items with every design upright, and whether each fits so.
std::vector<PackItem> all_upright(const std::vector<PackItem> &items, const Hoop &hoop,
                                  bool &every_fits) {
    std::vector<PackItem> upright = items;
    every_fits = true;
    for (PackItem &it : upright) {
        it.may_turn = false;
        every_fits = every_fits && fits_upright(it, hoop);
    }
    return upright;
}

} // namespace

Arrangement arrange(const std::vector<PackItem> &items, const Hoop &hoop,
                    const PackLimits &limits) {
    Arrangement best;
    const std::size_t bound = hoops_needed(items, hoop, limits);
    if (items.empty()) {
        return best;
    }
    Quality best_quality{};
    bool have = false;
    const std::vector<std::vector<std::size_t>> orders = orders_for(items);
    const std::vector<Pass> passes = passes_for(orders, items.size());
    // Where copies came out turned both ways, the passes again with every
    // design upright, where each fits so: as many hoops that way keep them
    // alike.
    bool upright_fits = false;
    const std::vector<PackItem> upright = all_upright(items, hoop, upright_fits);
    const std::vector<PackItem> *sets[] = {&items, &upright};
    for (const std::vector<PackItem> *set : sets) {
        if (set == &upright && (!upright_fits || best_quality.mixed_turns == 0)) {
            continue;
        }
        for (const Pass &pass : passes) {
            Arrangement a;
            Quality q;
            if (greedy(*set, orders[pass.order], hoop, limits, pass.rule, a, q) &&
                (!have || q < best_quality)) {
                best = std::move(a);
                best_quality = q;
                have = true;
            }
        }
    }
    best.lower_bound = bound;
    if (items.size() <= searched && best.hoops > best.lower_bound) {
        search_fewer_hoops(items, hoop, limits, orders[0], best.lower_bound, best);
    }
    // A few designs: the fewest hoops, proven where the search ends in time.
    std::size_t proven = bound;
    if (items.size() <= exact_designs && best.hoops > best.lower_bound) {
        proven = exact_fewest_hoops(items, hoop, limits, bound, best);
    }
    // Never more hoops than rows in the order given would take.
    Arrangement rows = in_rows(items, hoop, limits);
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

namespace {

// What each greedy pass over copies of one design puts in the first hoop
// before it needs a second. A pass over fewer copies places them as the
// first of these, since all it weighs of the designs still to come is the
// same for every copy: each count is known from one pass a rule, and a set.
class FirstHoops {
  public:
    FirstHoops(const PackItem &item, const Hoop &hoop, const PackLimits &limits, std::size_t most)
        : hoop_(hoop), limits_(limits), copies_(most, item), order_(most) {
        std::iota(order_.begin(), order_.end(), 0);
        upright_ = all_upright(copies_, hoop, upright_fits_);
    }
    bool upright_fits() const { return upright_fits_; }
    // Whether a pass over n copies, as `arrange` makes them, puts all in one.
    bool one_pass_fits(bool upright, std::size_t n) {
        const std::vector<std::vector<std::size_t>> one_order(1);
        for (const Pass &pass : passes_for(one_order, n)) {
            std::size_t &held = held_[upright][static_cast<int>(pass.rule)];
            if (held == unknown) {
                Arrangement a;
                Quality q;
                held = 0;
                greedy(upright ? upright_ : copies_, order_, hoop_, limits_, pass.rule, a, q, 1,
                       &held);
            }
            if (held >= n) {
                return true;
            }
        }
        return false;
    }

  private:
    static constexpr std::size_t unknown = static_cast<std::size_t>(-1);
    const Hoop &hoop_;
    const PackLimits &limits_;
    std::vector<PackItem> copies_, upright_;
    std::vector<std::size_t> order_;
    bool upright_fits_ = false;
    std::size_t held_[2][4] = {{unknown, unknown, unknown, unknown},
                               {unknown, unknown, unknown, unknown}};
};

} // namespace

Arrangement fill_one_hoop(const PackItem &item, const Hoop &hoop, const PackLimits &limits,
                          std::uint32_t most) {
    // A pass past the designs it tries every hoop for goes by an index, and
    // a longer pass no longer begins as a shorter one: there each count is
    // packed whole.
    const bool by_first_hoops = most <= greedy_tries_every_hoop;
    // No count past what the hoop's area and stitches hold gets past the
    // bound, so the passes need no more copies.
    std::size_t held = most;
    const std::int64_t room = hoop.grown(limits.gap).area();
    held = std::min<std::size_t>(
        held,
        static_cast<std::size_t>(room / std::max<std::int64_t>(1, padded_area(item, limits.gap))));
    if (item.stitches > 0) {
        held = std::min<std::size_t>(held, limits.stitch_limit / item.stitches);
    }
    FirstHoops first(item, hoop, limits, by_first_hoops ? std::max<std::size_t>(held, 1) : 0);
    const std::uint32_t n = most_that_fit(most, [&](std::uint32_t k) {
        const std::vector<PackItem> items(k, item);
        if (!by_first_hoops) {
            return arrange(items, hoop, limits).hoops == 1;
        }
        // Past the bound they cannot be; where a pass puts them in one hoop,
        // `arrange` does too. Only where a pass with every design upright
        // would (`arrange` makes those where the best pass mixes turns), or
        // for a few designs (it searches further), is it asked.
        if (hoops_needed(items, hoop, limits) > 1) {
            return false;
        }
        if (first.one_pass_fits(false, k) || in_rows(items, hoop, limits).hoops == 1) {
            return true;
        }
        if (k <= std::max(searched, exact_designs) ||
            (first.upright_fits() && first.one_pass_fits(true, k))) {
            return arrange(items, hoop, limits).hoops == 1;
        }
        return false;
    });
    return arrange(std::vector<PackItem>(n, item), hoop, limits);
}
