// The row layout: designs side by side, a new row below when the hoop is full.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "merge/layout.h"

namespace {

// plan fills this without changing the run, so the fit test, the range check and the placing share
// one calculation.
struct Placement {
    std::int64_t left, top, right, bottom; // the placed extent
    std::int64_t next_x, row_y, bottom_y;  // the layout after it
    Offsets offsets;
};

// Everything in 64 bits: a wide design or a large space must not overflow.
Placement plan(const LayoutState &layout, const Options &options, const BoundingBox &box) {
    const std::int64_t w = std::int64_t{box.max_x} - box.min_x;
    const std::int64_t h = std::int64_t{box.max_y} - box.min_y;
    std::int64_t next_x = layout.next_x;
    std::int64_t row_y = layout.row_y;
    std::int64_t bottom_y = layout.bottom_y;
    // With a hoop width of 1000, a space of 20 and next_x at 700, a design 400 wide reaches 1100,
    // so it goes to x 0 with its row at bottom_y + 20.
    if (next_x + w > options.hoop_width) {
        row_y = bottom_y + options.design_space;
        next_x = 0;
    }
    // bottom_y covers the tallest design so far, so that the next row clears it.
    if (row_y + h > bottom_y) {
        bottom_y = row_y + h;
    }
    Placement p;
    p.left = next_x;
    p.right = next_x + w;
    p.top = row_y;
    p.bottom = row_y + h;
    // A box with min_x -50 placed at 100 gets dx 150.
    p.offsets.dx = next_x - box.min_x;
    p.offsets.dy = row_y - box.min_y;
    p.next_x = next_x + w + options.design_space;
    p.row_y = row_y;
    p.bottom_y = bottom_y;
    return p;
}

bool fits(std::int64_t v) {
    return v >= std::numeric_limits<std::int32_t>::min() &&
           v <= std::numeric_limits<std::int32_t>::max();
}

// A new hoop starts with an empty layout.
const LayoutState &layout_for(const Run &run, bool new_hoop) {
    // Static, because the caller gets a reference to it.
    static const LayoutState empty;
    return new_hoop ? empty : run.layout;
}

} // namespace

HoopFit hoop_fit(const Run &run, const BoundingBox &box) {
    const Options &o = run.options;
    if (o.hoop_height <= 0) {
        return HoopFit::here;
    }
    const std::int64_t w = std::int64_t{box.max_x} - box.min_x;
    const std::int64_t h = std::int64_t{box.max_y} - box.min_y;
    if (w > o.hoop_width || h > o.hoop_height) {
        return HoopFit::too_large;
    }
    // Reaching exactly the height still fits.
    if (!run.merged.empty() && plan(run.layout, o, box).bottom > o.hoop_height) {
        // Never the answer while run.merged is empty: a design that fits the hoop by itself needs
        // no further one.
        return HoopFit::new_hoop;
    }
    return HoopFit::here;
}

// Has to hold before place_design, which narrows the layout to 32 bits without checking.
bool placement_in_range(const Run &run, const BoundingBox &box, bool new_hoop) {
    const Placement p = plan(layout_for(run, new_hoop), run.options, box);
    return fits(p.left) && fits(p.right) && fits(p.top) && fits(p.bottom) && fits(p.next_x) &&
           fits(p.row_y) && fits(p.bottom_y);
}

Offsets planned_offsets(const Run &run, const BoundingBox &box, bool new_hoop) {
    return plan(layout_for(run, new_hoop), run.options, box).offsets;
}

// Plans from run.layout as it stands, so the offsets match those planned for a new hoop only once
// that layout has been emptied.
Offsets place_design(Run &run, const BoundingBox &box) {
    const Placement p = plan(run.layout, run.options, box);
    run.layout.next_x = static_cast<std::int32_t>(p.next_x);
    run.layout.row_y = static_cast<std::int32_t>(p.row_y);
    run.layout.bottom_y = static_cast<std::int32_t>(p.bottom_y);
    return p.offsets;
}

LayoutExtent layout_extent(const std::vector<MergedDesign> &designs) {
    LayoutExtent e;
    for (const MergedDesign &d : designs) {
        if (!d.placed) {
            continue;
        }
        // The first placed box replaces the all-zero one, which would otherwise pull the point 0,
        // 0 into the extent.
        if (e.designs++ == 0) {
            e.box = d.box;
        }
        e.box.min_x = std::min(e.box.min_x, d.box.min_x);
        e.box.min_y = std::min(e.box.min_y, d.box.min_y);
        e.box.max_x = std::max(e.box.max_x, d.box.max_x);
        e.box.max_y = std::max(e.box.max_y, d.box.max_y);
    }
    return e;
}
