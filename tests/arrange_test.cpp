// Fewest hoopings: the packing on its own, sizes in and places out.
#include <gtest/gtest.h>

#include <random>

#include "plan/pack.h"
#include "plan/pack_free_space.h"

namespace {

// Tests give sizes in whole millimetres and the helpers below scale them, so item(60, 60) is
// 92,160 units a side.
constexpr std::int64_t mm = 1536;

// may_turn keeps the default of PackItem. The case of a design that fits only turned needs that
// default to allow turning.
PackItem item(std::int64_t w, std::int64_t h, std::uint32_t stitches = 100) {
    PackItem it;
    it.width = w * mm;
    it.height = h * mm;
    it.stitches = stitches;
    return it;
}

Hoop hoop(std::int64_t w, std::int64_t h) {
    return Hoop{w * mm, h * mm};
}

// Designs `gap` mm apart in the files PCS holds.
PackLimits apart(std::int64_t gap) {
    // 65535 is the most stitches one hoop may hold in these tests, checked by expect_sound as a
    // sum over its designs.
    return PackLimits{gap * mm, 65535};
}

// What must hold of any arrangement: each design once, inside its hoop, at
// least the gap from every other design of its hoop. Called through
// ASSERT_NO_FATAL_FAILURE, so that a broken arrangement ends the test before
// its places are read.
void expect_sound(const std::vector<PackItem> &items, const Hoop &h, const PackLimits &limits,
                  const Arrangement &a, const std::string &what) {
    // The count has to be right before the loop reads a.places[i]. A failed ASSERT leaves only
    // this function, which is why callers wrap it.
    ASSERT_EQ(a.places.size(), items.size()) << what;
    std::vector<std::uint64_t> stitches(a.hoops, 0);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const PackPlace &p = a.places[i];
        // Checked before the hoop number is used as an index into the stitch totals.
        ASSERT_LT(p.hoop, a.hoops) << what;
        const std::int64_t w = p.turned ? items[i].height : items[i].width;
        const std::int64_t hh = p.turned ? items[i].width : items[i].height;
        EXPECT_TRUE(!p.turned || items[i].may_turn) << what;
        EXPECT_GE(p.x, 0) << what;
        EXPECT_GE(p.y, 0) << what;
        EXPECT_LE(p.x + w, h.width) << what << ": design " << i;
        EXPECT_LE(p.y + hh, h.height) << what << ": design " << i;
        stitches[p.hoop] += items[i].stitches;
        // Comparing with earlier designs only takes each pair once.
        for (std::size_t j = 0; j < i; ++j) {
            const PackPlace &q = a.places[j];
            if (q.hoop != p.hoop) {
                continue;
            }
            const std::int64_t qw = q.turned ? items[j].height : items[j].width;
            const std::int64_t qh = q.turned ? items[j].width : items[j].height;
            const std::int64_t gap = limits.gap;
            // Being apart along one axis is enough. With a gap of 2, a design ending at 10 allows
            // the next to start at 12 but not at 11; with no gap they may touch. The gap is not
            // asked for at the hoop's edge.
            const bool far = p.x + w + gap <= q.x || q.x + qw + gap <= p.x ||
                             p.y + hh + gap <= q.y || q.y + qh + gap <= p.y;
            EXPECT_TRUE(far) << what << ": designs " << j << " and " << i;
        }
    }
    for (std::uint64_t s : stitches) {
        EXPECT_LE(s, limits.stitch_limit) << what;
    }
    // A lower bound above the hoops really used would be disproved by the arrangement itself.
    EXPECT_LE(a.lower_bound, a.hoops) << what;
}

