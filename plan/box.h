// A design's extent and the move that places it: the values every planner
// takes and returns.
#pragma once

#include <cstdint>

struct BoundingBox {
    std::int32_t min_x = 1000000;
    std::int32_t min_y = 1000000;
    std::int32_t max_x = -1000000;
    std::int32_t max_y = -1000000;
};

struct Offsets {
    // Wider than a coordinate: only the shifted coordinates must fit 32 bits.
    std::int64_t dx = 0;
    std::int64_t dy = 0;
};

// The box moved by the offsets; a placement that was checked keeps it in range.
BoundingBox shifted(const BoundingBox &b, Offsets o);
// The box grown to hold `other`.
void take_in(BoundingBox &box, const BoundingBox &other);

// Whether every point of `inner` is inside `outer`.
inline bool inside_box(const BoundingBox &inner, const BoundingBox &outer) {
    return inner.min_x >= outer.min_x && inner.min_y >= outer.min_y && inner.max_x <= outer.max_x &&
           inner.max_y <= outer.max_y;
}
inline std::int64_t box_width(const BoundingBox &b) {
    return std::int64_t{b.max_x} - b.min_x;
}
inline std::int64_t box_height(const BoundingBox &b) {
    return std::int64_t{b.max_y} - b.min_y;
}
