#include "plan/footprint.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace shape {

std::int64_t Cells::count() const {
    std::int64_t n = 0;
    for (const std::vector<Run> &row : rows) {
        for (const Run &r : row) {
            n += r.to - r.from + 1;
        }
    }
    return n;
}

Raster::Raster(std::int64_t width, std::int64_t height, std::int64_t cell)
    : cell_(cell), w_(static_cast<std::int32_t>(width / cell + 1)),
      h_(static_cast<std::int32_t>(height / cell + 1)),
      on_(static_cast<std::size_t>(w_ + 2) * static_cast<std::size_t>(h_ + 2), 0) {}

void Raster::mark(std::int64_t x, std::int64_t y) {
    const std::int64_t cx = std::clamp<std::int64_t>(x / cell_, 0, w_ - 1);
    const std::int64_t cy = std::clamp<std::int64_t>(y / cell_, 0, h_ - 1);
    on_[static_cast<std::size_t>(cy + 1) * static_cast<std::size_t>(w_ + 2) +
        static_cast<std::size_t>(cx + 1)] = 1;
}

void Raster::point(std::int64_t x, std::int64_t y) {
    mark(x, y);
}

// Points a quarter of a cell apart: a point of the segment is never more
// than an eighth of a cell from one marked.
void Raster::segment(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
    const std::int64_t step = std::max<std::int64_t>(cell_ / 4, 1);
    const std::int64_t n = std::max(std::abs(x1 - x0), std::abs(y1 - y0)) / step + 1;
    for (std::int64_t k = 0; k <= n; ++k) {
        mark(x0 + (x1 - x0) * k / n, y0 + (y1 - y0) * k / n);
    }
}

namespace {

// Runs of a row of cells that are set, in order.
void runs_of(const std::uint8_t *row, std::int32_t width, std::vector<Run> &out) {
    for (std::int32_t x = 0; x < width;) {
        if (row[x] == 0) {
            ++x;
            continue;
        }
        const std::int32_t from = x;
        while (x < width && row[x] != 0) {
            ++x;
        }
        out.push_back(Run{from, x - 1});
    }
}

// The cells whose centres lie within `reach` cells of a cell of `c`, on a
// grid `margin` cells larger on every side.
Cells grown(const Cells &c, double reach, std::int32_t margin) {
    const std::int32_t m = margin;
    Cells g;
    g.width = c.width + 2 * m;
    g.height = c.height + 2 * m;
    g.rows.resize(static_cast<std::size_t>(g.height));
    std::vector<std::int32_t> half(static_cast<std::size_t>(2 * m + 1));
    for (std::int32_t dy = -m; dy <= m; ++dy) {
        const double d = reach * reach - static_cast<double>(dy) * dy;
        half[static_cast<std::size_t>(dy + m)] =
            d < 0 ? -1 : static_cast<std::int32_t>(std::floor(std::sqrt(d)));
    }
    std::vector<std::vector<Run>> spread(static_cast<std::size_t>(g.height));
    for (std::int32_t y = 0; y < c.height; ++y) {
        for (const Run &r : c.rows[static_cast<std::size_t>(y)]) {
            for (std::int32_t dy = -m; dy <= m; ++dy) {
                const std::int32_t hw = half[static_cast<std::size_t>(dy + m)];
                if (hw >= 0) {
                    spread[static_cast<std::size_t>(y + dy + m)].push_back(
                        Run{r.from - hw + m, r.to + hw + m});
                }
            }
        }
    }
    for (std::size_t y = 0; y < spread.size(); ++y) {
        std::vector<Run> &in = spread[y];
        std::sort(in.begin(), in.end(), [](const Run &a, const Run &b) { return a.from < b.from; });
        std::vector<Run> &out = g.rows[y];
        for (const Run &r : in) {
            if (!out.empty() && r.from <= out.back().to + 1) {
                out.back().to = std::max(out.back().to, r.to);
            } else {
                out.push_back(r);
            }
        }
    }
    return g;
}

} // namespace

Footprint Raster::finish(std::int64_t space, std::int64_t apart) const {
    const std::int32_t W = w_ + 2, H = h_ + 2;
    // What the border reaches without crossing a marked cell is outside;
    // the rest is the design, its holes filled.
    std::vector<std::uint8_t> outside(on_.size(), 0);
    std::deque<std::int32_t> queue{0};
    outside[0] = 1;
    while (!queue.empty()) {
        const std::int32_t at = queue.front();
        queue.pop_front();
        const std::int32_t x = at % W, y = at / W;
        const std::int32_t next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
        for (const auto &n : next) {
            if (n[0] < 0 || n[1] < 0 || n[0] >= W || n[1] >= H) {
                continue;
            }
            const std::int32_t k = n[1] * W + n[0];
            if (outside[k] == 0 && on_[k] == 0) {
                outside[k] = 1;
                queue.push_back(k);
            }
        }
    }
    Footprint f;
    f.cell = cell_;
    f.stitched.width = w_;
    f.stitched.height = h_;
    f.stitched.rows.resize(static_cast<std::size_t>(h_));
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w_));
    std::int32_t widest = -1;
    for (std::int32_t y = 0; y < h_; ++y) {
        for (std::int32_t x = 0; x < w_; ++x) {
            row[x] = outside[(y + 1) * W + x + 1] == 0;
        }
        std::vector<Run> &runs = f.stitched.rows[static_cast<std::size_t>(y)];
        runs_of(row.data(), w_, runs);
        // Away from its top and bottom edges, where a name would hang over.
        const bool middle = 4 * y >= h_ && 4 * y <= 3 * h_;
        for (const Run &r : runs) {
            if (middle && r.to - r.from > widest) {
                widest = r.to - r.from;
                f.label_x = (std::int64_t{r.from} + r.to + 1) * cell_ / 2;
                f.label_y = y * cell_ + cell_ / 2;
            }
        }
    }
    // Two cells whose centres are more than `reach` cells apart hold points
    // more than reach - one diagonal apart; with the eighth of a cell each
    // segment may lie off its marks, that is at least `space`.
    const double c = static_cast<double>(cell_);
    const double reach = (static_cast<double>(space) + std::sqrt(2.0) * c + c / 4.0) / c;
    f.margin = static_cast<std::int32_t>(std::ceil(reach));
    f.grown = grown(f.stitched, reach, f.margin);
    // A cell whose centre is within half the space less a diagonal of a
    // marked cell's lies whole within half the space of a stitch.
    const double sure = (static_cast<double>(apart) / 2 - std::sqrt(2.0) * c) / c;
    if (sure >= 0) {
        Cells marked;
        marked.width = w_;
        marked.height = h_;
        marked.rows.resize(static_cast<std::size_t>(h_));
        for (std::int32_t y = 0; y < h_; ++y) {
            runs_of(&on_[static_cast<std::size_t>(y + 1) * static_cast<std::size_t>(W) + 1], w_,
                    marked.rows[static_cast<std::size_t>(y)]);
        }
        const auto m = static_cast<std::int32_t>(std::ceil(sure));
        f.sure_cells = grown(marked, sure, m).count();
    }
    return f;
}

} // namespace shape
