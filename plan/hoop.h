// The hoop every planner places designs in: its sewing field, and the few
// questions each of them asks of it.
#pragma once

#include <algorithm>
#include <cstdint>

// The sewing field's width and height in design units; height 0 where the
// hoop is a width only. Wider than a coordinate, as the planners work: a
// side of 32 bits with a space or a gap added does not overflow.
struct Hoop {
    std::int64_t width = 0, height = 0;

    // Whether a w by h box lies within the field; reaching its edge still does.
    // Turned a quarter, the box asks holds(h, w).
    bool holds(std::int64_t w, std::int64_t h) const { return w <= width && h <= height; }

    // Whether an aw by ah and a bw by bh box lie within it together, side
    // by side or one above the other, `space` apart.
    bool holds_pair(std::int64_t aw, std::int64_t ah, std::int64_t bw, std::int64_t bh,
                    std::int64_t space) const {
        return holds(aw + space + bw, std::max(ah, bh)) || holds(std::max(aw, bw), ah + space + bh);
    }

    // The field `by` wider and `by` taller (smaller where `by` is negative).
    Hoop grown(std::int64_t by) const { return Hoop{width + by, height + by}; }

    std::int64_t area() const { return width * height; }
};