// Checks both the hoops used and the lower bound, so a right count with too weak a bound fails as
// well.
TEST(Arrange, SetsWhoseFewestIsKnown) {
    struct Case {
        const char *name;
        std::vector<PackItem> items;
        Hoop hoop;
        PackLimits limits;
        std::size_t hoops, bound;
    };
    // Worked out by hand: three 25 mm squares with 5 mm gaps take 85 mm and a fourth makes 115, so
    // a hoop holds nine and twelve need two. Two designs of 70 mm need 140 of 130 mm. 40,000
    // stitches twice pass 65,535. In the last case 60 x 30 and 60 x 70 stack to the full height,
    // and the other two stack in the 40 mm beside them.
    const Case cases[] = {
        {"four 60 x 60 in 130 x 130", std::vector<PackItem>(4, item(60, 60)), hoop(130, 130),
         apart(0), 1, 1},
        // The area allows one hoop; the search proves two are needed.
        {"twelve 25 x 25 in 100 x 100, 5 apart", std::vector<PackItem>(12, item(25, 25)),
         hoop(100, 100), apart(5), 2, 2},
        {"a design that fits only turned", {item(120, 60)}, hoop(80, 130), apart(0), 1, 1},
        {"three over half the hoop each", std::vector<PackItem>(3, item(70, 70)), hoop(130, 130),
         apart(0), 3, 3},
        {"the stitches of two make two files",
         {item(10, 10, 40000), item(10, 10, 40000)},
         hoop(100, 100),
         apart(0),
         2,
         2},
        {"rows would take two, packing one",
         {item(60, 30), item(60, 70), item(30, 30), item(30, 40)},
         hoop(100, 100),
         apart(0),
         1,
         1},
    };
    for (const Case &c : cases) {
        const Arrangement a = arrange(c.items, c.hoop, c.limits);
        EXPECT_EQ(a.hoops, c.hoops) << c.name;
        EXPECT_EQ(a.lower_bound, c.bound) << c.name;
        ASSERT_NO_FATAL_FAILURE(expect_sound(c.items, c.hoop, c.limits, a, c.name));
    }
    // Turning is the search's only where a design may turn.
    PackItem upright = item(120, 60);
    // At 120 wide it needs turning to enter an 80 mm hoop, so with turning forbidden neither way
    // is left.
    upright.may_turn = false;
    EXPECT_FALSE(fits_upright(upright, hoop(80, 130)));
    EXPECT_FALSE(fits_turned(upright, hoop(80, 130)));
    EXPECT_TRUE(fits_turned(item(120, 60), hoop(80, 130)));
}

// The fewest hoops, worked out the plain way for designs whose sides are
// whole numbers of 10 mm cells in a hoop of whole cells, without gaps: a
// packing can always be pushed onto the cells, so trying every cell finds
// every packing. Each set of designs is tried in one hoop (at the first
// free cell a design's corner goes, or the cell stays empty), then the
// sets are combined by the fewest hoops.
struct CellPacking {
    // The hoop's size in cells. Cells are numbered row by row, so cell 9 in a hoop 4 wide is x 1,
    // y 2.
    int w, h;
    std::vector<std::pair<int, int>> sizes; // in cells
    // Runs alongside sizes: turn[i] says whether design i may be turned.
    std::vector<bool> turn;
    // One entry per cell, nonzero while it is covered or given up as empty. fill puts back each
    // change it makes before it returns.
    std::vector<char> used;

