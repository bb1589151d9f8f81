#include "plan/nest.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace shape {

namespace {

// A hoop's cells, a margin on every side, and for each cell how many free
// cells run from it to the right: a stretch of a footprint fits where the
// run at its start is at least as long.
class Bin {
  public:
    Bin(std::int32_t width, std::int32_t height, std::int32_t margin)
        : w_(width), h_(height), m_(margin), pw_(width + 2 * margin), ph_(height + 2 * margin),
          used_(static_cast<std::size_t>(pw_) * static_cast<std::size_t>(ph_), 0),
          run_(used_.size()) {
        for (std::int32_t y = 0; y < ph_; ++y) {
            refresh(y);
        }
    }

    // The lowest and then leftmost place for `f`, its stitched cells inside
    // the hoop; false when there is none or the steps ran out.
    bool lowest(const Footprint &f, std::uint64_t &steps, std::int32_t &at_x,
                std::int32_t &at_y) const {
        const std::int32_t sw = f.stitched.width, sh = f.stitched.height;
        for (std::int32_t y = 0; y + sh <= h_; ++y) {
            for (std::int32_t x = 0; x + sw <= w_;) {
                if (steps == 0) {
                    return false;
                }
                --steps;
                const std::int32_t skip = clash(f, x, y);
                if (skip == 0) {
                    at_x = x;
                    at_y = y;
                    return true;
                }
                x += skip;
            }
        }
        return false;
    }

    void take(const Footprint &f, std::int32_t x, std::int32_t y) {
        for (std::int32_t r = 0; r < f.stitched.height; ++r) {
            const std::int32_t row = y + m_ + r;
            for (const Run &run : f.stitched.rows[static_cast<std::size_t>(r)]) {
                for (std::int32_t c = run.from; c <= run.to; ++c) {
                    used_[index(x + m_ + c, row)] = 1;
                }
            }
            refresh(row);
        }
    }

    std::uint32_t stitches = 0;

  private:
    std::size_t index(std::int32_t x, std::int32_t y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(pw_) +
               static_cast<std::size_t>(x);
    }
    void refresh(std::int32_t y) {
        std::int32_t free = 0;
        for (std::int32_t x = pw_; x-- > 0;) {
            free = used_[index(x, y)] ? 0 : free + 1;
            run_[index(x, y)] = free;
        }
    }
    // 0 where the grown footprint at (x, y) covers no used cell; else how
    // far right the next place that may not clash on the same stretch is.
    std::int32_t clash(const Footprint &f, std::int32_t x, std::int32_t y) const {
        const Cells &g = f.grown;
        for (std::int32_t r = 0; r < g.height; ++r) {
            for (const Run &run : g.rows[static_cast<std::size_t>(r)]) {
                const std::int32_t free = run_[index(x + run.from, y + r)];
                if (free < run.to - run.from + 1) {
                    return free + 1;
                }
            }
        }
        return 0;
    }

    std::int32_t w_, h_, m_, pw_, ph_;
    std::vector<std::uint8_t> used_;
    std::vector<std::int32_t> run_;
};

// The lowest and then leftmost place of the turns the item may take, the
// fewest quarters among equals; false where none fits (or the steps ran
// out, which leaves `steps` at 0).
bool best_turn(const Bin &bin, const ShapeItem &it, std::uint64_t &steps, std::int32_t &at_x,
               std::int32_t &at_y, int &quarters) {
    quarters = -1;
    for (int q = 0; q < 4; ++q) {
        std::int32_t x = 0, y = 0;
        if (it.turns[q] != nullptr && bin.lowest(*it.turns[q], steps, x, y) &&
            (quarters < 0 || y < at_y || (y == at_y && x < at_x))) {
            at_x = x;
            at_y = y;
            quarters = q;
        }
    }
    return quarters >= 0;
}

} // namespace

const Footprint *any_turn(const ShapeItem &it) {
    for (const Footprint *f : it.turns) {
        if (f != nullptr) {
            return f;
        }
    }
    return nullptr;
}

