#include "plan/row_layout.h"

#include <algorithm>
#include <limits>

namespace {

struct Placed {
    std::int64_t left, top, right, bottom; // the placed extent
    std::int64_t next_x, row_y, bottom_y;  // the layout after it
    Offsets offsets;
};

// Everything in 64 bits: a wide design or a large space must not overflow.
Placed plan(const RowLayout &layout, const Hoop &hoop, std::int32_t space, const BoundingBox &box) {
    const std::int64_t w = box_width(box);
    const std::int64_t h = box_height(box);
    std::int64_t next_x = layout.next_x;
    std::int64_t row_y = layout.row_y;
    std::int64_t bottom_y = layout.bottom_y;
    // In a hoop of known height, a negative space lets designs overlap but
    // never takes one past the row's start or the hoop's first row.
    const bool inside = hoop.height > 0;
    if (inside) {
        next_x = std::max<std::int64_t>(next_x, 0);
    }
    if (next_x + w > hoop.width) {
        row_y = bottom_y + space;
        next_x = 0;
        if (inside) {
            row_y = std::max<std::int64_t>(row_y, 0);
        }
    }
    if (row_y + h > bottom_y) {
        bottom_y = row_y + h;
    }
    Placed p;
    p.left = next_x;
    p.right = next_x + w;
    p.top = row_y;
    p.bottom = row_y + h;
    p.offsets.dx = next_x - box.min_x;
    p.offsets.dy = row_y - box.min_y;
    p.next_x = next_x + w + space;
    p.row_y = row_y;
    p.bottom_y = bottom_y;
    return p;
}

bool fits(std::int64_t v) {
    return v >= std::numeric_limits<std::int32_t>::min() &&
           v <= std::numeric_limits<std::int32_t>::max();
}

} // namespace

RowPlace place_in_rows(const RowLayout &layout, const Hoop &hoop, std::int32_t space,
                       const BoundingBox &box) {
    const Placed p = plan(layout, hoop, space, box);
    RowPlace r;
    r.offsets = p.offsets;
    r.in_range = fits(p.left) && fits(p.right) && fits(p.top) && fits(p.bottom) && fits(p.next_x) &&
                 fits(p.row_y) && fits(p.bottom_y);
    if (r.in_range) {
        r.after = RowLayout{static_cast<std::int32_t>(p.next_x), static_cast<std::int32_t>(p.row_y),
                            static_cast<std::int32_t>(p.bottom_y)};
    }
    return r;
}

HoopFit hoop_fit(const RowLayout &layout, const Hoop &hoop, std::int32_t space,
                 const BoundingBox &box, bool holds_designs) {
    if (hoop.height <= 0) {
        return HoopFit::here;
    }
    if (!hoop.holds(box_width(box), box_height(box))) {
        return HoopFit::too_large;
    }
    // Reaching exactly the height still fits.
    if (holds_designs && plan(layout, hoop, space, box).bottom > hoop.height) {
        return HoopFit::new_hoop;
    }
    return HoopFit::here;
}
