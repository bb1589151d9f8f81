// Designs sewn in parts, run as the user runs them: every stitch of the
// design in one part, each part inside its hoop, the crosses lined up, long
// designs broken into files of one hooping, and --split with the other
// options.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "pcs_fixture.h"
#include "plan/split.h"
#include "run_fixture.h"
#include "tools/format_writers.h"

using namespace fixture;

namespace {

constexpr std::int32_t mm = pcs::units_per_mm;
const PaletteEntry red = rgb(200, 0, 0);
const PaletteEntry blue = rgb(0, 0, 200);

// A merged file's records and the colour each is sewn in.
struct Record {
    std::int32_t x, y;
    unsigned char command;
    std::uint32_t rgb;
    bool change; // a colour change, before which rgb is the colour it selects
};

std::vector<Record> records_of(const std::string &file) {
    std::vector<Record> out;
    const auto *p = reinterpret_cast<const unsigned char *>(file.data());
    if (file.size() < pcs::merged_header_size + pcs::trailer_size) {
        return out;
    }
    std::uint32_t colour = rgb_key(PaletteEntry{{p[4], p[5], p[6], 0}});
    for (std::size_t at = pcs::merged_header_size; at + pcs::trailer_size < file.size();
         at += pcs::record_size) {
        const StitchRecord r = decode_record(p + at);
        if (r.command == pcs::command_colour_change) {
            const unsigned char *e =
                p + pcs::palette_offset + (r.x & 0xFF) * pcs::palette_entry_size;
            colour = rgb_key(PaletteEntry{{e[0], e[1], e[2], 0}});
            out.push_back(Record{r.x, r.y, r.command, colour, true});
            continue;
        }
        out.push_back(Record{r.x, r.y, r.command, colour, false});
    }
    return out;
}

// A part as the report gives it.
struct PartLine {
    int hoop;
    std::string file;
    int part, parts;
    std::int64_t dx, dy;
};

std::vector<PartLine> part_lines(const std::string &out) {
    std::vector<PartLine> lines;
    const std::regex line("Hoop file ([0-9]+): (\\S+) holds part ([0-9]+) of ([0-9]+) of \\S+, "
                          "shifted by (-?[0-9.]+), "
                          "(-?[0-9.]+) mm");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator();
         ++it) {
        const std::smatch &m = *it;
        lines.push_back(PartLine{std::stoi(m[1]), m[2], std::stoi(m[3]), std::stoi(m[4]),
                                 std::llround(std::stod(m[5]) * mm),
                                 std::llround(std::stod(m[6]) * mm)});
    }
    return lines;
}

// The crosses of a file's stops in the marks' thread, as the file has
// them: the stop at its start and the one at its end.
struct Crosses {
    std::vector<std::pair<std::int32_t, std::int32_t>> first, last;
    // Where the file stops before it sews anything, for the needle to be
    // lowered onto a cross sewn before; none where it does not.
    std::vector<std::pair<std::int32_t, std::int32_t>> checks;
};

Crosses crosses_of(const std::vector<Record> &r, std::uint32_t marks) {
    Crosses c;
    // Each cross starts with a jump to its left arm; its centre is 2.5 mm right.
    std::vector<std::vector<std::pair<std::int32_t, std::int32_t>>> stops;
    // A file's first thread is its palette's first entry, changed to or not.
    bool in_marks = false;
    for (std::size_t k = 0; k < r.size(); ++k) {
        const Record &x = r[k];
        if (!in_marks && x.rgb == marks) {
            stops.emplace_back();
        }
        in_marks = x.rgb == marks;
        if (!x.change && in_marks && x.command == pcs::command_jump) {
            // A move followed by a stop is the check, not a cross.
            if (k + 1 < r.size() && r[k + 1].change) {
                c.checks.push_back({x.x, x.y});
            } else {
                stops.back().push_back({x.x + mark_size / 2, x.y});
            }
        }
    }
    if (!stops.empty()) {
        c.first = stops.front();
        c.last = stops.back();
    }
    return c;
}

bool inside(const std::vector<Record> &r, std::int32_t w, std::int32_t h) {
    for (const Record &x : r) {
        if (!x.change && (x.x < 0 || x.y < 0 || x.x > w || x.y > h)) {
            return false;
        }
    }
    return true;
}

