#include <gtest/gtest.h>

#include <climits>

#include "design/memory_storage.h"
#include "merge/layout.h"

namespace {

BoundingBox box(std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1) {
    BoundingBox b;
    b.min_x = x0;
    b.max_x = x1;
    b.min_y = y0;
    b.max_y = y1;
    return b;
}

struct PlaceStep {
    const char *name;
    BoundingBox box;
    std::int64_t dx, dy;
    std::int32_t next_x, row_y, bottom_y;
};

void run_steps(std::int32_t hoop, std::int32_t space, const std::vector<PlaceStep> &steps) {
    MemoryStorage storage;
    Run run(storage);
    run.options.hoop_width = hoop;
    run.options.design_space = space;
    for (const PlaceStep &s : steps) {
        ASSERT_TRUE(placement_in_range(run, s.box)) << s.name;
        Offsets o = place_design(run, s.box);
        EXPECT_EQ(o.dx, s.dx) << s.name;
        EXPECT_EQ(o.dy, s.dy) << s.name;
        EXPECT_EQ(run.layout.next_x, s.next_x) << s.name;
        EXPECT_EQ(run.layout.row_y, s.row_y) << s.name;
        EXPECT_EQ(run.layout.bottom_y, s.bottom_y) << s.name;
    }
}

TEST(PlaceDesign, FollowsTheWorkedExample) {
    run_steps(100, 5,
              {
                  {"D1 starts the first row", box(-20, 30, -10, 10), 20, 10, 55, 0, 20},
                  {"D2 fits beside it", box(0, 40, 0, 30), 55, 0, 100, 0, 30},
                  {"D3 overflows into a new row", box(5, 35, -5, 5), -5, 40, 35, 35, 45},
              });
}

TEST(PlaceDesign, FitTestLeavesOutTheSpaceAfterTheDesign) {
    run_steps(100, 5,
              {
                  {"first", box(0, 50, 0, 10), 0, 0, 55, 0, 10},
                  {"45 wide at 55 still fits", box(0, 45, 0, 10), 55, 0, 105, 0, 10},
                  {"the next starts a new row", box(0, 0, 0, 10), 0, 15, 5, 15, 25},
              });
}

TEST(PlaceDesign, TooWideDesignsAlwaysStartANewRow) {
    run_steps(100, 5,
              {
                  {"first design too wide", box(0, 150, 0, 10), 0, 5, 155, 5, 15},
                  {"right after it, even width 0", box(7, 7, 3, 8), -7, 17, 5, 20, 25},
                  {"too wide right after a new row", box(0, 101, 0, 1), 0, 30, 106, 30, 31},
              });
}

TEST(PlaceDesign, NegativeSpaceOverlapsNeighbours) {
    run_steps(100, -10,
              {
                  {"first", box(0, 40, 0, 20), 0, 0, 30, 0, 20},
                  {"overlaps the first by 10", box(0, 40, 0, 20), 30, 0, 60, 0, 20},
                  {"new row moves up by 10", box(0, 50, 0, 20), 0, 10, 40, 10, 30},
              });
}

struct RangeCase {
    const char *name;
    std::int32_t hoop, space;
    LayoutState start;
    BoundingBox box;
    bool in_range;
};

TEST(PlacementInRange, RefusesAnythingThatLeavesThe32BitRange) {
    const RangeCase cases[] = {
        {"full range at the origin fits", INT_MAX, 0, {}, box(0, INT_MAX, 0, INT_MAX), true},
        {"width past the range", INT_MAX, 0, {}, box(INT_MIN, INT_MAX, 0, 0), false},
        {"height past the range", INT_MAX, 0, {}, box(0, 0, -1, INT_MAX), false},
        {"next_x with the space overflows", INT_MAX, 1, {}, box(0, INT_MAX, 0, 0), false},
        {"new row below the lowest row", 10, 1, {0, 0, INT_MAX}, box(0, 20, 0, 0), false},
        {"negative space below INT_MIN", 10, INT_MIN, {0, 0, -1}, box(0, 20, 0, 0), false},
        {"bottom fits exactly", 10, 0, {0, 0, INT_MAX - 5}, box(0, 20, 0, 5), true},
        {"bottom one past", 10, 0, {0, 0, INT_MAX - 5}, box(0, 20, 0, 6), false},
    };
    for (const RangeCase &c : cases) {
        MemoryStorage storage;
        ::Run run(storage);
        run.options.hoop_width = c.hoop;
        run.options.design_space = c.space;
        run.layout = c.start;
        EXPECT_EQ(placement_in_range(run, c.box), c.in_range) << c.name;
    }
}

} // namespace
