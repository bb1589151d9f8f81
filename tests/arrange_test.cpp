// Fewest hoopings: the packing on its own, sizes in and places out.
#include <gtest/gtest.h>

#include <random>

#include "merge/arrange.h"

namespace {

constexpr std::int64_t mm = 1536;

PackItem item(std::int64_t w, std::int64_t h, std::uint32_t stitches = 100) {
    PackItem it;
    it.width = w * mm;
    it.height = h * mm;
    it.stitches = stitches;
    return it;
}

PackHoop hoop(std::int64_t w, std::int64_t h, std::int64_t gap = 0) {
    return PackHoop{w * mm, h * mm, gap * mm, 65535};
}

// What must hold of any arrangement: each design once, inside its hoop, at
// least the gap from every other design of its hoop.
void expect_sound(const std::vector<PackItem> &items, const PackHoop &h, const Arrangement &a,
                  const std::string &what) {
    ASSERT_EQ(a.places.size(), items.size()) << what;
    std::vector<std::uint64_t> stitches(a.hoops, 0);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const PackPlace &p = a.places[i];
        ASSERT_LT(p.hoop, a.hoops) << what;
        const std::int64_t w = p.turned ? items[i].height : items[i].width;
        const std::int64_t hh = p.turned ? items[i].width : items[i].height;
        EXPECT_TRUE(!p.turned || items[i].may_turn) << what;
        EXPECT_GE(p.x, 0) << what;
        EXPECT_GE(p.y, 0) << what;
        EXPECT_LE(p.x + w, h.width) << what << ": design " << i;
        EXPECT_LE(p.y + hh, h.height) << what << ": design " << i;
        stitches[p.hoop] += items[i].stitches;
        for (std::size_t j = 0; j < i; ++j) {
            const PackPlace &q = a.places[j];
            if (q.hoop != p.hoop) {
                continue;
            }
            const std::int64_t qw = q.turned ? items[j].height : items[j].width;
            const std::int64_t qh = q.turned ? items[j].width : items[j].height;
            const bool apart = p.x + w + h.gap <= q.x || q.x + qw + h.gap <= p.x ||
                               p.y + hh + h.gap <= q.y || q.y + qh + h.gap <= p.y;
            EXPECT_TRUE(apart) << what << ": designs " << j << " and " << i;
        }
    }
    for (std::uint64_t s : stitches) {
        EXPECT_LE(s, h.stitch_limit) << what;
    }
    EXPECT_LE(a.lower_bound, a.hoops) << what;
}

TEST(Arrange, SetsWhoseFewestIsKnown) {
    struct Case {
        const char *name;
        std::vector<PackItem> items;
        PackHoop hoop;
        std::size_t hoops, bound;
    };
    const Case cases[] = {
        {"four 60 x 60 in 130 x 130", std::vector<PackItem>(4, item(60, 60)), hoop(130, 130), 1, 1},
        // The area allows one hoop; the search proves two are needed.
        {"twelve 25 x 25 in 100 x 100, 5 apart", std::vector<PackItem>(12, item(25, 25)),
         hoop(100, 100, 5), 2, 2},
        {"a design that fits only turned", {item(120, 60)}, hoop(80, 130), 1, 1},
        {"three over half the hoop each", std::vector<PackItem>(3, item(70, 70)), hoop(130, 130), 3,
         3},
        {"the stitches of two make two files",
         {item(10, 10, 40000), item(10, 10, 40000)},
         hoop(100, 100),
         2,
         2},
        {"rows would take two, packing one",
         {item(60, 30), item(60, 70), item(30, 30), item(30, 40)},
         hoop(100, 100),
         1,
         1},
    };
    for (const Case &c : cases) {
        const Arrangement a = arrange(c.items, c.hoop);
        EXPECT_EQ(a.hoops, c.hoops) << c.name;
        EXPECT_EQ(a.lower_bound, c.bound) << c.name;
        expect_sound(c.items, c.hoop, a, c.name);
    }
    // Turning is the search's only where a design may turn.
    PackItem upright = item(120, 60);
    upright.may_turn = false;
    EXPECT_FALSE(fits_upright(upright, hoop(80, 130)));
    EXPECT_FALSE(fits_turned(upright, hoop(80, 130)));
    EXPECT_TRUE(fits_turned(item(120, 60), hoop(80, 130)));
}

TEST(Arrange, RandomSetsAreSoundNeverWorseThanRowsAndTheSameEachTime) {
    std::mt19937 random(20261224);
    for (int round = 0; round < 200; ++round) {
        const PackHoop h = hoop(80 + random() % 150, 80 + random() % 200, random() % 6);
        std::vector<PackItem> items(1 + random() % (round % 4 == 0 ? 40 : 12));
        for (PackItem &it : items) {
            it = item(5 + random() % 70, 5 + random() % 70, 50 + random() % 20000);
            it.may_turn = random() % 5 != 0;
            if (!fits_upright(it, h) && !fits_turned(it, h)) {
                it = item(5, 5);
            }
        }
        const std::string what = "round " + std::to_string(round);
        const Arrangement a = arrange(items, h);
        expect_sound(items, h, a, what);
        EXPECT_LE(a.hoops, hoops_in_rows(items, h)) << what;
        const Arrangement again = arrange(items, h);
        EXPECT_EQ(again.hoops, a.hoops) << what;
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(again.places[i].x, a.places[i].x) << what;
            EXPECT_EQ(again.places[i].y, a.places[i].y) << what;
        }
    }
}

} // namespace
