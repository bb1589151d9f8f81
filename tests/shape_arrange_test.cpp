// Fewest hoopings by shape: designs whose boxes leave corners empty share a
// hoop where their boxes could not, and never come closer than the space.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "pcs_fixture.h"
#include "plan/footprint.h"
#include "plan/shape_bound.h"
#include "run_fixture.h"
#include "segments.h"

using namespace fixture;

namespace {

constexpr std::int32_t mm = pcs::units_per_mm;

// An outline through the corners, a stitch every `step`, closed.
Design outline(std::vector<std::pair<std::int32_t, std::int32_t>> corners, PaletteEntry colour) {
    std::vector<StitchRecord> r{color(0)};
    corners.push_back(corners.front());
    for (std::size_t k = 0; k + 1 < corners.size(); ++k) {
        const auto [x0, y0] = corners[k];
        const auto [x1, y1] = corners[k + 1];
        constexpr int steps = 20;
        for (int s = 0; s < steps; ++s) {
            r.push_back(stitch(x0 + (x1 - x0) * s / steps, y0 + (y1 - y0) * s / steps));
        }
    }
    r.push_back(stitch(corners.back().first, corners.back().second));
    return design({colour}, r);
}

// A pennant: its box's upper right half is empty.
Design pennant() {
    return outline({{0, 0}, {90 * mm, 0}, {0, 90 * mm}}, rgb(200, 0, 0));
}
// An L: its box's upper right is empty.
Design ell() {
    return outline({{0, 0},
                    {70 * mm, 0},
                    {70 * mm, 20 * mm},
                    {20 * mm, 20 * mm},
                    {20 * mm, 70 * mm},
                    {0, 70 * mm}},
                   rgb(0, 0, 200));
}
// A patch that fills its box: rows 1 mm apart.
Design patch(std::int32_t side) {
    std::vector<StitchRecord> r{color(0)};
    for (std::int32_t y = 0; y <= side; y += mm) {
        r.push_back(stitch(y / mm % 2 ? side : 0, y));
        r.push_back(stitch(y / mm % 2 ? 0 : side, y));
    }
    return design({rgb(0, 150, 0)}, r);
}

// A regular outline of `corners` points about (r, r), every other one at
// `inner` of the radius r: a star, or with inner 1 a ring.
Design round_outline(std::int32_t r, int corners, double inner) {
    std::vector<std::pair<std::int32_t, std::int32_t>> at;
    for (int k = 0; k < corners; ++k) {
        const double a = 2 * M_PI * k / corners + M_PI / 2;
        const double rad = k % 2 ? r * inner : r;
        at.emplace_back(static_cast<std::int32_t>(std::lround(r + rad * std::cos(a))),
                        static_cast<std::int32_t>(std::lround(r + rad * std::sin(a))));
    }
    return outline(at, rgb(120, 0, 160));
}

// A merged file's designs, each its sewn segments: these designs have no
// jump of their own, so each jump begins the next design.
std::vector<std::vector<Segment>> designs_in(const std::string &file) {
    std::vector<std::vector<Segment>> out(1);
    const auto *p = reinterpret_cast<const unsigned char *>(file.data());
    bool have = false;
    double x = 0, y = 0;
    for (std::size_t at = pcs::merged_header_size; at + pcs::trailer_size < file.size();
         at += pcs::record_size) {
        const StitchRecord r = decode_record(p + at);
        if (r.command == pcs::command_colour_change) {
            continue;
        }
        if (r.command == pcs::command_jump) {
            if (!out.back().empty() || have) {
                out.emplace_back();
            }
            have = false;
            continue;
        }
        if (have) {
            out.back().push_back(Segment{x, y, double(r.x), double(r.y)});
        } else if (!out.back().empty()) {
            out.emplace_back();
        }
        x = r.x;
        y = r.y;
        have = true;
    }
    if (out.back().empty()) {
        out.pop_back();
    }
    return out;
}

double least_between_designs(const std::string &file) {
    const auto designs = designs_in(file);
    double least = 1e18;
    for (std::size_t a = 0; a < designs.size(); ++a) {
        for (std::size_t b = a + 1; b < designs.size(); ++b) {
            for (const Segment &s : designs[a]) {
                for (const Segment &t : designs[b]) {
                    least = std::min(least, apart(s, t));
                }
            }
        }
    }
    return least;
}

std::size_t count(const std::string &text, const std::string &what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

TEST(ArrangedByShape, DesignsShareHoopsTheirBoxesCannot) {
    const std::map<std::string, std::string> files = {
        {"pennant.pcs", pennant().bytes()},
        {"ell.pcs", ell().bytes()},
        {"patch.pcs", patch(25 * mm).bytes()},
        {"star.pcs", round_outline(32 * mm, 10, 0.38).bytes()}};
    struct Case {
        const char *name;
        std::vector<std::string> args;
        std::size_t hoops;
        std::size_t designs_a_hoop; // in every hoop
        std::size_t turned;         // designs said to be turned
        std::int32_t space;
    };
    const Case cases[] = {
        {"ten pennants interlock two a hoop, one turned round",
         {"--hoop=100x100", "-s", "2", "--arrange", "--copies=10", "pennant.pcs"},
         5,
         2,
         5,
         2 * mm},
        {"ten 64 mm stars interlock two a hoop, one turned",
         {"--hoop=100x100", "-s", "2", "--arrange", "--copies=10", "star.pcs"},
         5,
         2,
         5,
         2 * mm},
        {"upright, pennants cannot interlock",
         {"--hoop=100x100", "-s", "2", "--arrange", "--no-turn", "--copies=10", "pennant.pcs"},
         10,
         1,
         0,
         2 * mm},
        {"two Ls nest in one hoop their boxes could not share",
         {"--hoop=100x100", "-s", "2", "--arrange", "--copies=2", "ell.pcs"},
         1,
         2,
         1,
         2 * mm},
        {"the same, upright",
         {"--hoop=100x100", "-s", "2", "--arrange", "--no-turn", "--copies=2", "ell.pcs"},
         1,
         2,
         0,
         2 * mm},
        {"patches that fill their boxes: as boxes do",
         {"--hoop=100x100", "-s", "5", "--arrange", "--copies=9", "patch.pcs"},
         1,
         9,
         0,
         5 * mm},
        {"a hoop filled with pennants",
         {"--hoop=100x100", "-s", "2", "--arrange", "--copies=fill", "pennant.pcs"},
         1,
         2,
         1,
         2 * mm},
        {"no space given: still a millimetre",
         {"--hoop=100x100", "--arrange", "--copies=4", "pennant.pcs"},
         2,
         2,
         2,
         1 * mm},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = {"-o", "m.pcs"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = run_tool(files, args);
        ASSERT_EQ(r.status, 0) << c.name << "\n" << r.out;
        EXPECT_NE(r.out.find("Arranged: " + std::to_string(c.hoops) +
                             (c.hoops == 1 ? " hooping" : " hoopings")),
                  std::string::npos)
            << c.name << "\n"
            << r.out;
        EXPECT_EQ(count(r.out, " turned "), c.turned) << c.name << "\n" << r.out;
        if (std::find(c.args.begin(), c.args.end(), "--no-turn") != c.args.end()) {
            EXPECT_EQ(count(r.out, "turned"), 0u) << c.name;
        }
        for (std::size_t h = 1; h <= c.hoops; ++h) {
            const std::string name = h == 1 ? "m.pcs" : "m-" + std::to_string(h) + ".pcs";
            ASSERT_TRUE(r.has(name)) << c.name << ": " << name << "\n" << r.out;
            const std::string file = r.file(name);
            const auto designs = designs_in(file);
            EXPECT_EQ(designs.size(), c.designs_a_hoop) << c.name << ": " << name;
            // Measured from the stitches, segment to segment.
            if (designs.size() > 1) {
                EXPECT_GE(least_between_designs(file), c.space) << c.name << ": " << name;
            }
            for (const auto &d : designs) {
                for (const Segment &s : d) {
                    EXPECT_TRUE(s.x0 >= 0 && s.y0 >= 0 && s.x0 <= 100 * mm && s.y0 <= 100 * mm)
                        << c.name << ": " << name;
                }
            }
        }
        EXPECT_FALSE(r.has(c.hoops == 1 ? "m-2.pcs" : "m-" + std::to_string(c.hoops + 1) + ".pcs"))
            << c.name;
    }
}

// Whether (x, y) lies inside the closed outline the segments draw: an odd
// number of them cross the ray to its right.
bool inside(const std::vector<Segment> &outline, double x, double y) {
    bool in = false;
    for (const Segment &s : outline) {
        if ((s.y0 > y) != (s.y1 > y) && x < s.x0 + (y - s.y0) * (s.x1 - s.x0) / (s.y1 - s.y0)) {
            in = !in;
        }
    }
    return in;
}

// The labels of a picture: left, top, font size and words, as the page's
// screen labels give them (the words unescaped), and whether each stands on
// a pale ground.
std::string svg_labels(const std::string &svg) {
    std::string out;
    bool backed = false;
    for (std::size_t at = svg.find("<g class=\"labels\""); at != std::string::npos;) {
        const std::size_t rect = svg.find("<rect ", at),
                          text = svg.find("<text class=\"label\"", at);
        if (text == std::string::npos) {
            break;
        }
        if (rect < text) {
            backed = true;
            at = svg.find('>', rect);
            continue;
        }
        long x = 0, y = 0, font = 0;
        std::sscanf(svg.c_str() + text,
                    "<text class=\"label\" x=\"%ld\" y=\"%ld\" font-size=\"%ld\"", &x, &y, &font);
        const std::size_t from = svg.find('>', text) + 1, to = svg.find("</text>", from);
        std::string words = svg.substr(from, to - from);
        for (const auto &[escaped, plain] : {std::pair<std::string, std::string>{"&lt;", "<"},
                                             {"&gt;", ">"},
                                             {"&quot;", "\""},
                                             {"&apos;", "'"},
                                             {"&amp;", "&"}}) {
            for (std::size_t k = words.find(escaped); k != std::string::npos;
                 k = words.find(escaped, k + 1)) {
                words.replace(k, escaped.size(), plain);
            }
        }
        out += std::to_string(x) + "\t" + std::to_string(y - font) + "\t" + std::to_string(font) +
               "\t" + (backed ? "1" : "0") + "\t" + words + "\n";
        backed = false;
        at = to;
    }
    return out;
}

// The screen's labels without their widths, to set beside the picture's.
std::string without_widths(const std::string &screen) {
    std::string out;
    std::size_t at = 0;
    while (at < screen.size()) {
        const std::size_t end = screen.find('\n', at);
        std::string line = screen.substr(at, end - at);
        const std::size_t a = line.find('\t', line.find('\t') + 1);
        const std::size_t b = line.find('\t', a + 1);
        out += line.erase(a, b - a) + "\n";
        at = end + 1;
    }
    return out;
}

// Each arranged design's name stands on its own stitches, inside its own
// outline and outside the others', though the boxes of interlocked designs
// overlap; the page's screen picture puts the names where the printed one
// does.
TEST(ArrangedByShape, NamesStandOnTheirOwnDesignsOnScreenAndInPrint) {
    const std::map<std::string, std::string> files = {
        {"pennant.pcs", pennant().bytes()},
        {"ell.pcs", ell().bytes()},
    };
    const struct {
        const char *name;
        std::vector<std::string> args;
    } cases[] = {
        {"pennants interlocked", {"--arrange", "--copies=4", "pennant.pcs"}},
        {"Ls interlocked", {"--arrange", "--copies=2", "ell.pcs"}},
        {"in rows", {"pennant.pcs", "ell.pcs"}},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = {"--hoop=100x100", "-s", "2", "-o", "m.pcs",
                                         "--preview=p.svg"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = run_tool(files, args);
        ASSERT_EQ(r.status, 0) << c.name << "\n" << r.out;
        ASSERT_FALSE(r.screen_labels.empty()) << c.name;
        for (std::size_t h = 0; h < r.screen_labels.size(); ++h) {
            const std::string n = h == 0 ? "" : "-" + std::to_string(h + 1);
            const std::string svg = r.file("p" + n + ".svg");
            const std::string screen = r.screen_labels[h];
            EXPECT_EQ(without_widths(screen), svg_labels(svg)) << c.name << ": hoop " << h + 1;
            const auto designs = designs_in(r.file("m" + n + ".pcs"));
            if (c.args.front() != "--arrange") {
                continue;
            }
            // Each label's middle, in file units (y up), within its own design.
            std::size_t k = 0;
            for (std::size_t at = 0; at < screen.size(); at = screen.find('\n', at) + 1, ++k) {
                long left = 0, top = 0, width = 0, font = 0;
                std::sscanf(screen.c_str() + at, "%ld\t%ld\t%ld\t%ld", &left, &top, &width, &font);
                const double x = left + width / 2.0, y = -(top + font * 5 / 8.0);
                ASSERT_LT(k, designs.size()) << c.name;
                for (std::size_t d = 0; d < designs.size(); ++d) {
                    EXPECT_EQ(inside(designs[d], x, y), d == k)
                        << c.name << ": hoop " << h + 1 << ", label " << k << ", design " << d;
                }
            }
            EXPECT_EQ(k, designs.size()) << c.name;
        }
    }
}

// Past what is searched by shape, boxes, and the report says so and what its
// bound is for.
TEST(ArrangedByShape, PastItsLimitsBoxesAndSaysSo) {
    const std::map<std::string, std::string> files = {{"patch.pcs", patch(20 * mm).bytes()}};
    const struct {
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        {{"--hoop=100x100", "--arrange", "--copies=201", "patch.pcs"}, "more than 200 designs"},
        {{"--hoop=500x500", "--arrange", "patch.pcs"}, "a hoop of more than a million cells"},
        {{"--hoop=300x300", "--arrange", "--copies=56", "patch.pcs"},
         "more than 55 designs in a hoop this large"},
        // Footprints grown by 50 m would each take gigabytes.
        {{"--hoop=30x30", "-s", "50000", "--arrange", "--copies=fill", "patch.pcs", "patch.pcs"},
         "a space wider than the hoop"},
    };
    for (const auto &c : cases) {
        const RunResult r = run_tool(files, c.args);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("Arranged by the designs' boxes: " + c.line + "\n"), std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find(" as boxes)\n"), std::string::npos) << r.out;
    }
    // Within them, by shape: the bound is for any placement.
    const RunResult r =
        run_tool(files, {"--hoop=300x300", "--arrange", "--copies=55", "patch.pcs"});
    EXPECT_EQ(r.out.find("Arranged by the designs' boxes"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(" as boxes)"), std::string::npos) << r.out;
}

// The report's "at least" holds for any placement, and is worth reading:
// designs no two of which share a hoop each count, and what encloses a hole
// counts its hole only where nothing else can lie in it.
TEST(ArrangedByShape, TheBoundHoldsForShapesAndCountsWhatCannotShare) {
    const std::map<std::string, std::string> files = {
        {"star.pcs", round_outline(40 * mm, 10, 0.4).bytes()},
        {"ring.pcs", round_outline(45 * mm, 24, 1).bytes()},
        {"patch.pcs", patch(55 * mm).bytes()},
        {"pennant.pcs", pennant().bytes()},
    };
    const struct {
        const char *name;
        std::vector<std::string> args;
        int least, most; // the bound expected, from and to
    } cases[] = {
        // Two 80 mm stars overlap wherever they stand in 100 x 100.
        {"stars apart", {"--copies=10", "star.pcs"}, 10, 10},
        {"stars apart, upright", {"--no-turn", "--copies=10", "star.pcs"}, 10, 10},
        // Each patch fits inside a ring, with room to spare: three hoops hold
        // all six, so the rings alone count, not the patches beside them.
        {"patches in rings", {"--copies=3", "ring.pcs", "--copies=3", "patch.pcs"}, 3, 3},
        // Two pennants share a hoop, three do not; their outlines enclose
        // most of a hoop each.
        {"pennants two to a hoop", {"--copies=10", "pennant.pcs"}, 4, 5},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = {"--hoop=100x100", "-s", "2", "--arrange"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = run_tool(files, args);
        ASSERT_EQ(r.status, 0) << c.name << "\n" << r.out;
        const std::size_t at = r.out.find("Arranged: ");
        ASSERT_NE(at, std::string::npos) << c.name << "\n" << r.out;
        const int hoops = std::stoi(r.out.substr(at + 10));
        const std::size_t least_at = r.out.find("(at least ", at);
        ASSERT_NE(least_at, std::string::npos) << c.name << "\n" << r.out;
        const int bound = std::stoi(r.out.substr(least_at + 10));
        EXPECT_GE(bound, c.least) << c.name << "\n" << r.out;
        EXPECT_LE(bound, c.most) << c.name << "\n" << r.out;
        EXPECT_LE(bound, hoops) << c.name << "\n" << r.out;
    }
}

// Footprints of a closed polyline in each quarter turn, kept 2 mm apart.
struct Turned {
    shape::Footprint turns[4];
    shape::ShapeItem item() const {
        shape::ShapeItem it;
        it.stitches = 100;
        for (int q = 0; q < 4; ++q) {
            it.turns[q] = &turns[q];
        }
        return it;
    }
};
Turned turned(std::vector<std::pair<double, double>> corners) {
    Turned t;
    corners.push_back(corners.front());
    for (int q = 0; q < 4; ++q) {
        double min_x = 1e18, min_y = 1e18, max_x = -1e18, max_y = -1e18;
        for (auto &[x, y] : corners) {
            min_x = std::min(min_x, x), min_y = std::min(min_y, y);
            max_x = std::max(max_x, x), max_y = std::max(max_y, y);
        }
        shape::Raster raster(std::llround(max_x - min_x), std::llround(max_y - min_y), mm / 2,
                             2 * mm);
        for (std::size_t k = 0; k + 1 < corners.size(); ++k) {
            raster.segment(std::llround(corners[k].first - min_x),
                           std::llround(corners[k].second - min_y),
                           std::llround(corners[k + 1].first - min_x),
                           std::llround(corners[k + 1].second - min_y));
        }
        t.turns[q] = raster.finish(2 * mm);
        for (auto &[x, y] : corners) {
            const double was = x;
            x = -y;
            y = was;
        }
    }
    return t;
}
std::vector<std::pair<double, double>> round_corners(double r, int corners, double inner) {
    std::vector<std::pair<double, double>> at;
    for (int k = 0; k < corners; ++k) {
        const double a = 2 * M_PI * k / corners + M_PI / 2;
        const double rad = k % 2 ? r * inner : r;
        at.emplace_back(rad * std::cos(a), rad * std::sin(a));
    }
    return at;
}
std::vector<std::pair<double, double>> square_corners(double side) {
    return {{0, 0}, {side, 0}, {side, side}, {0, side}};
}

// Two designs are found never to share a hoop only where no placement
// holds both: not where they interlock, nor where one lies in the other's
// hole, nor where their boxes fit side by side.
TEST(ArrangedByShape, DesignsFoundApartOnlyWhereNoPlacementHoldsBoth) {
    const Turned star = turned(round_corners(40 * mm, 10, 0.4));
    const Turned ring = turned(round_corners(45 * mm, 24, 1));
    const Turned ell = turned({{0, 0},
                               {70 * mm, 0},
                               {70 * mm, 20 * mm},
                               {20 * mm, 20 * mm},
                               {20 * mm, 70 * mm},
                               {0, 70 * mm}});
    const Turned big_square = turned(square_corners(60 * mm));
    const Turned wide_square = turned(square_corners(70 * mm));
    const Turned inner_square = turned(square_corners(55 * mm));
    const Turned small_square = turned(square_corners(40 * mm));
    const struct {
        const char *name;
        const Turned &a, &b;
        bool apart;
    } cases[] = {
        {"80 mm stars", star, star, true},
        {"90 mm rings", ring, ring, true},
        {"60 mm squares", big_square, big_square, true},
        {"a ring and a 70 mm square", ring, wide_square, true},
        {"a star inside a ring", ring, star, false},
        {"Ls interlocked", ell, ell, false},
        {"a square inside a ring", ring, inner_square, false},
        {"a ring round a square", inner_square, ring, false},
        {"40 mm squares side by side", small_square, small_square, false},
    };
    const Hoop hoop{100 * mm, 100 * mm};
    for (const auto &c : cases) {
        std::uint64_t steps = 20000000;
        EXPECT_EQ(
            shape::never_together(c.a.item(), c.b.item(), hoop, pcs::stitch_limit, 2 * mm, steps),
            c.apart)
            << c.name;
        EXPECT_GT(steps, 0u) << c.name;
    }
    // Past the stitch limit together, whatever their shapes.
    shape::ShapeItem a = small_square.item(), b = small_square.item();
    a.stitches = b.stitches = 40000;
    std::uint64_t steps = 20000000;
    EXPECT_TRUE(shape::never_together(a, b, hoop, pcs::stitch_limit, 2 * mm, steps));
    // Out of steps, nothing is claimed.
    steps = 10;
    EXPECT_FALSE(
        shape::never_together(star.item(), star.item(), hoop, pcs::stitch_limit, 2 * mm, steps));
}

// A footprint covers every stitch and what it encloses, and its grown cells
// keep the space: a stitch of another design on a stitched cell clear of them
// is at least the space away.
TEST(ArrangedByShape, FootprintsCoverTheirStitchesAndHoles) {
    shape::Raster raster(20 * mm, 20 * mm, mm / 2, 2 * mm);
    const std::int32_t corners[5][2] = {
        {0, 0}, {20 * mm, 0}, {20 * mm, 20 * mm}, {0, 20 * mm}, {0, 0}};
    for (int k = 0; k < 4; ++k) {
        raster.segment(corners[k][0], corners[k][1], corners[k + 1][0], corners[k + 1][1]);
    }
    const shape::Footprint f = raster.finish(2 * mm);
    // The square outline, its inside filled: every row one stretch, whole.
    ASSERT_EQ(f.stitched.rows.size(), 41u);
    for (const auto &row : f.stitched.rows) {
        ASSERT_EQ(row.size(), 1u);
        EXPECT_EQ(row[0].from, 0);
        EXPECT_EQ(row[0].to, 40);
    }
    // Grown by more than the space and a cell's diagonal.
    EXPECT_GE(f.margin * (mm / 2), 2 * mm + mm / 2);
    EXPECT_EQ(f.grown.rows.size(), 41u + 2 * static_cast<std::size_t>(f.margin));
    // Across the middle: the square and, each side, the space and a
    // diagonal of half a millimetre: more than 5.4 cells.
    const auto &middle = f.grown.rows[f.grown.rows.size() / 2];
    ASSERT_EQ(middle.size(), 1u);
    EXPECT_LE(middle[0].from, f.margin - 5);
    EXPECT_GE(middle[0].to, 40 + f.margin + 5);
    // An open stroke encloses nothing.
    shape::Raster stroke(20 * mm, 20 * mm, mm / 2, 2 * mm);
    stroke.segment(0, 0, 20 * mm, 20 * mm);
    const shape::Footprint line = stroke.finish(2 * mm);
    EXPECT_LT(line.stitched.count(), 41 * 3);
}

} // namespace

namespace {

// The space given before a design keeps it that far from every other
// design of its arranged group, wherever in the group it is given.
TEST(ArrangedByShape, EachDesignKeepsTheSpaceGivenBeforeIt) {
    const std::map<std::string, std::string> files = {{"a.pcs", patch(20 * mm).bytes()},
                                                      {"b.pcs", patch(20 * mm).bytes()},
                                                      {"c.pcs", patch(20 * mm).bytes()}};
    const struct {
        const char *name;
        std::vector<std::string> args;
        double least_mm;
    } cases[] = {
        {"a space after the first design",
         {"--hoop=100x100", "--arrange", "a.pcs", "-s", "20", "b.pcs", "c.pcs"},
         20},
        {"the space ends before the last design",
         {"--hoop=100x100", "-s", "15", "--arrange", "a.pcs", "b.pcs", "-s", "0", "c.pcs"},
         15},
        {"by boxes, past a million cells",
         {"--hoop=600x600", "--arrange", "a.pcs", "-s", "30", "b.pcs"},
         30},
    };
    for (const auto &c : cases) {
        const RunResult r = run_tool(files, c.args);
        ASSERT_EQ(r.status, 0) << c.name << "\n" << r.out;
        EXPECT_GE(least_between_designs(r.file("pcsout.pcs")), c.least_mm * mm - 1)
            << c.name << "\n"
            << r.out;
    }
}

} // namespace
