/*
 * Checks how designs are laid out in rows and when a hoop counts as full, by comparing
 * place_in_rows and hoop_fit with numbers worked out by hand. The state is a RowLayout: where the
 * next design starts, where its row starts and how far the rows reach so far. A placement returns
 * the layout that follows it, and the caller must pass that on to the next call. The sequence
 * tests do so through run_steps, while the range and fit tables give each case a starting layout
 * of its own.
 */
#include <gtest/gtest.h>

#include <climits>

#include "plan/row_layout.h"

namespace {

// Takes both x limits first, then both y limits, not two corners: box(-20, 30, -10, 10) is 50 wide
// and 20 high.
BoundingBox box(std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1) {
    BoundingBox b;
    b.min_x = x0;
    b.max_x = x1;
    b.min_y = y0;
    b.max_y = y1;
    return b;
}

// A table row reads dx, dy, next_x, row_y, bottom_y: the offsets of this design, then the layout
// it leaves behind. That layout is the start of the next step, so changing one box can shift the
// numbers of the steps below it.
struct PlaceStep {
    const char *name;
    BoundingBox box;
    std::int64_t dx, dy;
    std::int32_t next_x, row_y, bottom_y;
};

void run_steps(std::int32_t width, std::int32_t space, const std::vector<PlaceStep> &steps) {
    // A height of 0 makes the hoop a width only, so nothing but the width decides where a row
    // ends.
    const Hoop hoop{width, 0};
    RowLayout layout;
    for (const PlaceStep &s : steps) {
        const RowPlace p = place_in_rows(layout, hoop, space, s.box);
        // Leaves run_steps at the first placement out of range, since the steps after it would
        // start from its result. The EXPECT checks below let the remaining steps run.
        ASSERT_TRUE(p.in_range) << s.name;
        EXPECT_EQ(p.offsets.dx, s.dx) << s.name;
        EXPECT_EQ(p.offsets.dy, s.dy) << s.name;
        layout = p.after;
        EXPECT_EQ(layout.next_x, s.next_x) << s.name;
        EXPECT_EQ(layout.row_y, s.row_y) << s.name;
        EXPECT_EQ(layout.bottom_y, s.bottom_y) << s.name;
    }
}

TEST(PlaceDesign, FollowsTheWorkedExample) {
    // D1 is moved by 20, 10 to bring its corner to 0, 0 and leaves next_x at 50 + 5 = 55. D2 ends
    // at 55 + 40 = 95 and stays in the row. D3 would end at 130, so its row starts at the lowest
    // edge plus the space, 30 + 5 = 35, and dy is 35 - (-5) = 40.
    run_steps(100, 5,
              {
                  {"D1 starts the first row", box(-20, 30, -10, 10), 20, 10, 55, 0, 20},
                  {"D2 fits beside it", box(0, 40, 0, 30), 55, 0, 100, 0, 30},
                  {"D3 overflows into a new row", box(5, 35, -5, 5), -5, 40, 35, 35, 45},
              });
}

TEST(PlaceDesign, FitTestLeavesOutTheSpaceAfterTheDesign) {
    // The second design ends at 55 + 45 = 100, exactly the width, though next_x becomes 105 with
    // the space. From 105 even a design of width 0 is past the hoop and goes to a row at 10 + 5 =
    // 15.
    run_steps(100, 5,
              {
                  {"first", box(0, 50, 0, 10), 0, 0, 55, 0, 10},
                  {"45 wide at 55 still fits", box(0, 45, 0, 10), 55, 0, 105, 0, 10},
                  {"the next starts a new row", box(0, 0, 0, 10), 0, 15, 5, 15, 25},
              });
}

TEST(PlaceDesign, TooWideDesignsAlwaysStartANewRow) {
    // Even in an empty layout the 150 wide design opens a new row, so it lands at y = 0 + 5 rather
    // than 0. It leaves next_x at 155, which pushes the following design to a row at 15 + 5 = 20.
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

TEST(PlaceDesign, ANegativeSpaceInAHoopNeverLeavesItsEdges) {
    // 20 wide designs with a space of -50 in a 100 x 100 hoop: each would
    // start 30 left of the one before; they stay at the row's start.
    const Hoop hoop{100, 100};
    RowLayout layout;
    for (int k = 0; k < 6; ++k) {
        const RowPlace p = place_in_rows(layout, hoop, -50, box(0, 20, 0, 10));
        ASSERT_TRUE(p.in_range);
        EXPECT_EQ(p.offsets.dx, 0) << k;
        EXPECT_EQ(p.offsets.dy, 0) << k;
        layout = p.after;
    }
    // A new row starts no lower than the first.
    layout = RowLayout{90, 0, 10};
    // 90 + 20 is past the width, and the new row would start at 10 - 50 = -40; it is held at 0.
    const RowPlace p = place_in_rows(layout, hoop, -50, box(0, 20, 0, 10));
    EXPECT_EQ(p.offsets.dx, 0);
    EXPECT_EQ(p.offsets.dy, 0);
    // Without a height the hoop is only a width: the old rows stand.
    const RowPlace open =
        place_in_rows(RowLayout{-30, 0, 10}, Hoop{100, 0}, -50, box(0, 20, 0, 10));
    EXPECT_EQ(open.offsets.dx, -30);
}

struct RangeCase {
    const char *name;
    std::int64_t hoop;
    std::int32_t space;
    RowLayout start;
    BoundingBox box;
    bool in_range;
};

TEST(PlacementInRange, RefusesAnythingThatLeavesThe32BitRange) {
    // Wider than 32 bits can hold, so the hoop's width has to stay a 64-bit value up to the
    // comparison with the row's end.
    const std::int64_t wide = std::int64_t{INT_MAX} * 4;
    const RangeCase cases[] = {
        {"full range at the origin fits", INT_MAX, 0, {}, box(0, INT_MAX, 0, INT_MAX), true},
        {"width past the range", INT_MAX, 0, {}, box(INT_MIN, INT_MAX, 0, 0), false},
        {"height past the range", INT_MAX, 0, {}, box(0, 0, -1, INT_MAX), false},
        {"next_x with the space overflows", INT_MAX, 1, {}, box(0, INT_MAX, 0, 0), false},
        {"new row below the lowest row", 10, 1, {0, 0, INT_MAX}, box(0, 20, 0, 0), false},
        {"negative space below INT_MIN", 10, INT_MIN, {0, 0, -1}, box(0, 20, 0, 0), false},
        {"bottom fits exactly", 10, 0, {0, 0, INT_MAX - 5}, box(0, 20, 0, 5), true},
        {"bottom one past", 10, 0, {0, 0, INT_MAX - 5}, box(0, 20, 0, 6), false},
        // A hoop wider than any coordinate keeps the row going: its end,
        // not a new row, is what leaves the range.
        {"a wider hoop's row past it", wide, 0, {INT_MAX - 10, 0, 0}, box(0, 20, 0, 0), false},
        {"its row reaching the range's end", wide, 0, {INT_MAX - 20, 0, 0}, box(0, 20, 0, 0), true},
    };
    // Each case is one placement from its own layout. In the wide hoop, INT_MAX - 10 + 20 is still
    // within the width, so the row goes on and the placement is refused; a new row at x = 0 would
    // have hidden that.
    for (const RangeCase &c : cases) {
        EXPECT_EQ(place_in_rows(c.start, Hoop{c.hoop, 0}, c.space, c.box).in_range, c.in_range)
            << c.name;
    }
}

struct FitCase {
    const char *name;
    Hoop hoop;
    std::int32_t space;
    RowLayout start;
    bool holds_designs;
    BoundingBox box;
    HoopFit fit;
};

TEST(HoopFit, ANewHoopOnlyWhereTheHeightIsFullAndTheFileHoldsDesigns) {
    // With 5 of space after a lowest edge of 40, a new row starts at 45: a height of 35 ends at 80
    // and fits, 36 ends at 81 and asks for a new hoop. The 60 wide design ends at 40 + 60 = 100,
    // so it stays in its row and needs only 40 of the height.
    const FitCase cases[] = {
        {"a width only holds anything", {100, 0}, 0, {}, true, box(0, 500, 0, 500), HoopFit::here},
        {"wider than the hoop", {100, 80}, 0, {}, false, box(0, 101, 0, 10), HoopFit::too_large},
        {"taller than the hoop", {100, 80}, 0, {}, false, box(0, 10, 0, 81), HoopFit::too_large},
        {"exactly the hoop", {100, 80}, 0, {}, false, box(0, 100, 0, 80), HoopFit::here},
        {"reaches the height exactly",
         {100, 80},
         5,
         {60, 0, 40},
         true,
         box(0, 50, 0, 35),
         HoopFit::here},
        {"one past the height",
         {100, 80},
         5,
         {60, 0, 40},
         true,
         box(0, 50, 0, 36),
         HoopFit::new_hoop},
        {"past the height in an empty file",
         {100, 80},
         5,
         {60, 0, 40},
         false,
         box(0, 50, 0, 36),
         HoopFit::here},
        {"beside in the row it fits",
         {100, 80},
         5,
         {40, 0, 40},
         true,
         box(0, 60, 0, 40),
         HoopFit::here},
    };
    for (const FitCase &c : cases) {
        EXPECT_EQ(hoop_fit(c.start, c.hoop, c.space, c.box, c.holds_designs), c.fit) << c.name;
    }
}

} // namespace
