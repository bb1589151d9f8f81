#include "plan/footprint.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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

// A cell whose centre is within half the space less half a cell's diagonal
// of a sewn point lies whole within half the space of it.
Raster::Raster(std::int64_t width, std::int64_t height, std::int64_t cell, std::int64_t apart)
    : width_(width), height_(height), cell_(cell), w_(static_cast<std::int32_t>(width / cell + 1)),
      h_(static_cast<std::int32_t>(height / cell + 1)),
      sure_reach_(static_cast<double>(apart) / 2 - std::sqrt(0.5) * static_cast<double>(cell)),
      sm_(sure_reach_ < 0
              ? 0
              : static_cast<std::int32_t>(std::ceil(sure_reach_ / static_cast<double>(cell))) + 1),
      min_x_(INT64_MAX), min_y_(INT64_MAX), max_x_(INT64_MIN), max_y_(INT64_MIN),
      on_(static_cast<std::size_t>(w_ + 2) * static_cast<std::size_t>(h_ + 2), 0),
      sure_on_(static_cast<std::size_t>(w_ + 2 * sm_) * static_cast<std::size_t>(h_ + 2 * sm_), 0) {
}

void Raster::mark_sure(std::int64_t x, std::int64_t y) {
    if (sure_reach_ < 0) {
        return;
    }
    const std::int64_t cx = x / cell_, cy = y / cell_;
    if (cx == last_x_ && cy == last_y_) {
        return; // a point in the cell marked from already
    }
    last_x_ = cx;
    last_y_ = cy;
    const double c = static_cast<double>(cell_);
    const double r2 = sure_reach_ * sure_reach_;
    const std::int32_t sw = w_ + 2 * sm_, sh = h_ + 2 * sm_;
    const auto lo_x =
        static_cast<std::int64_t>(std::floor((static_cast<double>(x) - sure_reach_) / c));
    const auto hi_x =
        static_cast<std::int64_t>(std::floor((static_cast<double>(x) + sure_reach_) / c));
    const auto lo_y =
        static_cast<std::int64_t>(std::floor((static_cast<double>(y) - sure_reach_) / c));
    const auto hi_y =
        static_cast<std::int64_t>(std::floor((static_cast<double>(y) + sure_reach_) / c));
    for (std::int64_t j = lo_y; j <= hi_y; ++j) {
        const double dy = (static_cast<double>(j) + 0.5) * c - static_cast<double>(y);
        for (std::int64_t i = lo_x; i <= hi_x; ++i) {
            const double dx = (static_cast<double>(i) + 0.5) * c - static_cast<double>(x);
            const std::int64_t gx = i + sm_, gy = j + sm_;
            if (dx * dx + dy * dy <= r2 && gx >= 0 && gy >= 0 && gx < sw && gy < sh) {
                sure_on_[static_cast<std::size_t>(gy) * static_cast<std::size_t>(sw) +
                         static_cast<std::size_t>(gx)] = 1;
            }
        }
    }
}

void Raster::mark(std::int64_t x, std::int64_t y) {
    min_x_ = std::min(min_x_, x);
    min_y_ = std::min(min_y_, y);
    max_x_ = std::max(max_x_, x);
    max_y_ = std::max(max_y_, y);
    const std::int64_t cx = std::clamp<std::int64_t>(x / cell_, 0, w_ - 1);
    const std::int64_t cy = std::clamp<std::int64_t>(y / cell_, 0, h_ - 1);
    on_[static_cast<std::size_t>(cy + 1) * static_cast<std::size_t>(w_ + 2) +
        static_cast<std::size_t>(cx + 1)] = 1;
}

void Raster::point(std::int64_t x, std::int64_t y) {
    mark(x, y);
    mark_sure(x, y);
}

// Points a quarter of a cell apart: a point of the segment is never more
// than an eighth of a cell from one marked.
void Raster::segment(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
    const std::int64_t step = std::max<std::int64_t>(cell_ / 4, 1);
    const std::int64_t n = std::max(std::abs(x1 - x0), std::abs(y1 - y0)) / step + 1;
    for (std::int64_t k = 0; k <= n; ++k) {
        const std::int64_t x = x0 + (x1 - x0) * k / n, y = y0 + (y1 - y0) * k / n;
        mark(x, y);
        mark_sure(x, y);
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

// Each cell of `c` set in a grid of its size with a free border round it.
std::vector<std::uint8_t> bitmap(const Cells &c) {
    const std::size_t W = static_cast<std::size_t>(c.width) + 2;
    std::vector<std::uint8_t> on(W * (static_cast<std::size_t>(c.height) + 2), 0);
    for (std::size_t y = 0; y < c.rows.size(); ++y) {
        for (const Run &r : c.rows[y]) {
            for (std::int32_t x = r.from; x <= r.to; ++x) {
                on[(y + 1) * W + static_cast<std::size_t>(x) + 1] = 1;
            }
        }
    }
    return on;
}

// What the border of a W x H grid reaches through free cells, edge to edge:
// a corner where two set cells meet is closed.
std::vector<std::uint8_t> outside_of(const std::vector<std::uint8_t> &on, std::int32_t W,
                                     std::int32_t H) {
    std::vector<std::uint8_t> outside(on.size(), 0);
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
            if (outside[k] == 0 && on[k] == 0) {
                outside[k] = 1;
                queue.push_back(k);
            }
        }
    }
    return outside;
}

