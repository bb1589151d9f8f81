#include "merge/arrange.h"

#include <algorithm>
#include <numeric>
#include <tuple>

namespace {

// Each design takes its box and a gap above and to its right, in a hoop a
// gap larger: two designs then stand at least a gap apart, and every box
// stays inside the hoop.
struct Rect {
    std::int64_t x, y, w, h;
};

bool contains(const Rect &outer, const Rect &inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

bool overlaps(const Rect &a, const Rect &b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

enum class Rule { short_side, long_side, area, bottom_left };

struct Bin {
    std::vector<Rect> free;
    std::uint64_t stitches = 0;
    std::int64_t area = 0;
    std::vector<std::uint32_t> colours; // sorted, distinct
};

struct Packer {
    const PackHoop &hoop;
    std::int64_t bw, bh; // the hoop with one gap more

    explicit Packer(const PackHoop &h) : hoop(h), bw(h.width + h.gap), bh(h.height + h.gap) {}

    Bin empty_bin() const {
        Bin b;
        b.free.push_back(Rect{0, 0, bw, bh});
        return b;
    }

    // The best free place for a w by h box in the bin by the rule, as a
    // score to lower (first, second); false when none holds it.
    bool best_place(const Bin &bin, std::int64_t w, std::int64_t h, Rule rule, Rect &at,
                    std::int64_t &s1, std::int64_t &s2) const {
        bool found = false;
        for (const Rect &f : bin.free) {
            if (w > f.w || h > f.h) {
                continue;
            }
            const std::int64_t dw = f.w - w, dh = f.h - h;
            std::int64_t a = 0, b = 0;
            switch (rule) {
            case Rule::short_side:
                a = std::min(dw, dh);
                b = std::max(dw, dh);
                break;
            case Rule::long_side:
                a = std::max(dw, dh);
                b = std::min(dw, dh);
                break;
            case Rule::area:
                a = f.w * f.h - w * h;
                b = std::min(dw, dh);
                break;
            case Rule::bottom_left:
                a = f.y + h;
                b = f.x;
                break;
            }
            if (!found || a < s1 || (a == s1 && b < s2)) {
                found = true;
                s1 = a;
                s2 = b;
                at = Rect{f.x, f.y, w, h};
            }
        }
        return found;
    }

    // Takes the placed box out of the bin's free space.
    static void place(Bin &bin, const Rect &used) {
        std::vector<Rect> next;
        next.reserve(bin.free.size() + 4);
        for (const Rect &f : bin.free) {
            if (!overlaps(f, used)) {
                next.push_back(f);
                continue;
            }
            if (used.x > f.x) {
                next.push_back(Rect{f.x, f.y, used.x - f.x, f.h});
            }
            if (used.x + used.w < f.x + f.w) {
                next.push_back(Rect{used.x + used.w, f.y, f.x + f.w - used.x - used.w, f.h});
            }
            if (used.y > f.y) {
                next.push_back(Rect{f.x, f.y, f.w, used.y - f.y});
            }
            if (used.y + used.h < f.y + f.h) {
                next.push_back(Rect{f.x, used.y + used.h, f.w, f.y + f.h - used.y - used.h});
            }
        }
        // Free rectangles inside others add nothing.
        std::vector<Rect> kept;
        kept.reserve(next.size());
        for (std::size_t i = 0; i < next.size(); ++i) {
            bool inside = false;
            for (std::size_t j = 0; j < next.size() && !inside; ++j) {
                inside =
                    j != i && contains(next[j], next[i]) && (!contains(next[i], next[j]) || j < i);
            }
            if (!inside) {
                kept.push_back(next[i]);
            }
        }
        bin.free = std::move(kept);
    }
};

void add_colours(Bin &bin, const std::vector<std::uint32_t> &colours) {
    for (std::uint32_t c : colours) {
        auto at = std::lower_bound(bin.colours.begin(), bin.colours.end(), c);
        if (at == bin.colours.end() || *at != c) {
            bin.colours.insert(at, c);
        }
    }
}

// How an arrangement compares: fewer hoops, then fewer threads to put on
// hoop by hoop, then the last hoop emptiest.
struct Quality {
    std::size_t hoops = 0, threads = 0;
    std::int64_t last_area = 0;
    bool operator<(const Quality &o) const {
        return std::tie(hoops, threads, last_area) < std::tie(o.hoops, o.threads, o.last_area);
    }
};

Quality quality_of(const std::vector<Bin> &bins) {
    Quality q{bins.size(), 0, bins.empty() ? 0 : bins.back().area};
    for (const Bin &b : bins) {
        q.threads += b.colours.size();
    }
    return q;
}

std::int64_t padded_area(const PackItem &it, const PackHoop &hoop) {
    return (it.width + hoop.gap) * (it.height + hoop.gap);
}

// One greedy pass: each item in turn to the best place over every open hoop,
// a new hoop when none holds it.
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

// Small sets: a search over which hoop each design goes to, largest first,
// each at its bottom-left place, for fewer hoops than the greedy passes
// found; it stops after a number of steps, so that it never runs long and
// gives the same answer every time. Where the exact search after it gives
// up, what this one found stands.
struct Search {
    const std::vector<PackItem> &items;
    const PackHoop &hoop;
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
        if (++steps > budget) {
            return false;
        }
        const std::size_t i = order[k];
        const PackItem &it = items[i];
        const std::int64_t w = it.width + hoop.gap, h = it.height + hoop.gap;
        const std::size_t open = bins.size();
        for (std::size_t b = 0; b <= open && b < limit_hoops; ++b) {
            if (b == open) {
                bins.push_back(packer.empty_bin());
            }
            if (bins[b].stitches + it.stitches <= hoop.stitch_limit) {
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
                    const Bin saved = bins[b];
                    Packer::place(bins[b], at);
                    bins[b].stitches += it.stitches;
                    bins[b].area += padded_area(it, hoop);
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

bool fits_in(std::int64_t w, std::int64_t h, const PackHoop &hoop) {
    return w <= hoop.width && h <= hoop.height;
}

// Two designs share a hoop side by side or one above the other, either
// turned where it may be.
bool can_share(const PackItem &a, const PackItem &b, const PackHoop &hoop) {
    for (bool ta : {false, true}) {
        for (bool tb : {false, true}) {
            if ((ta && !a.may_turn) || (tb && !b.may_turn)) {
                continue;
            }
            const std::int64_t aw = ta ? a.height : a.width, ah = ta ? a.width : a.height;
            const std::int64_t bw = tb ? b.height : b.width, bh = tb ? b.width : b.height;
            if (fits_in(aw + hoop.gap + bw, std::max(ah, bh), hoop) ||
                fits_in(std::max(aw, bw), ah + hoop.gap + bh, hoop)) {
                return true;
            }
        }
    }
    return false;
}

std::size_t ceil_div(std::int64_t a, std::int64_t b) {
    return a <= 0 ? 0 : static_cast<std::size_t>((a + b - 1) / b);
}

// An exact answer for a few designs. Every packing can be pushed left and
// down until each box touches another box or the hoop's edge on its left
// and below it, so that its corner lies at sums of the sides of the other
// boxes: trying only those places misses no packing. A hoop's designs are
// tried in every such place, each design in every hoop; both searches stop
// after a fixed number of steps, and then prove nothing.
struct Exact {
    const std::vector<PackItem> &items;
    const PackHoop &hoop;
    std::int64_t bw, bh;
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
        return (w ? it.width : it.height) + hoop.gap;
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
            if (w > bw || h > bh) {
                continue;
            }
            const std::vector<std::int64_t> xs = sums(mask, i, true, bw - w);
            const std::vector<std::int64_t> ys = sums(mask, i, false, bh - h);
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
        std::int64_t area = 0;
        std::uint64_t stitches = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (mask & (1u << i)) {
                order.push_back(i);
                area += padded_area(items[i], hoop);
                stitches += items[i].stitches;
            }
        }
        if (area > bw * bh || stitches > hoop.stitch_limit) {
            known[mask] = 2;
            return false;
        }
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return padded_area(items[a], hoop) > padded_area(items[b], hoop);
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

bool fits_upright(const PackItem &item, const PackHoop &hoop) {
    return fits_in(item.width, item.height, hoop);
}

bool fits_turned(const PackItem &item, const PackHoop &hoop) {
    return item.may_turn && fits_in(item.height, item.width, hoop);
}

std::size_t hoops_needed(const std::vector<PackItem> &items, const PackHoop &hoop) {
    if (items.empty()) {
        return 0;
    }
    const std::int64_t bin_area = (hoop.width + hoop.gap) * (hoop.height + hoop.gap);
    std::int64_t area = 0;
    std::uint64_t stitches = 0;
    for (const PackItem &it : items) {
        area += padded_area(it, hoop);
        stitches += it.stitches;
    }
    std::size_t bound =
        std::max(ceil_div(area, bin_area), ceil_div(static_cast<std::int64_t>(stitches),
                                                    static_cast<std::int64_t>(hoop.stitch_limit)));
    // Designs no two of which can share a hoop, largest first: each needs a
    // hoop of its own, and the others can use only the room beside them.
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return padded_area(items[a], hoop) > padded_area(items[b], hoop);
    });
    std::vector<std::size_t> alone;
    constexpr std::size_t most_compared = 2000;
    for (std::size_t i : order) {
        if (alone.size() == most_compared) {
            break;
        }
        bool shares = false;
        for (std::size_t j : alone) {
            shares = shares || can_share(items[i], items[j], hoop);
        }
        if (!shares) {
            alone.push_back(i);
        }
    }
    std::int64_t room = 0, rest = area;
    for (std::size_t i : alone) {
        room += bin_area - padded_area(items[i], hoop);
        rest -= padded_area(items[i], hoop);
    }
    bound = std::max(bound, alone.size() + ceil_div(rest - room, bin_area));
    return bound;
}

namespace {

// The row layout in the order given: each design to the right of the one
// before, a new row above when the width is full, a new hoop when the
// height or the stitches are.
Arrangement in_rows(const std::vector<PackItem> &items, const PackHoop &hoop) {
    Arrangement a;
    a.places.assign(items.size(), PackPlace{});
    a.hoops = items.empty() ? 0 : 1;
    std::int64_t x = 0, row_y = 0, row_top = 0;
    std::uint64_t stitches = 0;
    bool row_empty = true;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const PackItem &it = items[i];
        const bool turned = !fits_upright(it, hoop);
        const std::int64_t w = turned ? it.height : it.width, h = turned ? it.width : it.height;
        if (!row_empty && x + w > hoop.width) {
            row_y = row_top + hoop.gap;
            x = 0;
            row_empty = true;
        }
        if (row_y + h > hoop.height || stitches + it.stitches > hoop.stitch_limit) {
            ++a.hoops;
            x = row_y = row_top = 0;
            stitches = 0;
            row_empty = true;
        }
        a.places[i] = PackPlace{a.hoops - 1, x, row_y, turned};
        row_top = std::max(row_top, row_y + h);
        x += w + hoop.gap;
        stitches += it.stitches;
        row_empty = false;
    }
    return a;
}

} // namespace

std::size_t hoops_in_rows(const std::vector<PackItem> &items, const PackHoop &hoop) {
    return in_rows(items, hoop).hoops;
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
    // under a second.
    const std::vector<std::vector<std::size_t>> orders = orders_for(items);
    const std::vector<Rule> rules =
        items.size() <= 300
            ? std::vector<Rule>{Rule::short_side, Rule::long_side, Rule::area, Rule::bottom_left}
            : std::vector<Rule>{Rule::short_side, Rule::bottom_left};
    for (std::size_t o = 0; o < orders.size(); ++o) {
        if (items.size() > 300 && o > 1 && o + 1 < orders.size()) {
            continue;
        }
        for (Rule rule : rules) {
            Arrangement a;
            Quality q;
            if (greedy(items, orders[o], hoop, rule, a, q) && (!have || q < best_quality)) {
                best = std::move(a);
                best_quality = q;
                have = true;
            }
        }
    }
    best.lower_bound = bound;
    constexpr std::size_t searched = 12;
    constexpr std::uint64_t search_steps = 200000;
    if (items.size() <= searched && best.hoops > best.lower_bound) {
        Search s{items, hoop,         Packer(hoop), orders[0], best.hoops - 1,
                 0,     search_steps, {},           {},        false};
        s.places.assign(items.size(), PackPlace{});
        while (s.limit_hoops >= best.lower_bound && s.limit_hoops > 0) {
            s.bins.clear();
            s.found = false;
            s.steps = 0;
            if (!s.run(0)) {
                break;
            }
            best.places = s.places;
            best.hoops = s.bins.size();
            s.limit_hoops = best.hoops - 1;
        }
    }
    // A few designs: the fewest hoops, proven where the search ends in time.
    std::size_t proven = bound;
    constexpr std::size_t exact_designs = 12;
    constexpr std::uint64_t exact_steps = 1000000;
    if (items.size() <= exact_designs && best.hoops > best.lower_bound) {
        Exact e{items,
                hoop,
                hoop.width + hoop.gap,
                hoop.height + hoop.gap,
                0,
                exact_steps,
                false,
                std::vector<unsigned char>(std::size_t{1} << items.size(), 0),
                std::vector<std::vector<PackPlace>>(std::size_t{1} << items.size())};
        std::vector<std::size_t> order(items.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return padded_area(items[a], hoop) > padded_area(items[b], hoop);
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
    }
    // Never more hoops than rows in the order given would take.
    Arrangement rows = in_rows(items, hoop);
    if (rows.hoops < best.hoops) {
        best = std::move(rows);
    }
    best.lower_bound = proven;
    return best;
}