// 200 x 100 mm: a fill along the bottom and one along the top in red,
// short blue runs between; no stitch on a place a line can take, nor within
// a tie's length of a stitch beside it, so that each is the design's own.
Design wide_design() {
    Design d = design({red, blue}, {color(0)});
    const std::int32_t off = 13 * mm / 10;
    for (std::int32_t y0 : {0, 80 * mm}) {
        d.records.push_back(stitch(off, y0 + off, pcs::command_jump));
        bool right = true;
        for (std::int32_t y = y0 + off; y <= y0 + 20 * mm; y += 3 * mm) {
            for (std::int32_t k = 0; k <= 66; ++k) {
                d.records.push_back(stitch(off + (right ? k : 66 - k) * 3 * mm, y));
            }
            right = !right;
        }
    }
    d.records.push_back(color(1));
    for (std::int32_t y = 30 * mm; y <= 70 * mm; y += 5 * mm) {
        for (std::int32_t x = 6 * mm / 10; x <= 196 * mm; x += 5 * mm) {
            d.records.push_back(stitch(x, y + off, pcs::command_jump));
            d.records.push_back(stitch(x + 2 * mm, y + off));
            d.records.push_back(stitch(x + 2 * mm, y + off + 2 * mm));
        }
    }
    return d;
}

std::map<std::pair<std::int32_t, std::int32_t>, int> design_stitches(const Design &d) {
    std::map<std::pair<std::int32_t, std::int32_t>, int> m;
    for (const StitchRecord &r : d.records) {
        if (r.command == pcs::command_stitch) {
            ++m[{r.x, r.y}];
        }
    }
    return m;
}

TEST(SplitRun, TwoHoopingsThatLineUp) {
    const Design big = wide_design();
    RunResult r = run_tool({{"big.pcs", big.bytes()}}, {"--hoop=120x115", "--split", "big.pcs"});
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<PartLine> parts = part_lines(r.out);
    ASSERT_EQ(parts.size(), 2u) << r.out;
    // The report says where the line cuts the design's runs, on both sides.
    EXPECT_NE(r.out.find("Hoop file 1: the lines cut runs of big.pcs: "), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(" at its right edge\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Hoop file 2: the lines cut runs of big.pcs: "), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(" at its left edge\n"), std::string::npos) << r.out;
    EXPECT_EQ(parts[0].file, "pcsout.pcs");
    EXPECT_EQ(parts[1].file, "pcsout-2.pcs");
    EXPECT_FALSE(r.has("pcsout-3.pcs"));
    // Where the design sews each of its stitches, and how many parts sew it.
    std::map<std::pair<std::int32_t, std::int32_t>, int> sewn;
    std::vector<Crosses> crosses;
    for (const PartLine &p : parts) {
        const std::vector<Record> records = records_of(r.file(p.file));
        EXPECT_TRUE(inside(records, 120 * mm, 115 * mm)) << p.file;
        std::uint32_t marks = 0;
        for (const Record &x : records) {
            if (x.rgb != rgb_key(red) && x.rgb != rgb_key(blue)) {
                marks = x.rgb;
            }
        }
        ASSERT_NE(marks, 0u) << p.file;
        Crosses c = crosses_of(records, marks);
        for (auto *side : {&c.first, &c.last, &c.checks}) {
            for (auto &[x, y] : *side) {
                x = static_cast<std::int32_t>(x - p.dx);
                y = static_cast<std::int32_t>(y - p.dy);
            }
        }
        crosses.push_back(c);
        std::map<std::pair<std::int32_t, std::int32_t>, int> here;
        for (const Record &x : records) {
            if (!x.change && x.rgb != marks && x.command == pcs::command_stitch) {
                here[{static_cast<std::int32_t>(x.x - p.dx),
                      static_cast<std::int32_t>(x.y - p.dy)}] = 1;
            }
        }
        for (const auto &[point, n] : here) {
            sewn[point] += n;
        }
    }
    // Part 2's first crosses fall on part 1's last, on the fabric.
    ASSERT_EQ(crosses[1].first.size(), 2u);
    // Each stitch of the design in one part, but for those either part
    // sews past the line between them (the crosses stand on it), so that
    // the seam has no gap.
    const std::int32_t line = crosses[1].first.front().first;
    std::size_t twice = 0;
    for (const auto &[point, n] : design_stitches(big)) {
        if (std::abs(point.first - line) <= seam_overlap + 1) {
            EXPECT_GE(sewn[point], 1) << point.first << ", " << point.second;
            EXPECT_LE(sewn[point], 2) << point.first << ", " << point.second;
            twice += sewn[point] == 2;
        } else {
            EXPECT_EQ(sewn[point], 1) << point.first << ", " << point.second;
        }
    }
    EXPECT_GT(twice, 0u) << "no stitch sewn by both parts at the seam";
    EXPECT_EQ(crosses[1].first, crosses[0].last);
    // Before it sews anything, part 2 stops with the needle over the middle
    // of its first cross, where part 1 sewed one; part 1 has none to meet.
    EXPECT_TRUE(crosses[0].checks.empty());
    ASSERT_EQ(crosses[1].checks.size(), 1u);
    EXPECT_EQ(crosses[1].checks.front(), crosses[0].last.front());
}

