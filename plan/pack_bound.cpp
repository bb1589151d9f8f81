// The lower bound: no arrangement of the items uses fewer hoops.
#include <algorithm>
#include <numeric>

#include "plan/pack_free_space.h"

using namespace packing;

namespace {

// Two designs share a hoop side by side or one above the other, either
// turned where it may be.
bool can_share(const PackItem &a, const PackItem &b, const Hoop &hoop, std::int64_t gap) {
    for (bool ta : {false, true}) {
        for (bool tb : {false, true}) {
            if ((ta && !a.may_turn) || (tb && !b.may_turn)) {
                continue;
            }
            const std::int64_t aw = ta ? a.height : a.width, ah = ta ? a.width : a.height;
            const std::int64_t bw = tb ? b.height : b.width, bh = tb ? b.width : b.height;
            if (hoop.holds_pair(aw, ah, bw, bh, gap)) {
                return true;
            }
        }
    }
    return false;
}

std::size_t ceil_div(std::int64_t a, std::int64_t b) {
    return a <= 0 ? 0 : static_cast<std::size_t>((a + b - 1) / b);
}

// How many whole fields a sum of areas fills, and the part of one more it
// fills: no sum of many areas is ever held.
struct Fields {
    std::int64_t field;
    std::size_t whole = 0;
    std::int64_t part = 0; // below one field
    void add(std::int64_t area) {
        whole += static_cast<std::size_t>(area / field);
        part += area % field;
        if (part >= field) {
            ++whole;
            part -= field;
        }
    }
    std::size_t needed() const { return whole + (part > 0 ? 1 : 0); }
};

} // namespace

std::size_t hoops_needed(const std::vector<PackItem> &items, const Hoop &hoop,
                         const PackLimits &limits) {
    if (items.empty()) {
        return 0;
    }
    const std::int64_t gap = limits.gap;
    Fields area{std::max<std::int64_t>(hoop.grown(gap).area(), 1)};
    std::uint64_t stitches = 0;
    for (const PackItem &it : items) {
        area.add(padded_area(it, gap));
        stitches += it.stitches;
    }
    std::size_t bound =
        std::max(area.needed(), ceil_div(static_cast<std::int64_t>(stitches),
                                         static_cast<std::int64_t>(limits.stitch_limit)));
    // Designs no two of which can share a hoop, largest first: each needs a
    // hoop of its own, and the others can use only the room beside them.
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return padded_area(items[a], gap) > padded_area(items[b], gap);
    });
    std::vector<std::size_t> alone;
    constexpr std::size_t most_compared = 2000;
    for (std::size_t i : order) {
        if (alone.size() == most_compared) {
            break;
        }
        bool shares = false;
        for (std::size_t j : alone) {
            shares = shares || can_share(items[i], items[j], hoop, gap);
        }
        if (!shares) {
            alone.push_back(i);
        }
    }
    // Each of them fills its hoop with what lies beside it: the rest of the
    // area needs hoops past theirs only where it is more than theirs hold,
    // and that is the bound by area again.
    return std::max(bound, alone.size());
}