ShapeArrangement nest(const std::vector<ShapeItem> &items, const Hoop &hoop,
                      std::uint32_t stitch_limit, std::uint64_t steps) {
    ShapeArrangement out;
    out.places.resize(items.size());
    if (items.empty()) {
        out.done = true;
        return out;
    }
    const Footprint *sample = any_turn(items.front());
    if (sample == nullptr) {
        return out;
    }
    const std::int64_t cell = sample->cell;
    const std::int32_t margin = sample->margin;
    const auto w = static_cast<std::int32_t>(hoop.width / cell);
    const auto h = static_cast<std::int32_t>(hoop.height / cell);
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    std::vector<std::int64_t> area(items.size(), 0);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Footprint *f = any_turn(items[i]);
        if (f == nullptr || f->cell != cell || f->margin != margin) {
            return out;
        }
        area[i] = f->stitched.count();
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return area[a] > area[b]; });
    std::vector<Bin> bins;
    for (std::size_t i : order) {
        const ShapeItem &it = items[i];
        bool placed = false;
        for (std::size_t b = 0; b <= bins.size() && !placed; ++b) {
            if (b == bins.size()) {
                bins.emplace_back(w, h, margin);
            }
            Bin &bin = bins[b];
            if (bin.stitches + std::uint64_t{it.stitches} > stitch_limit) {
                continue;
            }
            std::int32_t best_x = 0, best_y = 0;
            int best_q = -1;
            const bool fits = best_turn(bin, it, steps, best_x, best_y, best_q);
            if (steps == 0) {
                out.out_of_steps = true;
                return out;
            }
            if (!fits) {
                if (b + 1 == bins.size() && bins.back().stitches == 0) {
                    return out; // fits no hoop at all
                }
                continue;
            }
            bin.take(*it.turns[best_q], best_x, best_y);
            bin.stitches += it.stitches;
            out.places[i] = ShapePlace{b, best_x * cell, best_y * cell, best_q};
            placed = true;
        }
    }
    out.hoops = bins.size();
    out.done = true;
    return out;
}

ShapeArrangement fill_by_shape(const ShapeItem &item, const Hoop &hoop, std::uint32_t stitch_limit,
                               std::uint32_t most, std::uint64_t steps) {
    // Copies alike go where the copy before could not: one hoop, filled
    // copy by copy at each one's lowest place, until one finds none.
    ShapeArrangement out;
    const Footprint *sample = any_turn(item);
    if (sample == nullptr) {
        return out;
    }
    Bin bin(static_cast<std::int32_t>(hoop.width / sample->cell),
            static_cast<std::int32_t>(hoop.height / sample->cell), sample->margin);
    while (out.places.size() < most &&
           bin.stitches + std::uint64_t{item.stitches} <= stitch_limit) {
        std::int32_t best_x = 0, best_y = 0;
        int best_q = -1;
        const bool fits = best_turn(bin, item, steps, best_x, best_y, best_q);
        if (steps == 0) {
            return ShapeArrangement{};
        }
        if (!fits) {
            break;
        }
        bin.take(*item.turns[best_q], best_x, best_y);
        bin.stitches += item.stitches;
        out.places.push_back(ShapePlace{0, best_x * sample->cell, best_y * sample->cell, best_q});
    }
    out.hoops = out.places.empty() ? 0 : 1;
    out.done = !out.places.empty();
    return out;
}

std::size_t threads_loaded(const std::vector<std::vector<std::uint32_t>> &colours,
                           const std::vector<std::size_t> &hoop_of) {
    std::vector<std::pair<std::size_t, std::uint32_t>> used;
    for (std::size_t i = 0; i < colours.size() && i < hoop_of.size(); ++i) {
        for (std::uint32_t c : colours[i]) {
            used.emplace_back(hoop_of[i], c);
        }
    }
    std::sort(used.begin(), used.end());
    return static_cast<std::size_t>(std::unique(used.begin(), used.end()) - used.begin());
}

} // namespace shape
