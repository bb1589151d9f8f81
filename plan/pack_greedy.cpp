#include "plan/pack_greedy.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include "plan/pack_free_index.h"
#include "plan/pack_open_bins.h"

namespace packing {

namespace {

constexpr std::size_t candidates_tried = 128;

// The longest of the free rectangles' shorter sides: a box whose shorter
// side is longer fits nowhere in the bin, either way up.
std::int64_t roomiest(const Bin &bin) {
    std::int64_t most = 0;
    for (const Rect &f : bin.free) {
        most = std::max(most, std::min(f.w, f.h));
    }
    return most;
}

} // namespace

bool greedy(const std::vector<PackItem> &items, const std::vector<std::size_t> &order,
            const Hoop &hoop, const PackLimits &limits, Rule rule, Arrangement &out,
            Quality &quality, std::size_t most_hoops, std::size_t *placed) {
    const Packer packer(hoop, limits.gap);
    std::vector<Bin> bins;
    out.places.assign(items.size(), PackPlace{});
    // What the designs still to come need at least: a bin that cannot give
    // it is closed for good, since a bin's free space only shrinks. Only
    // open bins are tried, in the order they were opened, so the places
    // are those that trying every bin gives.
    std::vector<std::int64_t> least_side(order.size() + 1,
                                         std::numeric_limits<std::int64_t>::max());
    std::vector<std::uint64_t> least_stitches(order.size() + 1,
                                              std::numeric_limits<std::uint64_t>::max());
    for (std::size_t k = order.size(); k-- > 0;) {
        const PackItem &it = items[order[k]];
        least_side[k] = std::min(least_side[k + 1], std::min(it.width, it.height) + limits.gap);
        least_stitches[k] = std::min<std::uint64_t>(least_stitches[k + 1], it.stitches);
    }
    std::vector<std::size_t> open;
    std::vector<std::int64_t> room; // each bin's roomiest free side
    // Past a few thousand designs each goes to the best of the first open
    // bins that may hold it, found in log time, so the pass grows as N log N.
    const bool indexed = items.size() > greedy_tries_every_hoop;
    OpenBins index;
    std::vector<std::size_t> candidates;
    // By the shorter leftover side, every free rectangle of every hoop is
    // indexed: the best place of all is found as trying every hoop finds it.
    const bool by_free_index = indexed && rule == Rule::short_side;
    FreeIndex free_index(by_free_index ? std::max(packer.field.width, packer.field.height) : 0);
    // A hoop's rectangles go into the index only while a design still to
    // come may use them.
    const auto index_bin = [&](std::size_t b, std::size_t next) {
        std::vector<Rect> usable;
        if (bins[b].stitches + least_stitches[next] <= limits.stitch_limit) {
            for (const Rect &f : bins[b].free) {
                if (std::min(f.w, f.h) >= least_side[next]) {
                    usable.push_back(f);
                }
            }
        }
        free_index.set(b, std::move(usable));
    };
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::size_t i = order[k];
        const PackItem &it = items[i];
        const std::int64_t w = it.width + limits.gap, h = it.height + limits.gap;
        bool found = false;
        std::size_t best_bin = 0;
        Rect best{};
        bool best_turned = false;
        std::int64_t b1 = 0, b2 = 0;
        // A place that scores lower is kept; on a tie, the first hoop's.
        const auto keep = [&](std::size_t b, const Rect &at, bool turned, std::int64_t s1,
                              std::int64_t s2) {
            if (found && !(s1 < b1 || (s1 == b1 && (s2 < b2 || (s2 == b2 && b < best_bin))))) {
                return;
            }
            found = true;
            best_bin = b;
            best = at;
            best_turned = turned;
            b1 = s1;
            b2 = s2;
        };
        const bool both_ways = it.may_turn && it.width != it.height;
        const auto try_bin = [&](std::size_t b) {
            if (bins[b].stitches + it.stitches > limits.stitch_limit) {
                return;
            }
            for (bool turned : {false, true}) {
                Rect at{};
                std::int64_t s1 = 0, s2 = 0;
                if ((!turned || both_ways) &&
                    packer.best_place(bins[b], turned ? h : w, turned ? w : h, rule, at, s1, s2)) {
                    keep(b, at, turned, s1, s2);
                }
            }
        };
        bool from_index = false;
        if (by_free_index) {
            bool gave_up = false;
            for (bool turned : {false, true}) {
                FreeIndex::Place p;
                bool gave = false;
                if ((!turned || both_ways) &&
                    free_index.best(turned ? h : w, turned ? w : h, bins, it.stitches,
                                    limits.stitch_limit, p, gave)) {
                    keep(p.bin, p.at, turned, p.s1, p.s2);
                }
                gave_up = gave_up || gave;
            }
            from_index = !gave_up;
            if (gave_up) {
                found = false;
            }
        }
        if (from_index) {
            // Found in the index, or no hoop open holds it.
        } else if (indexed) {
            // A long list: the first open bins that may hold it, not all.
            const std::uint64_t cap =
                limits.stitch_limit - std::min<std::uint64_t>(limits.stitch_limit, it.stitches);
            candidates.clear();
            index.first(std::min(w, h), cap, candidates_tried, candidates, least_side[k],
                        least_stitches[k], limits.stitch_limit);
            index.first(std::min(w, h), cap, candidates_tried, candidates, least_side[k],
                        least_stitches[k], limits.stitch_limit, true);
            // In the order they were opened, each once, as a full pass tries them.
            std::sort(candidates.begin(), candidates.end());
            candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
            for (std::size_t b : candidates) {
                try_bin(b);
            }
        } else {
            std::size_t kept = 0;
            for (std::size_t b : open) {
                if (room[b] < least_side[k] ||
                    bins[b].stitches + least_stitches[k] > limits.stitch_limit) {
                    continue; // closed: nothing still to come fits
                }
                open[kept++] = b;
                try_bin(b);
            }
            open.resize(kept);
        }
        if (!found) {
            if (bins.size() == most_hoops) {
                if (placed != nullptr) {
                    *placed = k;
                }
                return false;
            }
            bins.push_back(packer.empty_bin());
            room.push_back(roomiest(bins.back()));
            open.push_back(bins.size() - 1);
            try_bin(bins.size() - 1);
        }
        if (!found) {
            if (placed != nullptr) {
                *placed = k;
            }
            return false; // larger than the hoop
        }
        Bin &bin = bins[best_bin];
        Packer::place(bin, best);
        room[best_bin] = roomiest(bin);
        bin.stitches += it.stitches;
        if (by_free_index) {
            index_bin(best_bin, k + 1);
        }
        if (indexed) {
            index.set(best_bin, room[best_bin], bin.stitches);
        }
        bin.area += padded_area(it, limits.gap);
        add_colours(bin, it.colours);
        out.places[i] = PackPlace{best_bin, best.x, best.y, best_turned};
    }
    if (placed != nullptr) {
        *placed = order.size();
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
