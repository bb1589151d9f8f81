#include "plan/pack_greedy.h"

#include <algorithm>
#include <numeric>

namespace packing {

bool greedy(const std::vector<PackItem> &items, const std::vector<std::size_t> &order,
            const PackHoop &hoop, Rule rule, Arrangement &out, Quality &quality) {
    const Packer packer(hoop);
    std::vector<Bin> bins;
    out.places.assign(items.size(), PackPlace{});
    for (std::size_t i : order) {
        const PackItem &it = items[i];
        const std::int64_t w = it.width + hoop.gap, h = it.height + hoop.gap;
        bool found = false;
        std::size_t best_bin = 0;
        Rect best{};
        bool best_turned = false;
        std::int64_t b1 = 0, b2 = 0;
        for (std::size_t b = 0; b < bins.size() || (!found && b == bins.size()); ++b) {
            if (b == bins.size()) {
                bins.push_back(packer.empty_bin());
            }
            if (bins[b].stitches + it.stitches > hoop.stitch_limit) {
                continue;
            }
            for (bool turned : {false, true}) {
                if (turned && (!it.may_turn || it.width == it.height)) {
                    continue;
                }
                Rect at{};
                std::int64_t s1 = 0, s2 = 0;
                if (packer.best_place(bins[b], turned ? h : w, turned ? w : h, rule, at, s1, s2) &&
                    (!found || s1 < b1 || (s1 == b1 && s2 < b2))) {
                    found = true;
                    best_bin = b;
                    best = at;
                    best_turned = turned;
                    b1 = s1;
                    b2 = s2;
                }
            }
        }
        if (!found) {
            return false; // larger than the hoop
        }
        Bin &bin = bins[best_bin];
        Packer::place(bin, best);
        bin.stitches += it.stitches;
        bin.area += padded_area(it, hoop);
        add_colours(bin, it.colours);
        out.places[i] = PackPlace{best_bin, best.x, best.y, best_turned};
    }
    out.hoops = bins.size();
    quality = quality_of(bins);
    quality.mixed_turns = mixed_turns(items, out.places);
    return true;
}

// The orders the greedy passes try: largest first by several measures, and
// the order given.
std::vector<std::vector<std::size_t>> orders_for(const std::vector<PackItem> &items) {
    std::vector<std::size_t> base(items.size());
    std::iota(base.begin(), base.end(), 0);
    std::vector<std::vector<std::size_t>> orders;
    auto by = [&](auto key) {
        std::vector<std::size_t> o = base;
        std::stable_sort(o.begin(), o.end(), [&](std::size_t a, std::size_t b) {
            return key(items[a]) > key(items[b]);
        });
        orders.push_back(std::move(o));
    };
    by([](const PackItem &i) { return i.width * i.height; });
    by([](const PackItem &i) { return std::max(i.width, i.height); });
    by([](const PackItem &i) { return std::min(i.width, i.height); });
    by([](const PackItem &i) { return i.width + i.height; });
    by([](const PackItem &i) { return i.height; });
    by([](const PackItem &i) { return i.width; });
    orders.push_back(base);
    return orders;
}
} // namespace packing
