/*
 * Moves bounding boxes by 64-bit offsets and merges them edge by edge.
 */
#include "plan/box.h"

#include <algorithm>

BoundingBox shifted(const BoundingBox &b, Offsets o) {
    return BoundingBox{
        static_cast<std::int32_t>(b.min_x + o.dx), static_cast<std::int32_t>(b.min_y + o.dy),
        static_cast<std::int32_t>(b.max_x + o.dx), static_cast<std::int32_t>(b.max_y + o.dy)};
}

// A default box is inside out, so the first box within ±1000000 replaces it.
void take_in(BoundingBox &box, const BoundingBox &other) {
    box.min_x = std::min(box.min_x, other.min_x);
    box.min_y = std::min(box.min_y, other.min_y);
    box.max_x = std::max(box.max_x, other.max_x);
    box.max_y = std::max(box.max_y, other.max_y);
}