    bool fits_at(int cell, int iw, int ih) const {
        const int x = cell % w, y = cell / w;
        // The edges are checked first; without that a design too wide for the row would be looked
        // up in the cells of the next one.
        if (x + iw > w || y + ih > h) {
            return false;
        }
        for (int dy = 0; dy < ih; ++dy) {
            for (int dx = 0; dx < iw; ++dx) {
                if (used[static_cast<std::size_t>((y + dy) * w + x + dx)]) {
                    return false;
                }
            }
        }
        return true;
    }
    // Clearing with 0 is a true undo only because fits_at has found the same cells free before
    // they were set.
    void mark(int cell, int iw, int ih, char v) {
        for (int dy = 0; dy < ih; ++dy) {
            for (int dx = 0; dx < iw; ++dx) {
                used[static_cast<std::size_t>((cell / w + dy) * w + cell % w + dx)] = v;
            }
        }
    }
    // left has one bit per design still to place, and area is the sum of their cells. Every cell
    // before this one is settled, so free_cells counts the free ones from here on. Returns true as
    // soon as one complete packing is found.
    bool fill(int cell, unsigned left, int free_cells, int area) {
        if (left == 0) {
            return true;
        }
        while (cell < w * h && used[static_cast<std::size_t>(cell)]) {
            ++cell;
        }
        // Fewer free cells than the designs need cannot work, so the branch ends without a search.
        if (cell == w * h || free_cells < area) {
            return false;
        }
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            if (!(left & (1u << i))) {
                continue;
            }
            for (bool turned : {false, true}) {
                if (turned && !turn[i]) {
                    continue;
                }
                const int iw = turned ? sizes[i].second : sizes[i].first;
                const int ih = turned ? sizes[i].first : sizes[i].second;
                // All earlier cells are settled, so whatever covers this free cell must have its
                // corner here. Trying each design at this one spot therefore misses no packing.
                if (fits_at(cell, iw, ih)) {
                    mark(cell, iw, ih, 1);
                    if (fill(cell + 1, left & ~(1u << i), free_cells - iw * ih, area - iw * ih)) {
                        mark(cell, iw, ih, 0);
                        return true;
                    }
                    mark(cell, iw, ih, 0);
                }
            }
        }
        // No design works with its corner here, so the cell is blocked as empty and the search
        // goes on with one free cell less.
        used[static_cast<std::size_t>(cell)] = 1;
        const bool ok = fill(cell + 1, left, free_cells - 1, area);
        used[static_cast<std::size_t>(cell)] = 0;
        return ok;
    }
    // First finds which sets of designs fit one hoop, then builds the fewest hoops of larger sets
    // from smaller ones. The work doubles and more with each design, which is why the test keeps
    // to seven at most.
    std::size_t fewest_hoops() {
        const unsigned all = (1u << sizes.size()) - 1;
        std::vector<bool> one_hoop(all + 1);
        for (unsigned m = 1; m <= all; ++m) {
            int area = 0;
            for (std::size_t i = 0; i < sizes.size(); ++i) {
                area += m & (1u << i) ? sizes[i].first * sizes[i].second : 0;
            }
            used.assign(static_cast<std::size_t>(w * h), 0);
            // The area is compared first, which spares the search for sets that are plainly too
            // large.
            one_hoop[m] = area <= w * h && fill(0, m, w * h, area);
        }
        // SIZE_MAX marks a set with no solution yet. Such a set is passed over below, since adding
        // 1 to it would wrap round to 0.
        std::vector<std::size_t> best(all + 1, SIZE_MAX);
        best[0] = 0;
        for (unsigned m = 1; m <= all; ++m) {
            // The lowest set bit: for m = 6, binary 110, it is 2. Asking that the hoop s hold this
            // design counts each division into hoops once, not once for every order of the hoops.
            const unsigned low = m & (~m + 1);
            // Steps through the non-empty subsets of m from the largest: for 5 they are 5, 4 and
            // 1. What remains, m & ~s, is smaller than m, so its best is already final.
            for (unsigned s = m; s != 0; s = (s - 1) & m) {
                if ((s & low) && one_hoop[s] && best[m & ~s] != SIZE_MAX) {
                    best[m] = std::min(best[m], best[m & ~s] + 1);
                }
            }
        }
        return best[all];
    }
};

