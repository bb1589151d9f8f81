/*
 * Keeps a binary tree in two flat arrays, the children of node n at 2n and 2n + 1. Setting a hoop
 * rewrites its leaf and the path to the root; a query walks down from the root, skipping subtrees
 * that cannot match.
 */
#include "plan/pack_open_bins.h"

#include <algorithm>
#include <limits>

namespace packing {

namespace {
constexpr std::uint64_t no_stitches = std::numeric_limits<std::uint64_t>::max();
}

void OpenBins::grow(std::size_t bins) {
    std::size_t leaves = std::max<std::size_t>(leaves_, 64);
    while (leaves < bins) {
        leaves *= 2;
    }
    if (leaves == leaves_) {
        return;
    }
    // The leaves kept, the inner nodes made again.
    std::vector<std::int64_t> room(2 * leaves, -1);
    std::vector<std::uint64_t> stitches(2 * leaves, no_stitches);
    for (std::size_t b = 0; b < used_; ++b) {
        room[leaves + b] = room_[leaves_ + b];
        stitches[leaves + b] = stitches_[leaves_ + b];
    }
    for (std::size_t n = leaves; n-- > 1;) {
        room[n] = std::max(room[2 * n], room[2 * n + 1]);
        stitches[n] = std::min(stitches[2 * n], stitches[2 * n + 1]);
    }
    leaves_ = leaves;
    room_ = std::move(room);
    stitches_ = std::move(stitches);
}

void OpenBins::set(std::size_t bin, std::int64_t room, std::uint64_t stitches) {
    grow(bin + 1);
    used_ = std::max(used_, bin + 1);
    // With 64 leaves, hoop 5 is node 69, and nodes 34, 17, 8, 4, 2 and 1 are made again.
    std::size_t n = leaves_ + bin;
    room_[n] = room;
    stitches_[n] = stitches;
    for (n /= 2; n >= 1; n /= 2) {
        room_[n] = std::max(room_[2 * n], room_[2 * n + 1]);
        stitches_[n] = std::min(stitches_[2 * n], stitches_[2 * n + 1]);
    }
}

bool OpenBins::visit(std::size_t node, std::size_t low, std::size_t high, const Query &q,
                     std::vector<std::size_t> &out) {
    // An inner node's room and stitches may come from different hoops, so passing here promises no
    // match below; at a leaf the test is exact.
    if (out.size() >= q.most || low >= used_ || room_[node] < q.side ||
        stitches_[node] > q.stitches) {
        return false;
    }
    if (high - low == 1) {
        if (room_[node] < q.least_side || stitches_[node] + q.least_stitches > q.limit) {
            room_[node] = -1; // closed
            return true;
        }
        out.push_back(low);
        return false;
    }
    const std::size_t mid = low + (high - low) / 2;
    bool closed = false;
    if (q.latest) {
        closed = visit(2 * node + 1, mid, high, q, out);
        // The call stands before the || so that this half is visited even when the other closed a
        // hoop.
        closed = visit(2 * node, low, mid, q, out) || closed;
    } else {
        closed = visit(2 * node, low, mid, q, out);
        closed = visit(2 * node + 1, mid, high, q, out) || closed;
    }
    if (closed) {
        // The stitches stay as they were: a closed hoop may still lower the minimum, which costs
        // an extra look, but its leaf's room of -1 turns away any side of 0 or more.
        room_[node] = std::max(room_[2 * node], room_[2 * node + 1]);
    }
    return closed;
}

void OpenBins::first(std::int64_t side, std::uint64_t stitches, std::size_t most,
                     std::vector<std::size_t> &out, std::int64_t least_side,
                     std::uint64_t least_stitches, std::uint64_t limit, bool latest) {
    if (used_ > 0) {
        // The walk compares against the whole of `out`: with 3 entries already there and `most` 4,
        // it stops at 7.
        visit(1, 0, leaves_,
              Query{side, stitches, out.size() + most, least_side, least_stitches, limit, latest},
              out);
    }
}

} // namespace packing
