// Splitting a design larger than the hoop, on its own: records in, a grid
// of parts and each part's records out; and long hoopings broken into files.
#include <gtest/gtest.h>

#include <limits>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <tuple>

#include "plan/file_breaks.h"
#include "plan/split.h"

namespace {

constexpr std::int32_t mm = pcs::units_per_mm;

StitchRecord st(std::int32_t x, std::int32_t y) {
    return StitchRecord{x, y, pcs::command_stitch};
}
StitchRecord jump(std::int32_t x, std::int32_t y) {
    return StitchRecord{x, y, pcs::command_jump};
}
StitchRecord change(std::int32_t colour) {
    return StitchRecord{colour, 0, pcs::command_colour_change};
}

BoundingBox extent(const std::vector<StitchRecord> &records) {
    BoundingBox b;
    for (const StitchRecord &r : records) {
        if (r.command != pcs::command_colour_change) {
            take_in(b, BoundingBox{r.x, r.y, r.x, r.y});
        }
    }
    return b;
}

// A fill: rows `gap` apart across x0..x1, sewn as one run from y0 to y1.
void fill(std::vector<StitchRecord> &out, std::int32_t x0, std::int32_t x1, std::int32_t y0,
          std::int32_t y1, std::int32_t gap) {
    out.push_back(jump(x0, y0));
    bool right = true;
    for (std::int32_t y = y0; y <= y1; y += gap) {
        for (std::int32_t x = right ? x0 : x1; right ? x <= x1 : x >= x0;
             x += right ? 3 * mm : -3 * mm) {
            out.push_back(st(x, y));
        }
        right = !right;
    }
}

// Short runs, each within a millimetre or two, spread across a rectangle.
void specks(std::vector<StitchRecord> &out, std::int32_t x0, std::int32_t x1, std::int32_t y0,
            std::int32_t y1) {
    for (std::int32_t y = y0; y <= y1; y += 4 * mm) {
        for (std::int32_t x = x0; x <= x1; x += 4 * mm) {
            out.push_back(jump(x, y));
            out.push_back(st(x + mm, y));
            out.push_back(st(x + mm, y + mm));
        }
    }
}

// The stitch records of the design that are not the cut's own: every
// point as many times as the design has it.
std::map<std::pair<std::int32_t, std::int32_t>, int>
points_of(const std::vector<StitchRecord> &records) {
    std::map<std::pair<std::int32_t, std::int32_t>, int> m;
    for (const StitchRecord &r : records) {
        if (r.command == pcs::command_stitch) {
            ++m[{r.x, r.y}];
        }
    }
    return m;
}

TEST(Split, PartsAlongAnAxisShareTheBand) {
    struct Case {
        std::int64_t length, side, parts;
    };
    const Case cases[] = {
        {100 * mm, 120 * mm, 1}, {120 * mm, 120 * mm, 1}, {121 * mm, 120 * mm, 2},
        {235 * mm, 120 * mm, 2}, {236 * mm, 120 * mm, 3}, {200 * mm, 80 * mm, 3},
        {100 * mm, 5 * mm, 0},   {100 * mm, 4 * mm, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(parts_along(c.length, c.side), c.parts) << c.length / mm << " in " << c.side / mm;
    }
    // Two parts hold 235 mm of a 120 mm side: 239 x 126 mm takes 3 x 2,
    // either way; 230 x 110 mm takes 2 upright and 3 turned.
    const Hoop large{120 * mm, 115 * mm};
    EXPECT_EQ(fewest_grid_parts(BoundingBox{0, 0, 239 * mm, 126 * mm}, large), 6);
    EXPECT_EQ(fewest_grid_parts(BoundingBox{0, 0, 230 * mm, 110 * mm}, large), 2);
    EXPECT_EQ(fewest_grid_parts(BoundingBox{0, 0, 110 * mm, 230 * mm}, large), 2);
    // The widest box there is in a hoop a unit wider than the band: more
    // parts than 64 bits count stand at their most.
    const std::int32_t least = std::numeric_limits<std::int32_t>::min(),
                       most = std::numeric_limits<std::int32_t>::max();
    const Hoop hair{split_overlap + 1, split_overlap + 1};
    EXPECT_EQ(fewest_grid_parts(BoundingBox{least, least, most, most}, hair),
              std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(fewest_grid_parts(BoundingBox{least, 0, most, 0}, hair),
              parts_along(std::int64_t{most} - least, hair.width));
}

// A 200 x 100 mm design in a 120 x 115 hoop: every stitch in exactly one
// part, each part inside a hoop, and part 2's first crosses at part 1's last.
TEST(Split, EveryStitchInOnePartEachPartInsideTheHoop) {
    std::vector<StitchRecord> d;
    d.push_back(change(0));
    fill(d, 0, 200 * mm, 0, 30 * mm, mm / 2);
    d.push_back(change(1));
    specks(d, 0, 196 * mm, 40 * mm, 96 * mm);
    d.push_back(change(1)); // a stop the designer put in
    fill(d, 10 * mm, 190 * mm, 98 * mm, 100 * mm, mm / 2);
    const BoundingBox box = extent(d);
    const Hoop hoop{120 * mm, 115 * mm};
    const SplitPlan plan = plan_split(d, box, hoop);
    ASSERT_EQ(plan.parts.size(), 2u);
    EXPECT_EQ(plan.columns, 2);
    EXPECT_EQ(plan.rows, 1);
    EXPECT_GT(plan.stitches_cut, 0u);

    std::map<std::pair<std::int32_t, std::int32_t>, int> sewn;
    const auto original = points_of(d);
    for (std::size_t k = 0; k < plan.parts.size(); ++k) {
        const std::vector<StitchRecord> r = part_records(d, plan, k);
        const BoundingBox e = extent(r);
        EXPECT_LE(box_width(e), hoop.width) << k;
        EXPECT_LE(box_height(e), hoop.height) << k;
        for (const auto &[p, n] : points_of(r)) {
            sewn[p] += n;
        }
        // The designer's stop stays: blue twice in a row in the part that
        // sews on both sides of it.
        int changes_to_blue = 0;
        for (const StitchRecord &s : r) {
            changes_to_blue += s.command == pcs::command_colour_change && s.x == 1;
        }
        EXPECT_EQ(changes_to_blue, 2) << k;
    }
    // Each of the design's own stitches sewn exactly once. The cuts and
    // ties add points of their own, on the line or a tie's length from it:
    // a stitch of the design right on the line is the tie's point too.
    for (const auto &[p, n] : original) {
        if (std::abs(p.first - plan.x_cuts.at(0)) <= tie_length) {
            EXPECT_GE(sewn[p], n) << p.first << ", " << p.second;
        } else {
            EXPECT_EQ(sewn[p], n) << p.first << ", " << p.second;
        }
    }
    const SplitPart &first = plan.parts[0], &second = plan.parts[1];
    EXPECT_EQ(second.parent, 0);
    ASSERT_EQ(second.first_marks.size(), 2u);
    ASSERT_EQ(first.last_marks.size(), 2u);
    for (std::size_t m = 0; m < 2; ++m) {
        EXPECT_EQ(first.last_marks[m].x, second.first_marks[m].x);
        EXPECT_EQ(first.last_marks[m].y, second.first_marks[m].y);
        // In the band both hoopings hold.
        EXPECT_GE(first.last_marks[m].x - mark_size / 2, second.window.min_x);
        EXPECT_LE(first.last_marks[m].x + mark_size / 2, first.window.max_x);
    }
    // The first part starts with the design's colour, the second with the
    // marks' thread and its crosses.
    const std::vector<StitchRecord> r2 = part_records(d, plan, 1);
    EXPECT_EQ(r2.front().command, pcs::command_colour_change);
    EXPECT_EQ(r2.front().x, mark_thread);
    EXPECT_NE(part_records(d, plan, 0).front().x, mark_thread);
}

// A stitch as the machine sews it: from where the needle stood to its
// point, in the thread in force.
struct Sewn {
    std::int32_t x0, y0, x1, y1, colour;
    bool operator<(const Sewn &o) const {
        return std::tie(x0, y0, x1, y1, colour) < std::tie(o.x0, o.y0, o.x1, o.y1, o.colour);
    }
};

std::set<Sewn> stitches_of(const std::vector<StitchRecord> &records) {
    std::set<Sewn> out;
    bool placed = false;
    std::int32_t x = 0, y = 0, colour = 0;
    for (const StitchRecord &r : records) {
        if (r.command == pcs::command_colour_change) {
            colour = r.x;
            continue;
        }
        if (r.command != pcs::command_jump && placed) {
            out.insert(Sewn{x, y, r.x, r.y, colour});
        }
        x = r.x;
        y = r.y;
        placed = true;
    }
    return out;
}

// Every stitch of the design is sewn by a part, from where the design
// sews it and in its thread: a block that begins with a stitch (a
// designer's tie-in after a colour change) keeps it, in whichever part
// holds it, however the part reaches it. Stitches a line cuts are sewn in
// pieces, so only those that cross no line are counted whole.
TEST(Split, EveryStitchOfTheDesignIsSewnFromWhereItBegins) {
    const struct {
        const char *name;
        std::vector<StitchRecord> records;
    } cases[] = {
        {"a block beginning with a stitch beside the line",
         {change(0), jump(0, 0), st(50 * mm, 0), st(100 * mm, 0), st(190 * mm, 0), change(1),
          st(190 * mm, 1 * mm), st(190 * mm, 5 * mm), st(180 * mm, 5 * mm)}},
        {"a block beginning with a stitch far from the line",
         {change(0), jump(0, 0), st(60 * mm, 0), st(60 * mm, 10 * mm), change(1),
          st(61 * mm, 10 * mm), st(199 * mm, 10 * mm), st(199 * mm, 12 * mm)}},
        {"blocks in a row, each beginning with a stitch",
         {change(0), jump(5 * mm, 5 * mm), st(10 * mm, 5 * mm), change(1), st(11 * mm, 5 * mm),
          change(0), st(12 * mm, 5 * mm), st(195 * mm, 5 * mm), change(1), st(195 * mm, 6 * mm)}},
    };
    for (const auto &c : cases) {
        const SplitPlan plan = plan_split(c.records, extent(c.records), Hoop{120 * mm, 115 * mm});
        ASSERT_GE(plan.parts.size(), 2u) << c.name;
        std::set<Sewn> sewn;
        for (std::size_t k = 0; k < plan.parts.size(); ++k) {
            const std::set<Sewn> part = stitches_of(part_records(c.records, plan, k));
            sewn.insert(part.begin(), part.end());
        }
        const auto crosses = [&](const Sewn &s) {
            for (const std::int64_t x : plan.x_cuts) {
                if ((s.x0 < x) != (s.x1 < x)) {
                    return true;
                }
            }
            return false;
        };
        for (const Sewn &s : stitches_of(c.records)) {
            if (!crosses(s)) {
                EXPECT_EQ(sewn.count(s), 1u) << c.name << ": " << s.x0 << ", " << s.y0 << " to "
                                             << s.x1 << ", " << s.y1 << " in " << s.colour;
            }
        }
    }
}

// Each cut run ends with two stitches back along it and starts again with
// two at the same point.
TEST(Split, ACutRunIsTiedOffAndTiedIn) {
    // One long run across the line, no room to keep it whole.
    std::vector<StitchRecord> d = {jump(0, 0)};
    for (std::int32_t x = 2 * mm; x <= 150 * mm; x += 2 * mm) {
        d.push_back(st(x, 0));
    }
    const SplitPlan plan = plan_split(d, extent(d), Hoop{100 * mm, 100 * mm});
    ASSERT_EQ(plan.parts.size(), 2u);
    EXPECT_EQ(plan.stitches_cut, 1u);
    const std::int64_t line = plan.x_cuts.at(0);
    const std::vector<StitchRecord> a = part_records(d, plan, 0);
    const std::vector<StitchRecord> b = part_records(d, plan, 1);
    ASSERT_GE(a.size(), 3u);
    // a: the cut point on the line, back along the run, the cut point, and
    // then the stop for the crosses.
    std::size_t end = a.size();
    while (end > 0 && !(a[end - 1].command == pcs::command_colour_change)) {
        --end;
    }
    ASSERT_GE(end, 4u);
    const StitchRecord off1 = a[end - 3], off2 = a[end - 2];
    EXPECT_EQ(a[end - 4].x, line);
    EXPECT_LT(off1.x, line);
    EXPECT_EQ(off2.x, line);
    // b: the marks first, then a jump to the cut point, forward along the
    // run, back, and on.
    std::size_t at = 0;
    while (at < b.size() && !(b[at].command == pcs::command_colour_change && b[at].x == 0)) {
        ++at;
    }
    ASSERT_LT(at + 4, b.size());
    EXPECT_EQ(b[at + 1].command, pcs::command_jump);
    EXPECT_EQ(b[at + 1].x, line);
    EXPECT_GT(b[at + 2].x, line);
    EXPECT_EQ(b[at + 3].x, line);
    EXPECT_EQ(b[at + 3].command, pcs::command_stitch);
}

// The line goes where it cuts the fewest stitches: past a dense fill in
// the middle, not through it.
TEST(Split, TheLineAvoidsAFill) {
    std::vector<StitchRecord> d;
    fill(d, 0, 180 * mm, 0, 10 * mm, mm);                 // a border, cut wherever the line is
    fill(d, 70 * mm, 110 * mm, 20 * mm, 80 * mm, mm / 3); // the fill in the middle
    const Hoop hoop{120 * mm, 115 * mm};
    const SplitPlan searched = plan_split(d, extent(d), hoop, true);
    const SplitPlan even = plan_split(d, extent(d), hoop, false);
    ASSERT_EQ(searched.parts.size(), 2u);
    ASSERT_EQ(even.parts.size(), 2u);
    EXPECT_LT(searched.stitches_cut * 10, even.stitches_cut)
        << searched.stitches_cut << " against " << even.stitches_cut;
    const std::int64_t line = searched.x_cuts.at(0);
    EXPECT_TRUE(line <= 70 * mm || line >= 110 * mm) << line / double(mm);
}

TEST(Split, ALongHoopingBreaksIntoFilesWhereItHurtsLeast) {
    struct Case {
        const char *name;
        std::vector<StitchRecord> records;
        std::size_t files;
        unsigned char first_of_second; // after its colour change
        std::size_t added;             // stitch records the break adds
    };
    const auto straight = [](std::uint32_t n, std::int32_t y) {
        std::vector<StitchRecord> r;
        for (std::uint32_t i = 0; i < n; ++i) {
            r.push_back(st(static_cast<std::int32_t>(i % 100) * 10, y));
        }
        return r;
    };
    const auto joined = [](std::vector<std::vector<StitchRecord>> parts) {
        std::vector<StitchRecord> r;
        for (const auto &p : parts) {
            r.insert(r.end(), p.begin(), p.end());
        }
        return r;
    };
    const Case cases[] = {
        // The next file moves to where the needle stood, so that the
        // block's first stitch is sewn from there as the design sews it.
        {"at a colour change near the limit",
         joined({{change(0)}, straight(950, 0), {change(1)}, straight(500, 5)}), 2,
         pcs::command_jump, 1},
        {"before a jump where no change is near",
         joined({{change(0)},
                 straight(200, 0),
                 {change(1)},
                 straight(750, 5),
                 {jump(0, 9)},
                 straight(500, 9)}),
         2, pcs::command_jump, 0},
        {"between stitches, tied, where neither is", joined({{change(0)}, straight(1500, 0)}), 2,
         pcs::command_jump, 5},
        {"one file under the limit", joined({{change(0)}, straight(999, 0)}), 1, 0, 0},
    };
    for (const Case &c : cases) {
        const auto files = break_into_files(c.records, 1000);
        ASSERT_EQ(files.size(), c.files) << c.name;
        std::size_t stitches = 0, original_stitches = 0;
        for (const auto &f : files) {
            std::size_t n = 0;
            for (const StitchRecord &r : f) {
                n += r.command != pcs::command_colour_change;
            }
            EXPECT_LE(n, 1000u) << c.name;
            stitches += n;
            EXPECT_EQ(f.front().command, pcs::command_colour_change) << c.name;
        }
        for (const StitchRecord &r : c.records) {
            original_stitches += r.command != pcs::command_colour_change;
        }
        EXPECT_EQ(stitches, original_stitches + c.added) << c.name;
        if (c.files == 2) {
            EXPECT_EQ(files[1][1].command, c.first_of_second) << c.name;
            // Every stitch of the second file is sewn from where the design
            // sews it: the first from where the first file left the needle.
            const StitchRecord &left = files[0].back().command == pcs::command_colour_change
                                           ? files[0][files[0].size() - 2]
                                           : files[0].back();
            if (std::string(c.name) == "at a colour change near the limit") {
                EXPECT_EQ(files[1][1].x, left.x) << c.name;
                EXPECT_EQ(files[1][1].y, left.y) << c.name;
            }
        }
    }
}

} // namespace

namespace {

// How near the sewn segment from a to b comes to the square a cross of
// `m` covers (its arms, end to end, in both directions).
double distance_to_cross(const Mark &m, const StitchRecord &a, const StitchRecord &b) {
    const double h = mark_size / 2.0;
    double best = 1e18;
    // Sampled along the segment finely enough for a millimetre's answer.
    const double length = std::hypot(double(b.x) - a.x, double(b.y) - a.y);
    const int steps = std::max(1, static_cast<int>(length / (mm / 10.0)));
    for (int i = 0; i <= steps; ++i) {
        const double t = double(i) / steps;
        const double x = a.x + (double(b.x) - a.x) * t, y = a.y + (double(b.y) - a.y) * t;
        const double dx = std::max(0.0, std::abs(x - m.x) - h);
        const double dy = std::max(0.0, std::abs(y - m.y) - h);
        best = std::min(best, std::hypot(dx, dy));
    }
    return best;
}

// Crosses go on bare fabric where the band has some: no stitch of any part
// within 2 mm of one, so that it shows and no later hooping sews over it;
// as far apart along the line as the bare stretches allow.
TEST(Split, CrossesLieOnBareFabricAsFarApartAsTheBandAllows) {
    const struct {
        const char *name;
        std::vector<std::pair<std::int32_t, std::int32_t>> fills; // y from, to; across x
        bool bare;                                                // the band has bare fabric
    } cases[] = {
        {"two bare stretches", {{0, 20 * mm}, {35 * mm, 70 * mm}, {90 * mm, 100 * mm}}, true},
        {"bare at the ends", {{25 * mm, 75 * mm}}, true},
        {"no bare fabric", {{0, 100 * mm}}, false},
    };
    for (const auto &c : cases) {
        std::vector<StitchRecord> d = {change(0)};
        for (const auto &[y0, y1] : c.fills) {
            fill(d, 0, 200 * mm, y0, y1, mm);
        }
        // The whole height, so that both ends of the band are the design's.
        d.push_back(jump(0, 0));
        d.push_back(jump(0, 100 * mm));
        const SplitPlan plan = plan_split(d, extent(d), Hoop{120 * mm, 115 * mm});
        ASSERT_EQ(plan.parts.size(), 2u) << c.name;
        const std::vector<Mark> &marks = plan.parts[1].first_marks;
        ASSERT_EQ(marks.size(), 2u) << c.name;
        if (!c.bare) {
            continue;
        }
        for (const Mark &m : marks) {
            StitchRecord at{};
            bool placed = false;
            double nearest = 1e18;
            for (const StitchRecord &r : d) {
                if (r.command == pcs::command_colour_change) {
                    continue;
                }
                if (placed && r.command != pcs::command_jump) {
                    nearest = std::min(nearest, distance_to_cross(m, at, r));
                }
                at = r;
                placed = true;
            }
            EXPECT_GE(nearest, 2.0 * mm - mm / 10.0) << c.name << ": " << m.x << ", " << m.y;
        }
        // As far apart as the bare stretches allow: each at the end of one.
        const std::int32_t apart = std::abs(marks[0].y - marks[1].y);
        EXPECT_GE(apart, 40 * mm) << c.name;
    }
}

} // namespace

namespace {

// The ties a cut adds hold only where they are stitches of some length: a
// run of short stitches cut by a line is tied a millimetre along it,
// through its vertices, and no stitch the split adds is shorter than half
// a millimetre.
TEST(Split, NoStitchTheSplitAddsIsShorterThanHalfAMillimetre) {
    const struct {
        const char *name;
        std::int32_t step; // between the design's stitches
    } cases[] = {{"stitches of 0.3 mm", 3 * mm / 10},
                 {"stitches of 0.1 mm", mm / 10},
                 {"stitches of 2 mm", 2 * mm}};
    for (const auto &c : cases) {
        std::vector<StitchRecord> d = {change(0), jump(0, 0)};
        for (std::int32_t x = c.step; x <= 200 * mm; x += c.step) {
            d.push_back(st(x, 0));
        }
        const SplitPlan plan = plan_split(d, extent(d), Hoop{120 * mm, 115 * mm});
        ASSERT_EQ(plan.parts.size(), 2u) << c.name;
        // The run goes to the right: a stitch back to the left is a tie
        // (its stitch on again as long), the crosses aside.
        std::size_t ties = 0;
        for (std::size_t k = 0; k < plan.parts.size(); ++k) {
            for (const Sewn &s : stitches_of(part_records(d, plan, k))) {
                if (s.colour >= 0 && s.y0 == 0 && s.y1 == 0 && s.x1 < s.x0) {
                    ++ties;
                    EXPECT_GE(s.x0 - s.x1, mm / 2) << c.name << ": " << s.x0 << " to " << s.x1;
                }
            }
        }
        EXPECT_EQ(ties, 2u) << c.name << ": a tie off and a tie in at the cut";
    }
}

} // namespace

namespace {

// A fill cut across its rows goes on along the line inside each part:
// no tie and no jump per row, one move into the part and a tie at each end
// of the run at most; every stitch of the design that crosses no line sewn.
TEST(Split, AFillCutAcrossItsRowsGoesOnAlongTheLine) {
    const struct {
        const char *name;
        std::int32_t gap; // between rows
    } cases[] = {{"rows 1 mm apart", mm}, {"rows 0.4 mm apart", 4 * mm / 10}};
    for (const auto &c : cases) {
        std::vector<StitchRecord> d = {change(0)};
        fill(d, 0, 200 * mm, 0, 30 * mm, c.gap);
        const SplitPlan plan = plan_split(d, extent(d), Hoop{120 * mm, 115 * mm});
        ASSERT_EQ(plan.parts.size(), 2u) << c.name;
        // Every row crosses the line once: so many runs cut at the edge the
        // two parts share, none at any other.
        const std::uint32_t rows = static_cast<std::uint32_t>(30 * mm / c.gap + 1);
        const std::uint32_t left_part[4] = {0, rows, 0, 0}, right_part[4] = {rows, 0, 0, 0};
        for (std::size_t e = 0; e < 4; ++e) {
            EXPECT_EQ(plan.parts[0].cut_at[e], left_part[e]) << c.name << ", edge " << e;
            EXPECT_EQ(plan.parts[1].cut_at[e], right_part[e]) << c.name << ", edge " << e;
        }
        std::set<Sewn> sewn;
        for (std::size_t k = 0; k < plan.parts.size(); ++k) {
            const std::vector<StitchRecord> r = part_records(d, plan, k);
            std::size_t jumps = 0, back = 0;
            std::int32_t colour = 0;
            for (std::size_t i = 0; i < r.size(); ++i) {
                if (r[i].command == pcs::command_colour_change) {
                    colour = r[i].x;
                } else if (colour == 0 && r[i].command == pcs::command_jump) {
                    ++jumps;
                }
            }
            // A tie: a stitch along the row and straight back, in the
            // design's thread (the crosses go back and forth too).
            colour = 0;
            for (std::size_t i = 0; i < r.size(); ++i) {
                if (r[i].command == pcs::command_colour_change) {
                    colour = r[i].x;
                } else if (i >= 2 && colour == 0) {
                    back += r[i].command == pcs::command_stitch &&
                            r[i - 1].command == pcs::command_stitch && r[i].x == r[i - 2].x &&
                            r[i].y == r[i - 2].y && r[i - 1].y == r[i].y;
                }
            }
            EXPECT_LE(jumps, 1u) << c.name << ", part " << k + 1;
            EXPECT_LE(back, 2u) << c.name << ", part " << k + 1;
            // Each part sews the rows on past the line by the overlap, and
            // no further.
            std::int32_t lo = INT32_MAX, hi = INT32_MIN;
            colour = 0;
            for (const StitchRecord &x : r) {
                if (x.command == pcs::command_colour_change) {
                    colour = x.x;
                } else if (colour == 0) {
                    lo = std::min(lo, x.x);
                    hi = std::max(hi, x.x);
                }
            }
            const std::int64_t line = plan.x_cuts[0];
            const std::int64_t over = k == 0 ? hi - line : line - lo;
            EXPECT_GE(over, seam_overlap - 1) << c.name << ", part " << k + 1;
            EXPECT_LE(over, seam_overlap + 1) << c.name << ", part " << k + 1;
            const std::set<Sewn> part = stitches_of(r);
            sewn.insert(part.begin(), part.end());
        }
        std::size_t kept = 0, whole = 0;
        for (const Sewn &s : stitches_of(d)) {
            const bool crosses = (s.x0 < plan.x_cuts[0]) != (s.x1 < plan.x_cuts[0]);
            // A row's stitch; the steps between rows meet the line only at its ends.
            if (!crosses && s.y0 == s.y1) {
                ++whole;
                kept += sewn.count(s);
            }
        }
        EXPECT_EQ(kept, whole) << c.name;
    }
}

} // namespace
