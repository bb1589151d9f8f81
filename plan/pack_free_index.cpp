/*
 * Keeps each free rectangle under its width and under its height, and answers which one leaves a
 * box the smallest shorter leftover side. Each of the two sides pairs ordered sets, one per
 * length, with a max tree over the lengths. A query asks both trees for the least leftover, then
 * the sets for the rectangle that attains it. The rectangles last given for a hoop are held, so
 * they can be taken out exactly before new ones go in, or lifted out and restored during a query.
 */
#include "plan/pack_free_index.h"

#include <algorithm>
#include <tuple>

namespace packing {

// The other side comes first, so a lower bound on it lands on the smallest sufficient one; ties go
// to the first hoop, then the lowest, then leftmost corner.
bool FreeIndex::Entry::operator<(const Entry &o) const {
    return std::tie(other, bin, y, x) < std::tie(o.other, o.bin, o.y, o.x);
}

FreeIndex::FreeIndex(std::int64_t most) {
    by_w_.grow(most);
    by_h_.grow(most);
}

void FreeIndex::Side::grow(std::int64_t most) {
    // The leaf count stays a power of two above `most`, so a side of exactly `most` has a leaf: 5
    // gives 8 leaves and 16 nodes.
    while (leaves <= static_cast<std::size_t>(std::max<std::int64_t>(most, 0))) {
        leaves *= 2;
    }
    longest.assign(2 * leaves, -1);
}

void FreeIndex::Side::set_leaf(std::int64_t side) {
    const auto found = at.find(side);
    std::size_t n = leaves + static_cast<std::size_t>(side);
    // Entries sort by the other side, so the last one holds the longest.
    longest[n] = found == at.end() || found->second.empty() ? -1 : found->second.rbegin()->other;
    for (n /= 2; n >= 1; n /= 2) {
        longest[n] = std::max(longest[2 * n], longest[2 * n + 1]);
    }
}

void FreeIndex::Side::add(std::int64_t side, const Entry &e) {
    at[side].insert(e);
    set_leaf(side);
}

void FreeIndex::Side::remove(std::int64_t side, const Entry &e) {
    const auto found = at.find(side);
    // Equal rectangles of one hoop share a single entry, so removing the second finds nothing and
    // must do no harm.
    if (found == at.end()) {
        return;
    }
    found->second.erase(e);
    if (found->second.empty()) {
        at.erase(found);
    }
    set_leaf(side);
}

std::int64_t FreeIndex::Side::first(std::int64_t from, std::int64_t other) const {
    if (from < 0) {
        from = 0;
    }
    if (static_cast<std::size_t>(from) >= leaves) {
        return -1;
    }
    // Up from the leaf while no node to the right can hold it, then down.
    std::size_t n = leaves + static_cast<std::size_t>(from);
    if (longest[n] >= other) {
        return from;
    }
    for (;;) {
        // An odd node is a right child, so everything to its right lies beyond its parent. With 8
        // leaves and `from` 5, node 13 climbs to 6, and its sibling 7 covers sides 6 and 7.
        // Passing the root means no longer side is left.
        while (n % 2 == 1) {
            n /= 2;
            if (n == 0) {
                return -1;
            }
        }
        ++n; // the right sibling
        if (longest[n] >= other) {
            break;
        }
    }
    while (n < leaves) {
        // The left child holds the shorter sides, so it is taken whenever it suffices.
        n = longest[2 * n] >= other ? 2 * n : 2 * n + 1;
    }
    return static_cast<std::int64_t>(n - leaves);
}

void FreeIndex::set(std::size_t bin, std::vector<Rect> free) {
    if (bin >= held_.size()) {
        held_.resize(bin + 1);
    }
    // The old rectangles must go while `held_` still lists them, or their entries would stay
    // behind.
    remove(bin, held_[bin]);
    add(bin, free);
    held_[bin] = std::move(free);
}

void FreeIndex::add(std::size_t bin, const std::vector<Rect> &free) {
    for (const Rect &f : free) {
        by_w_.add(f.w, Entry{f.h, bin, f.y, f.x});
        by_h_.add(f.h, Entry{f.w, bin, f.y, f.x});
    }
}

void FreeIndex::remove(std::size_t bin, const std::vector<Rect> &free) {
    for (const Rect &f : free) {
        by_w_.remove(f.w, Entry{f.h, bin, f.y, f.x});
        by_h_.remove(f.h, Entry{f.w, bin, f.y, f.x});
    }
}

bool FreeIndex::best_once(std::int64_t w, std::int64_t h, Place &out) const {
    // The shorter leftover side is the width's or the height's: the
    // narrowest rectangle tall enough, or the lowest wide enough.
    const std::int64_t fw = by_w_.first(w, h), fh = by_h_.first(h, w);
    if (fw < 0 && fh < 0) {
        return false;
    }
    // For a 4 by 3 box and free rectangles 6 by 10 and 9 by 4, the width leaves 2 and the height
    // 1, so s1 is 1. A side with no answer counts as INT64_MAX and cannot win.
    const std::int64_t s1 = std::min(fw < 0 ? INT64_MAX : fw - w, fh < 0 ? INT64_MAX : fh - h);
    bool found = false;
    const auto consider = [&](std::int64_t rw, std::int64_t rh, std::size_t bin, std::int64_t x,
                              std::int64_t y) {
        const std::int64_t s2 = std::max(rw - w, rh - h);
        if (!found || s2 < out.s2 || (s2 == out.s2 && bin < out.bin)) {
            found = true;
            out = Place{bin, Rect{x, y, w, h}, s1, s2};
        }
    };
    // Of the rectangles that width short, the lowest tall enough for s1.
    if (const auto it = by_w_.at.find(w + s1); it != by_w_.at.end()) {
        // Hoop 0 and the lowest corner sort before every real entry of that height, so none is
        // skipped.
        const auto e = it->second.lower_bound(Entry{h + s1, 0, INT64_MIN, INT64_MIN});
        if (e != it->second.end()) {
            consider(w + s1, e->other, e->bin, e->x, e->y);
        }
    }
    if (const auto it = by_h_.at.find(h + s1); it != by_h_.at.end()) {
        const auto e = it->second.lower_bound(Entry{w + s1, 0, INT64_MIN, INT64_MIN});
        if (e != it->second.end()) {
            consider(e->other, h + s1, e->bin, e->x, e->y);
        }
    }
    return found;
}

bool FreeIndex::best(std::int64_t w, std::int64_t h, const std::vector<Bin> &bins,
                     std::uint64_t stitches, std::uint64_t limit, Place &out, bool &gave_up) {
    gave_up = false;
    // Hoops that cannot take the stitches are taken out of the index while
    // it looks on, and put back after.
    std::vector<std::size_t> refused;
    bool found = false;
    while (best_once(w, h, out)) {
        if (bins[out.bin].stitches + stitches <= limit) {
            found = true;
            break;
        }
        // `out` then names a refused hoop; the caller must go by the result and `gave_up`, not by
        // `out`.
        if (static_cast<int>(refused.size()) == most_refused) {
            gave_up = true;
            break;
        }
        // All the hoop's rectangles leave at once, so the next query cannot return it again.
        remove(out.bin, held_[out.bin]);
        refused.push_back(out.bin);
    }
    for (std::size_t b : refused) {
        add(b, held_[b]);
    }
    return found;
}

} // namespace packing