// One long design in a hoop it fits: files of one hooping, broken at the
// colour change near the limit, every stitch kept.
TEST(SplitRun, OverTheStitchLimitGoesOnInTheSameHooping) {
    writers::Shape shape;
    const writers::Thread t1{5, 33, 200, 30, 30}, t2{20, 1, 30, 40, 190};
    shape.threads = {t1, t2};
    int made = 0;
    for (int row = 0; made < 90000; ++row) {
        for (int k = 0; k <= 300 && made < 90000; ++k, ++made) {
            if (made == 62000) {
                shape.steps.push_back({writers::Step::change, 0, 0});
            }
            shape.steps.push_back(
                {writers::Step::stitch, row % 2 ? 900 - 3 * k : 3 * k, (row % 300) * 3});
        }
    }
    RunResult r =
        run_tool({{"long.dst", writers::dst(shape)}},
                 {"--hoop=130x180", "--split", "-o", "m.pcs", "--preview=m.svg", "long.dst"});
    // Sewn whole in one hooping, nothing is cut.
    EXPECT_EQ(r.out.find("the lines cut runs"), std::string::npos) << r.out;
    // The second file's sheet says it is sewn in the hooping of the first.
    EXPECT_NE(r.file("m-2.svg").find("goes on in the hooping of hoop file 1"), std::string::npos);
    EXPECT_EQ(r.file("m.svg").find("goes on in the hooping"), std::string::npos);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Hoop file 2: m-2.pcs goes on in the same hooping as m.pcs\n"),
              std::string::npos)
        << r.out;
    EXPECT_FALSE(r.has("m-3.pcs"));
    const std::vector<Record> a = records_of(r.file("m.pcs")), b = records_of(r.file("m-2.pcs"));
    std::map<std::uint32_t, std::size_t> by_colour;
    for (const auto *f : {&a, &b}) {
        EXPECT_TRUE(inside(*f, 130 * mm, 180 * mm));
        std::size_t n = 0;
        for (const Record &x : *f) {
            n += !x.change;
            by_colour[x.rgb] += !x.change && x.command == pcs::command_stitch;
        }
        EXPECT_LE(n, pcs::stitch_limit);
    }
    // The break is the thread change: each file sews one colour.
    ASSERT_EQ(by_colour.size(), 2u);
    std::size_t stitches = 0;
    for (const auto &[colour, n] : by_colour) {
        stitches += n;
    }
    EXPECT_EQ(stitches, 90000u);
    ASSERT_FALSE(b.empty());
    EXPECT_NE(b.front().rgb, a.back().rgb);
    // Without --split it is left out, as before.
    RunResult plain = run_tool({{"long.dst", writers::dst(shape)}}, {"--hoop=130x180", "long.dst"});
    EXPECT_NE(plain.out.find("long.dst skipped: more than 65,535 stitches by itself; --split sews "
                             "it in several files\n"),
              std::string::npos)
        << plain.out;
}

