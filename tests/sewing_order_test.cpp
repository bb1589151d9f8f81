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

// Designs whose boxes overlap, by whether their stitches meet: a square of
// half a millimetre sewn by both, wherever a segment only grazes it.
TEST(SewingOrder, DesignsWhoseStitchesDoNotMeetAreApart) {
    constexpr std::int32_t mm = 1536;
    struct Stitch {
        std::int32_t x0, y0, x1, y1;
    };
    struct Case {
        const char *name;
        std::vector<Stitch> a, b;
        bool one_unit;
    };
    const Case cases[] = {
        {"crossing", {{0, 0, 20 * mm, 20 * mm}}, {{0, 20 * mm, 20 * mm, 0}}, true},
        {"side by side, 2 mm apart", {{0, 0, 20 * mm, 0}}, {{0, 2 * mm, 20 * mm, 2 * mm}}, false},
        {"side by side, a tenth of a millimetre apart",
         {{0, 0, 20 * mm, 0}},
         {{0, mm / 10, 20 * mm, mm / 10}},
         true},
        {"a point on another's stitch",
         {{0, 0, 20 * mm, 20 * mm}},
         {{7 * mm, 7 * mm, 7 * mm, 7 * mm}},
         true},
        // Steep and shallow, through few columns: every square between.
        {"a steep stitch crossing a flat one",
         {{5 * mm, 0, 5 * mm + 1, 20 * mm}},
         {{0, 13 * mm, 20 * mm, 13 * mm + 1}},
         true},
        {"a long diagonal across a stitch it only nears",
         {{0, 0, 20 * mm, 10 * mm}},
         {{10 * mm, 5 * mm + 2 * mm, 10 * mm, 20 * mm}},
         false},
        // Interlocked: an L in the corner of another turned over.
        {"two Ls whose boxes overlap",
         {{0, 0, 30 * mm, 0}, {0, 0, 0, 30 * mm}},
         {{2 * mm, 30 * mm, 32 * mm, 30 * mm}, {32 * mm, 2 * mm, 32 * mm, 30 * mm}},
         false},
        {"below zero too", {{-9 * mm, -9 * mm, -mm, -mm}}, {{-9 * mm, -mm, -mm, -9 * mm}}, true},
    };
    for (const Case &c : cases) {
        std::vector<SewnCells> sewn(2);
        // One box for both: only the stitches tell them apart.
        const std::vector<BoundingBox> boxes(2, box(-10 * mm, -10 * mm, 40 * mm, 40 * mm));
        const std::vector<Stitch> *of[] = {&c.a, &c.b};
        for (std::size_t d = 0; d < 2; ++d) {
            for (const Stitch &s : *of[d]) {
                sewn[d].segment(s.x0, s.y0, s.x1, s.y1);
            }
        }
        const std::vector<std::size_t> units = units_of(boxes, &sewn);
        EXPECT_EQ(units[0] == units[1], c.one_unit) << c.name;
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
