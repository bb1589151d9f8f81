#include "plan/supersequence.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

using Seq = std::vector<int>;

// Few colours: the row is kept as one bit a place, 64 places a step, each
// bit saying whether the length stays or grows by one there.
constexpr std::size_t few_colours = 64;

// The lengths of the longest common subsequences of a[a0, a1) and every
// prefix of b[b0, b1) (forward), or of a reversed and suffixes (backward).
void lcs_row(const Seq &a, std::size_t a0, std::size_t a1, const Seq &b, std::size_t b0,
             std::size_t b1, bool backward, std::vector<std::size_t> &row) {
    const std::size_t m = b1 - b0, n = a1 - a0;
    const auto b_at = [&](std::size_t j) { return backward ? b[b1 - 1 - j] : b[b0 + j]; };
    const auto a_at = [&](std::size_t i) { return backward ? a[a1 - 1 - i] : a[a0 + i]; };
    Seq colours;
    for (std::size_t j = 0; j < m && colours.size() <= few_colours; ++j) {
        if (std::find(colours.begin(), colours.end(), b_at(j)) == colours.end()) {
            colours.push_back(b_at(j));
        }
    }
    row.assign(m + 1, 0);
    if (colours.size() > few_colours) {
        std::vector<std::size_t> prev(m + 1, 0);
        for (std::size_t i = 0; i < n; ++i) {
            const int ai = a_at(i);
            prev.swap(row);
            row[0] = 0;
            for (std::size_t j = 1; j <= m; ++j) {
                row[j] = ai == b_at(j - 1) ? prev[j - 1] + 1 : std::max(prev[j], row[j - 1]);
            }
        }
        return;
    }
    // Where each colour stands in b, and the row as bits: a 0 where the
    // length grows (all 1 before any of a is taken).
    const std::size_t words = (m + 63) / 64;
    std::vector<std::uint64_t> match(colours.size() * words, 0), v(words, ~std::uint64_t{0});
    for (std::size_t j = 0; j < m; ++j) {
        const auto c = static_cast<std::size_t>(std::find(colours.begin(), colours.end(), b_at(j)) -
                                                colours.begin());
        match[c * words + j / 64] |= std::uint64_t{1} << (j % 64);
    }
    for (std::size_t i = 0; i < n; ++i) {
        const auto found = std::find(colours.begin(), colours.end(), a_at(i));
        if (found == colours.end()) {
            continue; // a colour b lacks changes nothing
        }
        const std::uint64_t *mask =
            &match[static_cast<std::size_t>(found - colours.begin()) * words];
        std::uint64_t carry = 0;
        for (std::size_t w = 0; w < words; ++w) {
            const std::uint64_t u = v[w] & mask[w];
            const std::uint64_t sum = v[w] + u + carry;
            carry = (sum < v[w] || (carry && sum == v[w])) ? 1 : 0;
            v[w] = sum | (v[w] & ~mask[w]);
        }
    }
    for (std::size_t j = 0; j < m; ++j) {
        row[j + 1] = row[j] + (((v[j / 64] >> (j % 64)) & 1) ? 0 : 1);
    }
}

// Appends a longest common subsequence of a[a0, a1) and b[b0, b1), as the
// pairs of places it matches.
void lcs(const Seq &a, std::size_t a0, std::size_t a1, const Seq &b, std::size_t b0, std::size_t b1,
         std::vector<std::pair<std::size_t, std::size_t>> &out) {
    if (a1 - a0 == 0 || b1 - b0 == 0) {
        return;
    }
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