TEST(Arrange, FewDesignsTakeTheFewestHoopsWorkedOutCellByCell) {
    // A fixed seed, so that a failing round can be run again by its number.
    std::mt19937 random(20261225);
    for (int round = 0; round < 600; ++round) {
        CellPacking plain{
            4 + static_cast<int>(random() % 3), 4 + static_cast<int>(random() % 3), {}, {}, {}};
        std::vector<PackItem> items(1 + random() % 7);
        for (PackItem &it : items) {
            // Sides of 1 to 4 cells fit any of the hoops, which are 4 to 6 cells a side, so a
            // solution always exists.
            const int w = 1 + static_cast<int>(random() % 4),
                      h = 1 + static_cast<int>(random() % 4);
            it = item(10 * w, 10 * h);
            it.may_turn = random() % 4 != 0;
            if (!(w <= plain.w && h <= plain.h) && !(it.may_turn && h <= plain.w && w <= plain.h)) {
                it.may_turn = true;
            }
            plain.sizes.emplace_back(w, h);
            plain.turn.push_back(it.may_turn);
        }
        const Hoop h = hoop(10 * plain.w, 10 * plain.h);
        // Seven designs of 100 stitches stay far below the stitch limit, so only room decides and
        // the cell search may leave stitches out.
        const std::size_t fewest = plain.fewest_hoops();
        const std::string what = "round " + std::to_string(round);
        const Arrangement a = arrange(items, h, apart(0));
        ASSERT_NO_FATAL_FAILURE(expect_sound(items, h, apart(0), a, what));
        EXPECT_EQ(a.hoops, fewest) << what;
        // Measured against the true fewest, which says more than the check against a.hoops in
        // expect_sound.
        EXPECT_LE(a.lower_bound, fewest) << what;
    }
}

TEST(Arrange, CopiesComeOutTheSameWayUpWhereAsManyHoopsAllowIt) {
    struct Case {
        const char *name;
        PackItem copy;
        Hoop hoop;
        std::size_t hoops;
    };
    const Case cases[] = {
        {"six near-square copies", item(30, 29), hoop(100, 100), 1},
        {"six near-square copies in a tall hoop", item(31, 30), hoop(100, 130), 1},
        {"wide copies in a wide hoop", item(45, 20), hoop(130, 100), 1},
    };
    for (const Case &c : cases) {
        const std::vector<PackItem> items(6, c.copy);
        const Arrangement a = arrange(items, c.hoop, apart(2));
        ASSERT_NO_FATAL_FAILURE(expect_sound(items, c.hoop, apart(2), a, c.name));
        EXPECT_EQ(a.hoops, c.hoops) << c.name;
        // Which way up is left open; the copies only have to agree with the first. Three copies of
        // 30 x 29 with 2 mm gaps take 94 mm across, so two rows hold all six without mixing.
        for (const PackPlace &p : a.places) {
            EXPECT_EQ(p.turned, a.places[0].turned) << c.name;
        }
    }
}

TEST(Arrange, RandomSetsAreSoundAndTheSameEachTime) {
    std::mt19937 random(20261224);
    for (int round = 0; round < 200; ++round) {
        const std::int64_t w = 80 + random() % 150, ht = 80 + random() % 200;
        const Hoop h = hoop(w, ht);
        const PackLimits limits = apart(random() % 6);
        // Every fourth round draws up to 40 designs and the others up to 12, so that both short
        // and longer lists are met.
        std::vector<PackItem> items(1 + random() % (round % 4 == 0 ? 40 : 12));
        for (PackItem &it : items) {
            it = item(5 + random() % 70, 5 + random() % 70, 50 + random() % 20000);
            it.may_turn = random() % 5 != 0;
            // A design that fits neither way could have no place, so a 5 mm square, which fits
            // every hoop here, stands in for it.
            if (!fits_upright(it, h) && !fits_turned(it, h)) {
                it = item(5, 5);
            }
        }
        const std::string what = "round " + std::to_string(round);
        const Arrangement a = arrange(items, h, limits);
        ASSERT_NO_FATAL_FAILURE(expect_sound(items, h, limits, a, what));
        // The same input is packed twice and the places must be equal to the unit, so nothing may
        // carry over from one call to the next.
        const Arrangement again = arrange(items, h, limits);
        EXPECT_EQ(again.hoops, a.hoops) << what;
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(again.places[i].x, a.places[i].x) << what;
            EXPECT_EQ(again.places[i].y, a.places[i].y) << what;
        }
    }
}