// Where no grid of parts serves, the report says why the hoop stops it.
TEST(SplitRun, ADesignNoGridServesIsRefusedWithTheReason) {
    const struct {
        const char *name;
        const char *hoop;
        std::string why;
    } cases[] = {
        {"a hoop no wider than the band", "--hoop=5x60",
         "wide.pcs cannot be sewn in parts: the hoop is no wider than the 5 mm band two parts "
         "share\n"},
        {"more parts a side than a grid takes", "--hoop=16mmx16mm",
         "wide.pcs cannot be sewn in parts: it takes more than 16 parts a side in this hoop\n"},
    };
    for (const auto &c : cases) {
        const RunResult r =
            run_tool({{"wide.pcs", wide_design().bytes()}}, {c.hoop, "--split", "wide.pcs"});
        EXPECT_NE(r.out.find(c.why), std::string::npos) << c.name << "\n" << r.out;
        EXPECT_NE(r.out.find("wide.pcs is larger than the hoop"), std::string::npos) << c.name;
    }
}

// --split with the other options: whatever they are, every stitch kept with
// its colour, every file inside its hoop measured from the corner, the parts
// in files of their own, and no file the user named written over.
TEST(SplitRun, WithEveryOtherOption) {
    const Design big = wide_design();
    const PaletteEntry green = rgb(0, 160, 0);
    const Design small = design({green}, {color(0), stitch(0, 0), stitch(30 * mm, 20 * mm)});
    writers::Shape leaf;
    leaf.threads = {writers::Thread{2, 61, 230, 200, 0}};
    for (int k = 0; k <= 40; ++k) {
        leaf.steps.push_back({writers::Step::stitch, (k % 2) * 400, k * 10});
    }
    // The leaf's colours are made up (DST names none): its stitches are
    // counted as the files that hold no part have them.
    std::size_t leaf_stitches = 0;
    for (const Record &x : records_of(
             run_tool({{"leaf.dst", writers::dst(leaf)}}, {"leaf.dst"}).file("pcsout.pcs"))) {
        leaf_stitches += !x.change && x.command == pcs::command_stitch;
    }
    const std::map<std::string, std::string> inputs = {
        {"big.pcs", big.bytes()}, {"small.pcs", small.bytes()}, {"leaf.dst", writers::dst(leaf)}};
    struct Hoops {
        const char *name;
        std::vector<std::string> before, after; // before the designs, and before the last
    };
    const Hoops hoops[] = {
        {"the large PCS field", {"--hoop=120x115"}, {}},
        {"the small PCS field", {"--hoop=80x80"}, {}},
        {"a hoop change", {"--hoop=80x80"}, {"--hoop=120x115"}},
    };
    const std::vector<std::vector<std::string>> turns = {{}, {"--rotate=90"}, {"--mirror"}};
    for (const Hoops &h : hoops) {
        for (const auto &turn : turns) {
            for (int flags = 0; flags < 16; ++flags) {
                const bool centre = flags & 1, picture = flags & 2, sort = flags & 4,
                           arranged = flags & 8;
                std::vector<std::string> args = {"-o", "m.pcs", "--split"};
                args.insert(args.end(), h.before.begin(), h.before.end());
                args.insert(args.end(), turn.begin(), turn.end());
                if (centre) {
                    args.push_back("--center");
                }
                if (picture) {
                    args.push_back("--preview=m.svg");
                }
                if (sort) {
                    args.push_back("--color-sort");
                }
                if (arranged) {
                    args.push_back("--arrange");
                }
                args.insert(args.end(), {"small.pcs", "big.pcs"});
                args.insert(args.end(), h.after.begin(), h.after.end());
                args.push_back("leaf.dst");
                std::ostringstream label;
                for (const std::string &a : args) {
                    label << a << ' ';
                }
                RunResult r = run_tool(inputs, args);
                ASSERT_EQ(r.status, 0) << label.str() << "\n" << r.out;
                EXPECT_EQ(r.out.find("skipped"), std::string::npos) << label.str();
                EXPECT_EQ(r.out.find("larger than the hoop"), std::string::npos) << label.str();
                for (const auto &[name, bytes] : inputs) {
                    EXPECT_EQ(r.file(name), bytes) << label.str() << ": " << name;
                }
                std::map<std::uint32_t, std::size_t> sewn;
                std::size_t whole_stitches = 0; // in files that hold no part
                std::set<std::string> part_files;
                for (const PartLine &p : part_lines(r.out)) {
                    part_files.insert(p.file);
                }
                EXPECT_GE(part_files.size(), 2u) << label.str() << "\n" << r.out;
                int files = 0;
                for (int n = 1; n < 40; ++n) {
                    const std::string name = n == 1 ? "m.pcs" : "m-" + std::to_string(n) + ".pcs";
                    if (!r.has(name)) {
                        break;
                    }
                    ++files;
                    const std::string bytes = r.file(name);
                    const bool small_hoop = bytes[pcs::hoop_offset] == pcs::hoop_small;
                    const std::vector<Record> records = records_of(bytes);
                    EXPECT_TRUE(inside(records, small_hoop ? 80 * mm : 120 * mm,
                                       small_hoop ? 80 * mm : 115 * mm))
                        << label.str() << ": " << name;
                    std::set<std::uint32_t> colours;
                    for (const Record &x : records) {
                        if (!x.change) {
                            colours.insert(x.rgb);
                            sewn[x.rgb] += x.command == pcs::command_stitch;
                            whole_stitches +=
                                part_files.count(name) == 0 && x.command == pcs::command_stitch;
                        }
                    }
                    // A part shares its file with no other design.
                    if (part_files.count(name) != 0) {
                        EXPECT_EQ(colours.count(rgb_key(green)), 0u) << label.str() << ": " << name;
                    }
                    if (picture) {
                        EXPECT_TRUE(r.has(n == 1 ? "m.svg" : "m-" + std::to_string(n) + ".svg"))
                            << label.str() << ": " << name;
                    }
                }
                EXPECT_FALSE(r.has("m-" + std::to_string(files + 1) + ".pcs"));
                // The small designs' stitches exactly; the split one's and
                // the ties at its cuts, in its own colours.
                EXPECT_EQ(sewn[rgb_key(green)], 2u) << label.str();
                EXPECT_EQ(whole_stitches, 2 + leaf_stitches) << label.str();
                const auto given_stitches = design_stitches(big);
                std::size_t red_blue = 0;
                for (const auto &[point, n] : given_stitches) {
                    red_blue += static_cast<std::size_t>(n);
                }
                EXPECT_GE(sewn[rgb_key(red)] + sewn[rgb_key(blue)], red_blue) << label.str();
                EXPECT_LE(sewn[rgb_key(red)] + sewn[rgb_key(blue)], red_blue + red_blue / 10)
                    << label.str();
            }
        }
    }
}

