/*
 * Weaves two colour orders into one by matching the places where they agree and putting the rest
 * between. lcs halves `a`, finds with lcs_row where to cut `b`, and recurses;
 * shortest_supersequence walks the pairs. These must rise in both places, which holds because the
 * left halves are always done first.
 */
#include "merge/supersequence.h"

#include <algorithm>
#include <cstddef>

namespace {

using Seq = std::vector<int>;

// The lengths of the longest common subsequences of a[a0, a1) and every
// prefix of b[b0, b1) (forward), or of a reversed and suffixes (backward).
void lcs_row(const Seq &a, std::size_t a0, std::size_t a1, const Seq &b, std::size_t b0,
             std::size_t b1, bool backward, std::vector<std::size_t> &row) {
    const std::size_t m = b1 - b0;
    row.assign(m + 1, 0);
    std::vector<std::size_t> prev(m + 1, 0);
    for (std::size_t i = 0; i < a1 - a0; ++i) {
        const int ai = backward ? a[a1 - 1 - i] : a[a0 + i];
        prev.swap(row);
        row[0] = 0;
        for (std::size_t j = 1; j <= m; ++j) {
            const int bj = backward ? b[b1 - j] : b[b0 + j - 1];
            row[j] = ai == bj ? prev[j - 1] + 1 : std::max(prev[j], row[j - 1]);
        }
    }
}

// Appends a longest common subsequence of a[a0, a1) and b[b0, b1), as the
// pairs of places it matches.
void lcs(const Seq &a, std::size_t a0, std::size_t a1, const Seq &b, std::size_t b0, std::size_t b1,
         std::vector<std::pair<std::size_t, std::size_t>> &out) {
    if (a1 - a0 == 0 || b1 - b0 == 0) {
        return;
    }
    // Needs its own case: halving one element leaves an empty left side and the same right side,
    // without end.
    if (a1 - a0 == 1) {
        for (std::size_t j = b0; j < b1; ++j) {
            if (b[j] == a[a0]) {
                out.emplace_back(a0, j);
                return;
            }
        }
        return;
    }
    const std::size_t mid = a0 + (a1 - a0) / 2;
    std::vector<std::size_t> front, back;
    lcs_row(a, a0, mid, b, b0, b1, false, front);
    lcs_row(a, mid, a1, b, b0, b1, true, back);
    const std::size_t m = b1 - b0;
    std::size_t split = 0, best = 0;
    // For a = 1 2 and b = 2 1 the sums are 1, 0 and 1; the first best is kept, so split is 0.
    for (std::size_t k = 0; k <= m; ++k) {
        if (front[k] + back[m - k] > best || k == 0) {
            best = front[k] + back[m - k];
            split = k;
        }
    }
    lcs(a, a0, mid, b, b0, b0 + split, out);
    lcs(a, mid, a1, b, b0 + split, b1, out);
}

} // namespace

std::vector<int> shortest_supersequence(const std::vector<int> &a, const std::vector<int> &b) {
    std::vector<std::pair<std::size_t, std::size_t>> common;
    lcs(a, 0, a.size(), b, 0, b.size(), common);
    std::vector<int> order;
    order.reserve(a.size() + b.size() - common.size());
    std::size_t i = 0, j = 0;
    for (const auto &[ci, cj] : common) {
        while (i < ci) {
            order.push_back(a[i++]);
        }
        while (j < cj) {
            order.push_back(b[j++]);
        }
        // Here a[i] equals b[j], so one entry serves both. Continuing the example, 2 is the match
        // and the result is 1 2 1.
        order.push_back(a[i]);
        ++i;
        ++j;
    }
    while (i < a.size()) {
        order.push_back(a[i++]);
    }
    while (j < b.size()) {
        order.push_back(b[j++]);
    }
    return order;
}