// A hoop filled with copies of one design holds as many, in the same places,
// as packing the copies one count after another finds: sizes to the unit,
// gaps, turns allowed or not, square designs and the stitch limit.
TEST(Arrange, AHoopFilledAsABlockHoldsWhatPackingEachCountFinds) {
    const auto by_each_count = [](const PackItem &it, const Hoop &h, const PackLimits &limits,
                                  std::uint32_t most) {
        // Finds the largest count up to `most` that still packs into one hoop; that count is then
        // packed once more for its places.
        const std::uint32_t n = most_that_fit(most, [&](std::uint32_t k) {
            return arrange(std::vector<PackItem>(k, it), h, limits).hoops == 1;
        });
        return arrange(std::vector<PackItem>(n, it), h, limits);
    };
    struct Case {
        std::string name;
        PackItem copy;
        Hoop hoop;
        PackLimits limits;
        std::uint32_t most;
    };
    // The cases stop for different reasons: 20 mm squares with 2 mm gaps go four to a side, so 16;
    // 8 mm ones would go eleven to a side, 121, but 60 is the most allowed; seven designs of 9,000
    // stitches make 63,000 and an eighth would pass the limit; the last is 20 wide once turned,
    // and two of those need 40 of 30 mm.
    std::vector<Case> cases = {
        {"squares", item(20, 20), hoop(100, 100), apart(2), 200},
        {"small copies up to the most there may be", item(8, 8), hoop(100, 100), apart(1), 60},
        {"the stitch limit before the room", item(10, 10, 9000), hoop(100, 100), apart(1), 200},
        {"one fits, and only turned", item(90, 20), hoop(30, 100), apart(0), 200},
    };
    cases.back().copy.may_turn = true;
    std::mt19937 random(20261226);
    for (int round = 0; round < 30; ++round) {
        PackItem it;
        // Sizes are drawn in units rather than whole millimetres, from 10 mm to just under 50, so
        // that rounding to millimetres would show up as a difference.
        it.width = 10 * mm + static_cast<std::int64_t>(random() % (40 * mm));
        it.height = 10 * mm + static_cast<std::int64_t>(random() % (40 * mm));
        it.stitches = 10 + random() % 3000;
        it.may_turn = random() % 4 != 0;
        it.colours = {static_cast<std::uint32_t>(random() % 3)};
        const std::int64_t w = 60 + random() % 80, ht = 60 + random() % 80;
        const Hoop h = hoop(w, ht);
        const PackLimits limits = apart(random() % 4);
        if (fits_upright(it, h) || fits_turned(it, h)) {
            cases.push_back({"round " + std::to_string(round), it, h, limits, 60});
        }
    }
    for (const Case &c : cases) {
        const Arrangement block = fill_one_hoop(c.copy, c.hoop, c.limits, c.most);
        const Arrangement each = by_each_count(c.copy, c.hoop, c.limits, c.most);
        // The counts must agree before the loop reads both lists by the same index.
        ASSERT_EQ(block.places.size(), each.places.size()) << c.name;
        EXPECT_EQ(block.hoops, 1u) << c.name;
        for (std::size_t i = 0; i < each.places.size(); ++i) {
            EXPECT_EQ(block.places[i].x, each.places[i].x) << c.name << ": copy " << i;
            EXPECT_EQ(block.places[i].y, each.places[i].y) << c.name << ": copy " << i;
            EXPECT_EQ(block.places[i].turned, each.places[i].turned) << c.name << ": copy " << i;
        }
        ASSERT_NO_FATAL_FAILURE(expect_sound(std::vector<PackItem>(block.places.size(), c.copy),
                                             c.hoop, c.limits, block, c.name));
    }
}