// Far from its own origin (past a million units, where a design's box
// starts out), a design's parts still lie in their hoops.
TEST(SplitRun, ADesignFarFromItsOriginStaysInTheHoop) {
    const std::int32_t far = 1200000;
    Design d = design({red}, {color(0)});
    for (std::int32_t x = 0; x <= 200 * mm; x += 3 * mm) {
        d.records.push_back(stitch(far + x, far + (x / (3 * mm)) % 2 * 4 * mm));
    }
    RunResult r = run_tool({{"far.pcs", d.bytes()}}, {"--hoop=120x115", "--split", "far.pcs"});
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_EQ(part_lines(r.out).size(), 2u) << r.out;
    for (const char *name : {"pcsout.pcs", "pcsout-2.pcs"}) {
        EXPECT_TRUE(inside(records_of(r.file(name)), 120 * mm, 115 * mm)) << name;
    }
}

} // namespace

namespace {

// The hint of how many hoopings --split takes counts the parts the split
// itself makes: a colour change to an entry the design lacks is left out
// of both.
TEST(SplitRun, TheHintCountsTheHoopingsTheSplitMakes) {
    const std::vector<StitchRecord> records = {
        {-35595, -53760, 4}, {-53760, -43762, 0}, {255, 0, 3},        {-33101, -18479, 0},
        {-29741, 149, 4},    {-38891, -24747, 0}, {-47471, -9973, 0}, {-53596, -26974, 0},
        {-53760, -3780, 4},  {-53760, 15106, 4}};
    const std::string bytes = design({rgb(10, 5, 3)}, records).bytes();
    const RunResult hint = run_tool({{"d.pcs", bytes}}, {"--hoop=40x40", "--no-turn", "d.pcs"});
    EXPECT_NE(hint.out.find("; --split sews it in one hooping"), std::string::npos) << hint.out;
    const RunResult split =
        run_tool({{"d.pcs", bytes}}, {"--hoop=40x40", "--split", "-o", "p.pcs", "d.pcs"});
    EXPECT_EQ(split.status, 0) << split.out;
    EXPECT_TRUE(split.has("p.pcs"));
    EXPECT_FALSE(split.has("p-2.pcs")) << split.out;
}

} // namespace

