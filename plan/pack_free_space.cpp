/*
 * Tracks what is left of a hoop as a list of rectangles that may overlap one another, each
 * reaching as far as the placed boxes let it. A bin starts as one rectangle the size of the field;
 * best_place only reads the list and proposes a corner, and place then cuts the chosen box out,
 * which must happen before the next box is sought in that bin. The caller keeps the bin's stitches
 * and area itself; quality_of later reads the area and colours to rank whole arrangements.
 */
#include "plan/pack_free_space.h"

#include <algorithm>
#include <tuple>

namespace packing {

bool contains(const Rect &outer, const Rect &inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

bool overlaps(const Rect &a, const Rect &b) {
    // Strict comparisons let boxes touch: one from x 0 to 10 and one starting at 10 do not
    // overlap. The gap is already part of each box.
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

Bin Packer::empty_bin() const {
    Bin b;
    b.free.push_back(Rect{0, 0, field.width, field.height});
    return b;
}

bool Packer::best_place(const Bin &bin, std::int64_t w, std::int64_t h, Rule rule, Rect &at,
                        std::int64_t &s1, std::int64_t &s2) const {
    bool found = false;
    for (const Rect &f : bin.free) {
        if (w > f.w || h > f.h) {
            continue;
        }
        // A 7 by 5 box in a 10 by 6 rectangle leaves 3 and 1: short_side scores (1, 3), long_side
        // (3, 1), area (25, 1).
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
            // The box's top edge, not its corner, so that scores from an upright and a turned try
            // compare: at the same corner the flatter way wins.
            a = f.y + h;
            b = f.x;
            break;
        }
        // On a full tie the earlier rectangle stays, which keeps the result repeatable.
        if (!found || a < s1 || (a == s1 && b < s2)) {
            found = true;
            s1 = a;
            s2 = b;
            at = Rect{f.x, f.y, w, h};
        }
    }
    return found;
}

void Packer::place(Bin &bin, const Rect &used) {
    // Every design placed passes here: the cut rectangles go to a buffer
    // kept from one call to the next, the kept ones back into the bin's own.
    static thread_local std::vector<Rect> next;
    next.clear();
    for (const Rect &f : bin.free) {
        if (!overlaps(f, used)) {
            next.push_back(f);
            continue;
        }
        // Up to four strips replace a cut rectangle, each keeping its full height or width. A 4 by
        // 3 box in the corner of a 10 by 10 leaves 6 by 10 on the right and 10 by 7 above, which
        // overlap.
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
    std::vector<Rect> &kept = bin.free;
    kept.clear();
    for (std::size_t i = 0; i < next.size(); ++i) {
        bool inside = false;
        for (std::size_t j = 0; j < next.size() && !inside; ++j) {
            // Equal rectangles contain each other; the index test keeps the first, where otherwise
            // both would go and their space be lost.
            inside = j != i && contains(next[j], next[i]) && (!contains(next[i], next[j]) || j < i);
        }
        if (!inside) {
            kept.push_back(next[i]);
        }
    }
}

void add_colours(Bin &bin, const std::vector<std::uint32_t> &colours) {
    for (std::uint32_t c : colours) {
        auto at = std::lower_bound(bin.colours.begin(), bin.colours.end(), c);
        if (at == bin.colours.end() || *at != c) {
            bin.colours.insert(at, c);
        }
    }
}

bool Quality::operator<(const Quality &o) const {
    return std::tie(hoops, mixed_turns, threads, last_area) <
           std::tie(o.hoops, o.mixed_turns, o.threads, o.last_area);
}

std::size_t mixed_turns(const std::vector<PackItem> &items, const std::vector<PackPlace> &places) {
    // Alike items by a sort of their indices, then each run counted.
    std::vector<std::size_t> order(items.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    const auto key = [&](std::size_t i) {
        // Colours compare in the order listed.
        return std::tie(items[i].width, items[i].height, items[i].may_turn, items[i].colours);
    };
    const auto before = [&](std::size_t a, std::size_t b) { return key(a) < key(b); };
    // Copies of one design come in order already.
    if (!std::is_sorted(order.begin(), order.end(), before)) {
        std::sort(order.begin(), order.end(), before);
    }
    std::size_t mixed = 0;
    for (std::size_t k = 0; k < order.size();) {
        std::size_t end = k, turned = 0;
        while (end < order.size() && key(order[end]) == key(order[k])) {
            turned += places[order[end]].turned;
            ++end;
        }
        // The smaller group counts: of five copies with two turned, 2.
        mixed += std::min(turned, end - k - turned);
        k = end;
    }
    return mixed;
}

Quality quality_of(const std::vector<Bin> &bins) {
    // The mixed turns stay 0 here, as bins do not record them; the caller fills them in.
    Quality q{bins.size(), 0, 0, bins.empty() ? 0 : bins.back().area};
    for (const Bin &b : bins) {
        q.threads += b.colours.size();
    }
    return q;
}

std::int64_t padded_area(const PackItem &it, std::int64_t gap) {
    return (it.width + gap) * (it.height + gap);
}

} // namespace packing
