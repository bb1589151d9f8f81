// What every format's encoder shares: positions in the formats' 0.1 mm, the
// needle that moves by them, and moves longer than a record holds split
// into equal steps.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "design/pcs_format.h"
#include "design/record.h"

// An absolute position of the tool's units in 0.1 mm, to the nearest. Each
// position is converted once and the records hold the differences of the
// converted positions, so that no error adds up along a file.
inline std::int64_t tenths_of_mm(std::int64_t units) {
    const std::int64_t n = units * 10, per = pcs::units_per_mm;
    return n >= 0 ? (n + per / 2) / per : -((-n + per / 2) / per);
}

// An encoder's needle in 0.1 mm: each record's absolute position converted
// once, and the move there from the position before.
struct Needle {
    std::int64_t x = 0, y = 0;

    struct Move {
        std::int64_t dx, dy;
    };
    Move to(const Record &r) {
        const std::int64_t nx = tenths_of_mm(r.x), ny = tenths_of_mm(r.y);
        const Move move{nx - x, ny - y};
        x = nx;
        y = ny;
        return move;
    }
};

// The steps of a move of (dx, dy) when a record holds at most `limit` on
// either axis: n = ceil(max(|dx|, |dy|) / limit) of them, the k-th ending at
// (round(k dx / n), round(k dy / n)), so that they are equal to within 1.
// Calls step(sx, sy) for each; a move of nothing is one step of nothing.
template <class Step>
void each_step(std::int64_t dx, std::int64_t dy, std::int64_t limit, Step step) {
    const std::int64_t longest = std::max(std::abs(dx), std::abs(dy));
    if (longest <= limit) {
        step(dx, dy); // nearly every record, with no division
        return;
    }
    const std::int64_t n = (longest + limit - 1) / limit;
    const auto at = [n](std::int64_t d, std::int64_t k) {
        const std::int64_t p = d * k;
        return p >= 0 ? (2 * p + n) / (2 * n) : -((-2 * p + n) / (2 * n));
    };
    std::int64_t x = 0, y = 0;
    for (std::int64_t k = 1; k <= n; ++k) {
        const std::int64_t nx = at(dx, k), ny = at(dy, k);
        step(nx - x, ny - y);
        x = nx;
        y = ny;
    }
}