namespace {

// A fill of rows 290 mm wide and 280 mm high: nine parts in 120 x 115 mm.
Design grid_design() {
    Design d = design({red}, {color(0)});
    d.records.push_back(stitch(0, 0, pcs::command_jump));
    bool right = true;
    for (std::int32_t y = 0; y <= 280 * mm; y += 4 * mm) {
        for (std::int32_t k = 0; k <= 58; ++k) {
            d.records.push_back(stitch((right ? k : 58 - k) * 5 * mm, y));
        }
        right = !right;
    }
    return d;
}

bool has(const std::vector<std::string> &words, const std::string &text) {
    return std::any_of(words.begin(), words.end(),
                       [&](const std::string &w) { return w.find(text) != std::string::npos; });
}

// In a grid of rows and columns a part lines up with the part it touches,
// which is often not the one sewn just before: each sheet names that part
// and its hooping, keeps each part's crosses in until the last part that
// lines up with them, and speaks of crosses only where there are some.
TEST(SplitRun, EachSheetNamesTheHoopingItLinesUpWith) {
    const RunResult r =
        run_tool({{"grid.pcs", grid_design().bytes()}}, {"--hoop=120x115", "--split", "grid.pcs"});
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_GE(r.parts.size(), 6u) << r.out;
    // The first file of each part, by part.
    std::map<int, std::size_t> first_file;
    for (std::size_t k = 0; k < r.parts.size(); ++k) {
        if (r.parts[k].goes_on_from == 0) {
            first_file.emplace(r.parts[k].part, k);
        }
    }
    const auto named = [&](int part) {
        const std::size_t k = first_file.at(part);
        return "part " + std::to_string(part) + " (hoop file " + std::to_string(k + 1) + ", " +
               r.hoop_names[k] + ")";
    };
    bool other_than_the_one_before = false;
    for (const auto &[part, k] : first_file) {
        const HoopPart &p = r.parts[k];
        const std::vector<std::string> &words = r.hooping_words[k];
        if (part > 1 && p.lines_up_with > 0) {
            EXPECT_TRUE(has(words, "It lines up with " + named(p.lines_up_with) + ":"))
                << "part " << part;
            EXPECT_LT(p.lines_up_with, part);
            other_than_the_one_before = other_than_the_one_before || p.lines_up_with != part - 1;
        } else if (part > 1) {
            EXPECT_TRUE(has(words, "touches no part sewn before")) << "part " << part;
            EXPECT_FALSE(has(words, "crosses this file sews first")) << "part " << part;
        }
        // Crosses kept until their last user, and said so on both sheets.
        if (p.crosses_until > 0) {
            EXPECT_GT(p.crosses_until, part);
            // The part's last file says to leave them in, where a part follows.
            std::size_t last = k;
            while (last + 1 < r.parts.size() && r.parts[last + 1].goes_on_from != 0) {
                ++last;
            }
            if (part < p.parts) {
                EXPECT_TRUE(has(r.hooping_words[last], "Leave this part's last crosses in until " +
                                                           named(p.crosses_until)))
                    << "part " << part;
            }
            EXPECT_TRUE(has(r.hooping_words[first_file.at(p.crosses_until)],
                            "pull out the crosses of " + named(part)))
                << "part " << part;
        } else {
            for (std::size_t f = k; f < r.parts.size() && (f == k || r.parts[f].goes_on_from != 0);
                 ++f) {
                EXPECT_FALSE(has(r.hooping_words[f], "last crosses")) << "part " << part;
            }
        }
    }
    EXPECT_TRUE(other_than_the_one_before) << "a grid where every part follows the one before";
}

// The text of each of a sheet's spools, its lines joined by spaces, without
// the marks that keep a name's direction.
std::vector<std::string> spool_texts(const std::string &svg) {
    std::vector<std::string> out;
    for (std::size_t at = svg.find("<g class=\"spool\">"); at != std::string::npos;
         at = svg.find("<g class=\"spool\">", at + 1)) {
        const std::string group = svg.substr(at, svg.find("</g>", at) - at);
        std::string text;
        for (std::size_t open = group.find("<text"); open != std::string::npos;
             open = group.find("<text", open + 1)) {
            const std::size_t from = group.find('>', open) + 1;
            std::string line = group.substr(from, group.find("</text>", from) - from);
            for (const std::string isolate : {"\xE2\x81\xA8", "\xE2\x81\xA9"}) {
                for (std::size_t k = line.find(isolate); k != std::string::npos;
                     k = line.find(isolate)) {
                    line.erase(k, isolate.size());
                }
            }
            text += (text.empty() ? "" : " ") + line;
        }
        out.push_back(text);
    }
    return out;
}

// The crosses are sewn in whatever thread shows: a chart names the design's
// colours, never theirs, even one holding the crosses' own colour.
TEST(SplitRun, TheMarksKeepAnyContrastingThreadWithAChart) {
    struct Case {
        const char *name;
        std::string chart;
    };
    const Case cases[] = {
        {"a chart of one thread, the design's red", "brand,number,name,colour\n"
                                                    "Madeira,1147,Red,#c80000\n"},
        {"a chart of the loud colours too", "brand,number,name,colour\n"
                                            "Madeira,1147,Red,#c80000\n"
                                            "Loud,1,Magenta,#ff00ff\nLoud,2,Green,#00e600\n"
                                            "Loud,3,Sky,#00c8ff\nLoud,4,Orange,#ff8c00\n"},
    };
    const std::string marks = "alignment marks: any contrasting thread, pulled out afterwards";
    for (const Case &c : cases) {
        const RunResult r = run_tool(
            {{"big.pcs", wide_design().bytes()}, {"chart.csv", c.chart}},
            {"--hoop=120x115", "--split", "--threads=chart.csv", "--preview=p.svg", "big.pcs"});
        ASSERT_EQ(r.status, 0) << c.name << "\n" << r.out;
        for (const char *sheet : {"p.svg", "p-2.svg"}) {
            const std::vector<std::string> spools = spool_texts(r.file(sheet));
            std::size_t marked = 0, red = 0;
            for (const std::string &s : spools) {
                marked += s.rfind(marks + " hoop file", 0) == 0;
                red += s.rfind("Madeira 1147 Red", 0) == 0;
            }
            EXPECT_EQ(marked, 1u) << c.name << ", " << sheet << ": "
                                  << testing::PrintToString(spools);
            EXPECT_EQ(red, 1u) << c.name << ", " << sheet << ": " << testing::PrintToString(spools);
        }
    }
}

} // namespace

