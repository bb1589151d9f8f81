#include "plan/pack_exact.h"

#include <algorithm>
#include <numeric>
#include <tuple>

namespace packing {
namespace {

constexpr std::uint64_t exact_steps = 1000000;

// An exact answer for a few designs. Every packing can be pushed left and
// down until each box touches another box or the hoop's edge on its left
// and below it, so that its corner lies at sums of the sides of the other
// boxes: trying only those places misses no packing. A hoop's designs are
// tried in every such place, each design in every hoop; both searches stop
// after a fixed number of steps, and then prove nothing.
struct Exact {
    const std::vector<PackItem> &items;
    const PackLimits &limits;
    Hoop field; // the hoop with one gap more
    std::uint64_t steps = 0, budget;
    bool gave_up = false;
    // By hoop contents, as a bit set of the designs: 0 not tried, 1 packed
    // (with its places), 2 cannot be packed.
    std::vector<unsigned char> known;
    std::vector<std::vector<PackPlace>> packed;

    // Two designs of one size and freedom: one may stand for the other, so
    // only one order of them is tried.
    bool same(std::size_t a, std::size_t b) const {
        return items[a].width == items[b].width && items[a].height == items[b].height &&
               items[a].may_turn == items[b].may_turn;
    }

    std::int64_t side(std::size_t i, bool turned, bool across) const {
        const PackItem &it = items[i];
        const bool w = across != turned;
        return (w ? it.width : it.height) + limits.gap;
    }

    // The sums of sides of the other designs that leave room for `room`.
    std::vector<std::int64_t> sums(unsigned mask, std::size_t i, bool across, std::int64_t limit) {
        std::vector<std::int64_t> all{0};
        for (std::size_t j = 0; j < items.size(); ++j) {
            if (j == i || !(mask & (1u << j))) {
                continue;
            }
            const std::size_t n = all.size();
            for (bool t : {false, true}) {
                if (t && !items[j].may_turn) {
                    continue;
                }
                const std::int64_t d = side(j, t, across);
                for (std::size_t k = 0; k < n; ++k) {
                    if (all[k] + d <= limit) {
                        all.push_back(all[k] + d);
                    }
                }
            }
            std::sort(all.begin(), all.end());
            all.erase(std::unique(all.begin(), all.end()), all.end());
        }
        return all;
    }

    bool place(unsigned mask, const std::vector<std::size_t> &order, std::size_t k,
               std::vector<Rect> &used, std::vector<PackPlace> &places) {
        if (k == order.size()) {
            return true;
        }
        const std::size_t i = order[k];
        for (bool turned : {false, true}) {
            if (turned && (!items[i].may_turn || items[i].width == items[i].height)) {
                continue;
            }
            const std::int64_t w = side(i, turned, true), h = side(i, turned, false);
            if (!field.holds(w, h)) {
                continue;
            }
            const std::vector<std::int64_t> xs = sums(mask, i, true, field.width - w);
            const std::vector<std::int64_t> ys = sums(mask, i, false, field.height - h);
            const bool after_twin = k > 0 && same(order[k - 1], i);
            const PackPlace twin = after_twin ? places[order[k - 1]] : PackPlace{};
            for (std::int64_t y : ys) {
                for (std::int64_t x : xs) {
                    if (after_twin && std::tie(y, x) < std::tie(twin.y, twin.x)) {
                        continue;
                    }
                    if (++steps > budget) {
                        gave_up = true;
                        return false;
                    }
                    const Rect r{x, y, w, h};
                    bool free = true;
                    for (const Rect &u : used) {
                        free = free && !overlaps(u, r);
                    }
                    if (!free) {
                        continue;
                    }
                    used.push_back(r);
                    places[i] = PackPlace{0, x, y, turned};
                    if (place(mask, order, k + 1, used, places)) {
                        return true;
                    }
                    used.pop_back();
                    if (gave_up) {
                        return false;
                    }
                }
            }
        }
        return false;
    }

    // Whether the designs of `mask` fit one hoop; their places when they do.
    bool packs(unsigned mask) {
        if (known[mask] != 0) {
            return known[mask] == 1;
        }
        std::vector<std::size_t> order;
        // Left in the field: the sum of the designs' areas is never held.
        std::int64_t room = field.area();
        std::uint64_t stitches = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (mask & (1u << i)) {
                order.push_back(i);
                room = room < 0 ? room : room - padded_area(items[i], limits.gap);
                stitches += items[i].stitches;
            }
        }
        if (room < 0 || stitches > limits.stitch_limit) {
            known[mask] = 2;
            return false;
        }
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return padded_area(items[a], limits.gap) > padded_area(items[b], limits.gap);
        });
        std::vector<Rect> used;
        std::vector<PackPlace> places(items.size());
        const bool gave_up_before = gave_up;
        gave_up = false;
        const bool ok = place(mask, order, 0, used, places);
        const bool unsure = gave_up;
        gave_up = gave_up_before || unsure;
        if (unsure) {
            return false; // not known, and not remembered as impossible
        }
        known[mask] = ok ? 1 : 2;
        if (ok) {
            packed[mask] = places;
        }
        return ok;
    }

    // Designs to at most `hoops` hoops, largest first; a design goes to a
    // new hoop in one way only.
    bool assign(const std::vector<std::size_t> &order, std::size_t k, std::vector<unsigned> &bins,
                std::size_t hoops) {
        if (k == order.size()) {
            return true;
        }
        const unsigned bit = 1u << order[k];
        // A design like the one before goes to the same hoop or a later one.
        std::size_t first = 0;
        if (k > 0 && same(order[k - 1], order[k])) {
            while (first < bins.size() && !(bins[first] & (1u << order[k - 1]))) {
                ++first;
            }
        }
        for (std::size_t b = first; b < bins.size() + 1 && b < hoops; ++b) {
            if (b == bins.size()) {
                bins.push_back(0);
            }
            if (packs(bins[b] | bit)) {
                bins[b] |= bit;
                if (assign(order, k + 1, bins, hoops)) {
                    return true;
                }
                bins[b] &= ~bit;
            }
            if (bins[b] == 0) {
                bins.pop_back();
                break;
            }
        }
        return false;
    }
};

} // namespace

std::size_t exact_fewest_hoops(const std::vector<PackItem> &items, const Hoop &hoop,
                               const PackLimits &limits, std::size_t bound, Arrangement &best) {
    std::size_t proven = bound;
    Exact e{items,
            limits,
            hoop.grown(limits.gap),
            0,
            exact_steps,
            false,
            std::vector<unsigned char>(std::size_t{1} << items.size(), 0),
            std::vector<std::vector<PackPlace>>(std::size_t{1} << items.size())};
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return padded_area(items[a], limits.gap) > padded_area(items[b], limits.gap);
    });
    for (std::size_t k = bound; k < best.hoops; ++k) {
        std::vector<unsigned> bins;
        e.gave_up = false;
        if (e.assign(order, 0, bins, k)) {
            for (std::size_t b = 0; b < bins.size(); ++b) {
                for (std::size_t i = 0; i < items.size(); ++i) {
                    if (bins[b] & (1u << i)) {
                        best.places[i] = e.packed[bins[b]][i];
                        best.places[i].hoop = b;
                    }
                }
            }
            best.hoops = bins.size();
            break;
        }
        if (e.gave_up) {
            break;
        }
        // No arrangement in k hoops: that many are not enough.
        proven = k + 1;
    }
    return proven;
}

} // namespace packing
