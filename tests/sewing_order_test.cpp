// The sewing order of a sorted hoop on its own: blocks and boxes in, an
// order and its cost out.
#include <gtest/gtest.h>

#include "plan/sewing_order.h"

namespace {

BoundingBox box(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    return BoundingBox{x0, y0, x1, y1};
}

TEST(SewingOrder, DesignsWhoseBoxesOverlapAreOneUnit) {
    struct Case {
        const char *name;
        std::vector<BoundingBox> boxes;
        std::vector<std::size_t> units;
    };
    const Case cases[] = {
        {"apart", {box(0, 0, 10, 10), box(20, 0, 30, 10)}, {0, 1}},
        {"overlapping", {box(0, 0, 10, 10), box(5, 5, 15, 15)}, {0, 0}},
        {"touching edges do not overlap", {box(0, 0, 10, 10), box(10, 0, 20, 10)}, {0, 1}},
        {"side by side in x, apart in y", {box(0, 0, 10, 10), box(5, 20, 15, 30)}, {0, 1}},
        {"a chain through the middle one",
         {box(0, 0, 10, 10), box(40, 0, 50, 10), box(8, 0, 42, 5)},
         {0, 0, 0}},
        // Numbered by their first design, whatever the boxes' order in x.
        {"numbered by the first design",
         {box(50, 0, 60, 10), box(0, 0, 10, 10), box(55, 5, 65, 15)},
         {0, 1, 0}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(units_of(c.boxes), c.units) << c.name;
    }
}

// A block of one colour that starts and ends at one point.
Block patch(std::size_t design, int key, std::int32_t x) {
    Block b{};
    b.design = design;
    b.key = key;
    b.starts_with_stitch = true;
    b.first_x = b.last_x = x;
    b.inner.stitch(x, 0);
    b.stitch_x = x;
    return b;
}

TEST(SewingOrder, ColoursAreGatheredAcrossUnitsAndTheMovesCounted) {
    // Three designs apart, red, blue, red: sorted, the reds are sewn one
    // after the other, one change fewer, and the moved block is reached by
    // a jump.
    constexpr std::int32_t mm = 1536;
    const std::vector<Block> blocks = {patch(0, 0, 0), patch(1, 1, 100 * mm),
                                       patch(2, 0, 200 * mm)};
    const std::vector<std::size_t> order = planned_order(blocks, {0, 1, 2});
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(blocks[order[0]].key, blocks[order[1]].key);
    const SewingCost plain = cost_of(blocks, {0, 1, 2}, 3);
    const SewingCost sorted = cost_of(blocks, order, 3);
    EXPECT_EQ(plain.changes, 2u);
    EXPECT_EQ(sorted.changes, 1u);
    // Every block after the first starts elsewhere than the one before ends.
    EXPECT_EQ(plain.stitches, 5u);
    EXPECT_EQ(sorted.stitches, 5u);
    // The moves between them are jumps to cut (each over 3 mm).
    EXPECT_EQ(plain.jumps.count, 2u);
    EXPECT_DOUBLE_EQ(plain.jumps.length, 200 * mm);
    EXPECT_EQ(sorted.jumps.count, 2u);
    // One design's blocks keep their order: a unit is never reordered.
    const std::vector<std::size_t> one_unit = planned_order(blocks, {0, 0, 0});
    EXPECT_EQ(one_unit, (std::vector<std::size_t>{0, 1, 2}));
}

} // namespace