// Past a few thousand designs each is tried against the open hoops that may
// hold it, found in a tree: still every design inside its hoop, apart from
// the others and within the stitch limit, and never more hoops than rows.
// Largest first, each where the shorter leftover side is least of every
// place in every hoop, the first hoop on a tie: trying them all.
std::size_t hoops_trying_every_hoop(const std::vector<PackItem> &items, const Hoop &h,
                                    const PackLimits &limits) {
    // Sorts indices and leaves the items where they are.
    std::vector<std::size_t> order(items.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    // The stable sort keeps designs of equal area in their given order, so ties do not depend on
    // the sort.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return items[a].width * items[a].height > items[b].width * items[b].height;
    });
    const packing::Packer packer(h, limits.gap);
    std::vector<packing::Bin> bins;
    for (std::size_t i : order) {
        const PackItem &it = items[i];
        // Each design takes one gap along with each side, so rectangles laid edge to edge leave
        // the designs that gap apart: a 25 mm design with a 5 mm gap takes 30.
        const std::int64_t w = it.width + limits.gap, ht = it.height + limits.gap;
        bool found = false;
        std::size_t at_bin = 0;
        packing::Rect at{};
        std::int64_t b1 = 0, b2 = 0;
        const auto try_bin = [&](std::size_t b) {
            if (bins[b].stitches + it.stitches > limits.stitch_limit) {
                return;
            }
            for (bool turned : {false, true}) {
                packing::Rect r{};
                std::int64_t s1 = 0, s2 = 0;
                // Turning a square would only repeat the upright try. The order of the conditions
                // matters: best_place fills r, s1 and s2 before they are compared. The strict
                // comparison keeps the earlier hoop when both scores are equal.
                if ((!turned || (it.may_turn && it.width != it.height)) &&
                    packer.best_place(bins[b], turned ? ht : w, turned ? w : ht,
                                      packing::Rule::short_side, r, s1, s2) &&
                    (!found || s1 < b1 || (s1 == b1 && s2 < b2))) {
                    found = true;
                    at_bin = b;
                    at = r;
                    b1 = s1;
                    b2 = s2;
                }
            }
        };
        for (std::size_t b = 0; b < bins.size(); ++b) {
            try_bin(b);
        }
        // Opened only when no hoop so far can take the design. An empty hoop must be able to hold
        // it, which the test ensures by the designs it lets in.
        if (!found) {
            bins.push_back(packer.empty_bin());
            try_bin(bins.size() - 1);
        }
        packing::Packer::place(bins[at_bin], at);
        // The total is kept here by hand, and try_bin reads it for the designs that follow.
        bins[at_bin].stitches += it.stitches;
    }
    return bins.size();
}

TEST(Arrange, LongListsArePackedSoundly) {
    std::mt19937 random(20261225);
    struct Kind {
        int smallest, largest;
        std::uint32_t stitches; // at most, each
    };
    struct Case {
        const char *name;
        std::vector<Kind> kinds; // a share of the designs each
        std::size_t count;
    };
    const Case cases[] = {
        {"mixed sizes", {{10, 120, 8000}}, 4000},
        {"small, stitch-heavy: hoops close by stitches", {{10, 30, 30000}}, 4000},
        // Where trying only the first and last hoops that may hold a design
        // took more hoops than trying them all.
        {"patches, mixed and large, as a collection",
         {{20, 50, 10000}, {20, 120, 10000}, {60, 150, 10000}},
         10002},
    };
    for (const Case &c : cases) {
        const Hoop h = hoop(130, 180);
        const PackLimits limits = apart(2);
        std::vector<PackItem> items;
        while (items.size() < c.count) {
            // The kind follows from how many designs are already accepted: with three kinds and
            // 10,002 designs, the first 3,334 are of the first kind. A rejected draw leaves the
            // count as it was, so the shares stay equal.
            const Kind &k = c.kinds[items.size() * c.kinds.size() / c.count];
            const int span = k.largest - k.smallest + 1;
            PackItem it =
                item(k.smallest + static_cast<int>(random() % span),
                     k.smallest + static_cast<int>(random() % span), 50 + random() % k.stitches);
            // The largest kind reaches 150 mm, and 150 x 150 cannot enter a hoop of 130 x 180;
            // such a draw is dropped and another made.
            if (fits_upright(it, h) || fits_turned(it, h)) {
                items.push_back(it);
            }
        }
        const Arrangement a = arrange(items, h, limits);
        ASSERT_NO_FATAL_FAILURE(expect_sound(items, h, limits, a, c.name));
        // Packing in plain rows gives a count that the fuller search must not exceed.
        EXPECT_LE(a.hoops, in_rows(items, h, limits).hoops) << c.name;
        // As few as trying every hoop for every design.
        EXPECT_LE(a.hoops, hoops_trying_every_hoop(items, h, limits)) << c.name;
    }
}

} // namespace
