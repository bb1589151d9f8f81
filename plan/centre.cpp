#include "plan/centre.h"

#include <limits>

namespace {

std::int64_t middle(std::int64_t low, std::int64_t high) {
    const std::int64_t sum = low + high;
    return sum >= 0 ? sum / 2 : -((-sum + 1) / 2);
}

std::int64_t centring(std::int64_t low, std::int64_t high, std::int64_t field) {
    std::int64_t move = field / 2 - middle(low, high);
    move = low + move < 0 ? -low : move;
    // Only an extent that spans the whole 32-bit range would need this.
    const std::int64_t top = std::numeric_limits<std::int32_t>::max();
    return high + move > top ? top - high : move;
}

} // namespace

Offsets centre_in_field(const BoundingBox &extent, std::int32_t width, std::int32_t height) {
    if (height <= 0) {
        width = large_field_width;
        height = large_field_height;
    }
    return Offsets{centring(extent.min_x, extent.max_x, width),
                   centring(extent.min_y, extent.max_y, height)};
}
