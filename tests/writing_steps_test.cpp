// What every output format's encoder shares: positions in 0.1 mm, the
// needle that moves by them, long moves in equal steps, and the format a
// name asks for.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "encoder_fixture.h"
#include "writing/steps.h"

namespace {

TEST(WritingSteps, PositionsRoundToTheNearestTenthOfAMillimetre) {
    // A millimetre is 1536 units, so a tenth is 153.6 and the rounding turns at 76.8: 76 gives 0,
    // 77 gives 1, and negatives mirror this. The last row is the largest 32-bit coordinate.
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        {0, 0},
        {76, 0},
        {77, 1},
        {-77, -1},
        {1536, 10},
        {-1536, -10},
        {1536 * 5 + 767, 55},
        {2147483647, 13981013},
    };
    for (const auto &[units, tenths] : cases) {
        EXPECT_EQ(tenths_of_mm(units), tenths) << units;
    }
}

// Each position is converted, not each move: moves of less than 0.1 mm
// each add up to where they lead.
TEST(WritingSteps, TheNeedleGivesTheMovesBetweenTheConvertedPositions) {
    const struct {
        std::int32_t x, y;
        std::int64_t dx, dy;
    } cases[] = {
        {77, -77, 1, -1}, {154, -154, 0, 0}, {231, -231, 1, -1}, {0, 1536, -2, 12}, {0, 1536, 0, 0},
    };
    // One needle serves all the rows, so their order matters: each move starts where the row
    // before ended. The x values 77, 154 and 231 convert to 1, 1 and 2, giving moves of 1, 0 and
    // 1; rounding each 77-unit move alone would add up to 3.
    Needle needle;
    for (const auto &c : cases) {
        const Needle::Move m = needle.to(Record{c.x, c.y, RecordKind::stitch, 0, 0});
        EXPECT_EQ(m.dx, c.dx) << c.x << ", " << c.y;
        EXPECT_EQ(m.dy, c.dy) << c.x << ", " << c.y;
        EXPECT_EQ(needle.x, tenths_of_mm(c.x));
        EXPECT_EQ(needle.y, tenths_of_mm(c.y));
    }
}

TEST(WritingSteps, LongMovesAreSplitIntoEqualSteps) {
    // The longer axis sets the number of steps, and the limit itself still fits in one. For -250
    // at 121 that is three, ending at the rounded thirds -83, -167 and -250, hence -83, -84, -83.
    // A zero move still gives one step.
    const struct {
        std::int64_t dx, dy, limit;
        std::vector<std::pair<std::int64_t, std::int64_t>> steps;
    } cases[] = {
        {400, 0, 121, {{100, 0}, {100, 0}, {100, 0}, {100, 0}}},
        {-250, 7, 121, {{-83, 2}, {-84, 3}, {-83, 2}}},
        {121, -121, 121, {{121, -121}}},
        {0, 0, 127, {{0, 0}}},
        {5, 300, 127, {{2, 100}, {1, 100}, {2, 100}}},
    };
    for (const auto &c : cases) {
        std::vector<std::pair<std::int64_t, std::int64_t>> got;
        std::int64_t x = 0, y = 0;
        each_step(c.dx, c.dy, c.limit, [&](std::int64_t sx, std::int64_t sy) {
            EXPECT_LE(std::abs(sx), c.limit);
            EXPECT_LE(std::abs(sy), c.limit);
            got.emplace_back(sx, sy);
            x += sx;
            y += sy;
        });
        EXPECT_EQ(got, c.steps) << c.dx << ", " << c.dy;
        EXPECT_EQ(x, c.dx);
        EXPECT_EQ(y, c.dy);
    }
}

TEST(WritingSteps, TheNameChoosesTheFormatInAnyCase) {
    // Only what follows the last dot counts, so a dot in a directory name is ignored, while a bare
    // "pes" or a trailing space matches no format.
    const std::pair<const char *, std::optional<OutputFormat>> cases[] = {
        {"hoops.pes", OutputFormat::pes}, {"HOOPS.JEF", OutputFormat::jef},
        {"a.b.Vp3", OutputFormat::vp3},   {"dir.dst/x.exp", OutputFormat::exp},
        {"x.pec", OutputFormat::pec},     {"pcsout.pcs", OutputFormat::pcs},
        {"hoops.svg", std::nullopt},      {"pes", std::nullopt},
        {"x.dst ", std::nullopt},
    };
    for (const auto &[name, format] : cases) {
        EXPECT_EQ(format_of_name(name), format) << name;
    }
}

} // namespace
