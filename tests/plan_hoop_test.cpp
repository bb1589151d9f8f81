// The hoop's own questions, at their edges: what lies within the field,
// alone or two together, and the field grown by a gap.
#include <gtest/gtest.h>

#include "plan/hoop.h"

namespace {

TEST(HoopField, ABoxLiesWithinUpToTheEdge) {
    const Hoop hoop{100, 80};
    struct Case {
        const char *name;
        std::int64_t w, h;
        bool holds;
    } cases[] = {
        {"the whole field", 100, 80, true},
        {"one past the width", 101, 80, false},
        {"one past the height", 100, 81, false},
        {"turned, the field's sides swapped", 80, 100, false},
        {"nothing at all", 0, 0, true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(hoop.holds(c.w, c.h), c.holds) << c.name;
    }
}

TEST(HoopField, TwoBoxesLieSideBySideOrOneAboveTheOther) {
    const Hoop hoop{100, 80};
    struct Case {
        const char *name;
        std::int64_t aw, ah, bw, bh, space;
        bool holds;
    } cases[] = {
        {"side by side, filling the width with the space", 45, 80, 45, 80, 10, true},
        {"side by side, one past", 45, 80, 46, 80, 10, false},
        {"one above the other, filling the height", 100, 35, 100, 35, 10, true},
        {"one above the other, one past", 100, 35, 100, 36, 10, false},
        // Side by side the taller sets the height; above, the wider the width.
        {"too wide side by side, low enough stacked", 60, 40, 50, 30, 5, true},
        {"a box taller than the field beside a short one", 40, 90, 40, 20, 5, false},
        {"a box wider than the field above a narrow one", 110, 20, 20, 20, 5, false},
        {"a negative space overlaps them", 60, 80, 60, 80, -20, true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(hoop.holds_pair(c.aw, c.ah, c.bw, c.bh, c.space), c.holds) << c.name;
        EXPECT_EQ(hoop.holds_pair(c.bw, c.bh, c.aw, c.ah, c.space), c.holds)
            << c.name << ", swapped";
    }
}

TEST(HoopField, GrownByAGapOnBothSides) {
    const Hoop hoop{100, 80};
    EXPECT_EQ(hoop.grown(5).width, 105);
    EXPECT_EQ(hoop.grown(5).height, 85);
    EXPECT_EQ(hoop.grown(-10).area(), 90 * 70);
    // 64 bits: a field past what 32 bits multiply to.
    EXPECT_EQ((Hoop{3000000, 3000000}.area()), std::int64_t{9000000000000});
}

} // namespace
