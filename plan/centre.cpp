#include "plan/centre.h"

#include <initializer_list>
#include <limits>

namespace {

// Rounds down for negative sums too, where plain division would go towards zero: -3 gives -2.
std::int64_t middle(std::int64_t low, std::int64_t high) {
    const std::int64_t sum = low + high;
    return sum >= 0 ? sum / 2 : -((-sum + 1) / 2);
}

std::int64_t centring(std::int64_t low, std::int64_t high, std::int64_t field) {
    std::int64_t move = field / 2 - middle(low, high);
    // An extent larger than its field starts at 0 and overhangs the high side: 0..120 in 100 would
    // move by -10, but stays.
    move = low + move < 0 ? -low : move;
    // Only an extent that spans the whole 32-bit range would need this.
    const std::int64_t top = std::numeric_limits<std::int32_t>::max();
    return high + move > top ? top - high : move;
}

} // namespace

namespace {

// The field a file is centred in: the large one for a hoop of a width only.
Hoop field_of(const Hoop &hoop) {
    return hoop.height <= 0 ? Hoop{large_field_width, large_field_height} : hoop;
}

} // namespace

Offsets centre_in_field(const BoundingBox &extent, const Hoop &hoop) {
    const Hoop field = field_of(hoop);
    return Offsets{centring(extent.min_x, extent.max_x, field.width),
                   centring(extent.min_y, extent.max_y, field.height)};
}

namespace {

std::int64_t on_grid(std::int64_t exact, std::int64_t low, std::int64_t high, std::int64_t field,
                     std::int64_t grid) {
    const auto floor_to = [&](std::int64_t v) {
        const std::int64_t r = v % grid;
        return r < 0 ? v - r - grid : v - r;
    };
    // The moves that keep the extent within 0..field.
    const std::int64_t least = -low, most = field - high;
    const std::int64_t down = floor_to(exact), up = down + grid;
    const std::int64_t nearest = exact - down <= up - exact ? down : up;
    // The nearer step goes first, the lower on a tie: with grid 5, exact 7 tries 5, then 10.
    for (std::int64_t m : {nearest, nearest == down ? up : down}) {
        if (m >= least && m <= most) {
            return m;
        }
    }
    // Neither step fits, so this move may lie off the grid.
    return exact;
}

} // namespace

Offsets centre_on_grid(const BoundingBox &extent, const Hoop &hoop, std::int64_t grid) {
    const Offsets exact = centre_in_field(extent, hoop);
    const Hoop field = field_of(hoop);
    return Offsets{on_grid(exact.dx, extent.min_x, extent.max_x, field.width, grid),
                   on_grid(exact.dy, extent.min_y, extent.max_y, field.height, grid)};
}