namespace {

// Sixteen stripes of rows, each its own color, across a design too wide
// for the hoop: every part sews all sixteen.
Design sixteen_stripes() {
    std::vector<PaletteEntry> colours;
    for (int k = 0; k < 16; ++k) {
        colours.push_back(rgb(static_cast<unsigned char>(15 * k),
                              static_cast<unsigned char>(40 + 9 * k),
                              static_cast<unsigned char>(200 - 11 * k)));
    }
    Design d = design(colours, {});
    for (int k = 0; k < 16; ++k) {
        d.records.push_back(color(k));
        d.records.push_back(stitch(0, k * 5 * mm, pcs::command_jump));
        for (int row = 0; row < 3; ++row) {
            for (int x = 0; x <= 40; ++x) {
                const int along = row % 2 == 0 ? x : 40 - x;
                d.records.push_back(stitch(along * 5 * mm, k * 5 * mm + row * mm));
            }
        }
    }
    return d;
}

// Where a PCS file's 16 colors are taken, the crosses go in a thread the
// file sews already, and the report says which: no 17th spool to buy. A
// format without that limit gives them their own thread.
TEST(SplitRun, CrossesInAFullPaletteUseAThreadTheFileSews) {
    const RunResult pcs =
        run_tool({{"s.pcs", sixteen_stripes().bytes()}}, {"--hoop=120x115", "--split", "s.pcs"});
    ASSERT_EQ(pcs.status, 0) << pcs.out;
    EXPECT_EQ(pcs.out.find("Too many colors"), std::string::npos) << pcs.out;
    EXPECT_NE(pcs.out.find("Hoop file 2: its 16 colors are taken: the crosses are sewn in color "),
              std::string::npos)
        << pcs.out;
    const RunResult pes = run_tool({{"s.pcs", sixteen_stripes().bytes()}},
                                   {"--hoop=120x115", "--split", "-o", "s.pes", "s.pcs"});
    ASSERT_EQ(pes.status, 0) << pes.out;
    EXPECT_EQ(pes.out.find("16 colors are taken"), std::string::npos) << pes.out;
}

} // namespace