// `c` with what it encloses.
Cells whole(const Cells &c) {
    const std::int32_t W = c.width + 2, H = c.height + 2;
    const std::vector<std::uint8_t> outside = outside_of(bitmap(c), W, H);
    Cells out;
    out.width = c.width;
    out.height = c.height;
    out.rows.resize(c.rows.size());
    std::vector<std::uint8_t> row(static_cast<std::size_t>(c.width));
    for (std::int32_t y = 0; y < c.height; ++y) {
        for (std::int32_t x = 0; x < c.width; ++x) {
            row[static_cast<std::size_t>(x)] = outside[(y + 1) * W + x + 1] == 0;
        }
        runs_of(row.data(), c.width, out.rows[static_cast<std::size_t>(y)]);
    }
    return out;
}

// The cells of `c` whose block of two by two up and to the right is whole
// in `c`.
Cells cores(const Cells &c) {
    Cells out;
    out.width = c.width;
    out.height = c.height;
    out.rows.resize(c.rows.size());
    for (std::size_t y = 0; y + 1 < c.rows.size(); ++y) {
        const std::vector<Run> &p = c.rows[y], &q = c.rows[y + 1];
        for (std::size_t i = 0, j = 0; i < p.size() && j < q.size();) {
            const std::int32_t from = std::max(p[i].from, q[j].from);
            const std::int32_t to = std::min(p[i].to, q[j].to);
            if (to > from) {
                out.rows[y].push_back(Run{from, to - 1});
            }
            if (p[i].to < q[j].to) {
                ++i;
            } else {
                ++j;
            }
        }
    }
    return out;
}

// Whether the set cells of `c` are one piece, corners touching.
bool joined(const Cells &c) {
    const std::int32_t W = c.width + 2, H = c.height + 2;
    std::vector<std::uint8_t> on = bitmap(c);
    std::int32_t first = -1;
    for (std::int32_t k = 0; k < W * H; ++k) {
        if (on[k] != 0) {
            first = k;
            break;
        }
    }
    if (first < 0) {
        return false;
    }
    std::deque<std::int32_t> queue{first};
    on[first] = 0;
    while (!queue.empty()) {
        const std::int32_t at = queue.front();
        queue.pop_front();
        const std::int32_t x = at % W, y = at / W;
        for (std::int32_t dy = -1; dy <= 1; ++dy) {
            for (std::int32_t dx = -1; dx <= 1; ++dx) {
                const std::int32_t nx = x + dx, ny = y + dy;
                if (nx >= 0 && ny >= 0 && nx < W && ny < H && on[ny * W + nx] != 0) {
                    on[ny * W + nx] = 0;
                    queue.push_back(ny * W + nx);
                }
            }
        }
    }
    // One piece when the flood from the first cell reached them all.
    return std::none_of(on.begin(), on.end(), [](std::uint8_t v) { return v != 0; });
}

} // namespace

Footprint Raster::finish(std::int64_t space) const {
    const std::int32_t W = w_ + 2, H = h_ + 2;
    // What the border reaches without crossing a marked cell is outside;
    // the rest is the design, its holes filled.
    const std::vector<std::uint8_t> outside = outside_of(on_, W, H);
    Footprint f;
    f.cell = cell_;
    f.width = width_;
    f.height = height_;
    if (max_x_ >= min_x_) {
        f.sewn_x = min_x_;
        f.sewn_y = min_y_;
        f.sewn_width = max_x_ - min_x_;
        f.sewn_height = max_y_ - min_y_;
    }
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
    if (sure_reach_ >= 0) {
        const std::int32_t sw = w_ + 2 * sm_, sh = h_ + 2 * sm_;
        f.sure.width = sw;
        f.sure.height = sh;
        f.sure.rows.resize(static_cast<std::size_t>(sh));
        for (std::int32_t y = 0; y < sh; ++y) {
            runs_of(&sure_on_[static_cast<std::size_t>(y) * static_cast<std::size_t>(sw)], sw,
                    f.sure.rows[static_cast<std::size_t>(y)]);
        }
        f.sure_margin = sm_;
        f.sure_whole = whole(f.sure);
        f.sure_core = cores(f.sure);
        f.whole_core = cores(f.sure_whole);
        // Each sewn point's own cell is marked where the reach is at least
        // half a diagonal: then the sewn points hang together as their
        // cells do.
        f.sure_joined = sure_reach_ >= std::sqrt(0.5) * c && joined(f.sure);
    }
    return f;
}

} // namespace shape
