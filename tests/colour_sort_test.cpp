// --color-sort: the same designs, palette and messages as the plain merge,
// their colour blocks sewn colour by colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>

#include "pcs_fixture.h"
#include "plan/colour_order.h"
#include "plan/jumps.h"
#include "plan/supersequence.h"
#include "run_fixture.h"

using namespace fixture;

namespace {

const PaletteEntry red = rgb(200, 0, 0);
const PaletteEntry green = rgb(0, 200, 0);
const PaletteEntry blue = rgb(0, 0, 200);

std::vector<StitchRecord> records_of(const std::string &file) {
    std::vector<StitchRecord> out;
    const auto *p = reinterpret_cast<const unsigned char *>(file.data());
    for (std::size_t at = pcs::merged_header_size; at + pcs::trailer_size < file.size();
         at += pcs::record_size) {
        out.push_back(decode_record(p + at));
    }
    return out;
}

// The times the machine stops for another thread: a change before the first
// stitch only selects the thread to begin with.
std::size_t colour_changes(const std::vector<StitchRecord> &records) {
    std::size_t changes = 0;
    bool sewn = false;
    for (const StitchRecord &r : records) {
        if (r.command != pcs::command_colour_change) {
            sewn = true;
        } else if (sewn) {
            ++changes;
        }
    }
    return changes;
}

// A design of colour blocks, one stitch row each at its own height, so that
// every stitch says where it came from.
Design blocks_design(const std::vector<int> &colours) {
    Design d = design({red, green, blue}, {});
    for (std::size_t b = 0; b < colours.size(); ++b) {
        d.records.push_back(color(colours[b]));
        const auto y = static_cast<std::int32_t>(b * 3);
        d.records.push_back(stitch(0, y));
        d.records.push_back(stitch(10, y));
    }
    return d;
}

struct Sorted {
    RunResult plain, sorted;
};

Sorted merge_both(const std::vector<Design> &designs, const std::vector<std::string> &options) {
    std::map<std::string, std::string> files;
    std::vector<std::string> args = options;
    for (std::size_t k = 0; k < designs.size(); ++k) {
        const std::string name = "d" + std::to_string(k) + ".pcs";
        files[name] = designs[k].bytes();
        args.push_back(name);
    }
    Sorted s{run_tool(files, args), {}};
    args.push_back("--color-sort");
    s.sorted = run_tool(files, args);
    return s;
}

// The jumps a person cuts in a merged file, measured from its records.
double jump_metres(const std::string &file) {
    JumpTally t;
    for (const StitchRecord &r : records_of(file)) {
        t.record(r);
    }
    return metres(t.length);
}

// The report of the plain merge with the colour sort's line before the
// summary: the counts, and the jumps of the two files as they are.
std::string with_sort_line(const Sorted &s, std::size_t sorted, std::size_t was,
                           const char *why = "sorting saves no thread change") {
    const std::string &plain = s.plain.out;
    const std::size_t summary = plain.rfind("o=");
    const std::string kept =
        sorted == was
            ? "Color sort: hoop file 1 is sewn in the order given: " + std::string(why) + "\n"
            : "";
    char jumps[80];
    std::snprintf(jumps, sizeof jumps, ", jumps %.1f m instead of %.1f m\n",
                  jump_metres(s.sorted.file("pcsout.pcs")),
                  jump_metres(s.plain.file("pcsout.pcs")));
    return plain.substr(0, summary) + "Color sort: " + std::to_string(sorted) +
           (sorted == 1 ? " thread change" : " thread changes") + " instead of " +
           std::to_string(was) + jumps + kept + plain.substr(summary);
}

struct SortCase {
    const char *name;
    std::vector<std::vector<int>> designs; // each design's block colours
    std::vector<std::string> options;
    std::size_t sorted, plain; // colour changes
    // Why the order given is kept, where sorting saves nothing.
    const char *kept = "sorting saves no thread change";
};

TEST(ColourSort, GathersColoursAcrossDesignsThatDoNotOverlap) {
    const std::vector<std::vector<int>> twelve(12, {0, 1});
    const SortCase cases[] = {
        {"twelve copies of a two-colour patch: two colours", twelve, {"-s", "2"}, 1, 23},
        {"red-green and green-red: no gain", {{0, 1}, {1, 0}}, {"-s", "2"}, 2, 2},
        {"red-green, green-red, red-green: three stops, not four",
         {{0, 1}, {1, 0}, {0, 1}},
         {"-s", "1"},
         2,
         3},
        // Apart, the one change saved would cost jumps of 4 mm where the
        // plain file has none to cut.
        {"one change saved for jumps many times as long: the order given",
         {{0, 1}, {1, 0}, {0, 1}},
         {"-s", "2"},
         3,
         3,
         "its jumps would be more than 3 times as long, for one thread change"},
        {"overlapping designs are one unit, kept in order",
         {{0, 1}, {0, 1}},
         {"-s", "-0.003"},
         3,
         3},
        {"the same designs apart", {{0, 1}, {0, 1}}, {"-s", "5"}, 1, 3},
        {"stops stay within their design's block", {{0, 0, 1}, {0, 0, 1}}, {"-s", "2"}, 3, 5},
        {"one design alone keeps its order", {{0, 1, 0, 2}}, {}, 3, 3},
        {"a file that begins with entry 2: selecting it is no thread change",
         {{2, 0}, {2, 0}},
         {"-s", "2"},
         1,
         3},
    };
    for (const SortCase &c : cases) {
        std::vector<Design> designs;
        for (const std::vector<int> &colours : c.designs) {
            designs.push_back(blocks_design(colours));
        }
        const Sorted s = merge_both(designs, c.options);
        EXPECT_EQ(s.sorted.status, 0) << c.name;
        EXPECT_EQ(colour_changes(records_of(s.plain.file("pcsout.pcs"))), c.plain) << c.name;
        EXPECT_EQ(closing_removed(s.sorted.out), with_sort_line(s, c.sorted, c.plain, c.kept))
            << c.name;
        const std::string sorted = s.sorted.file("pcsout.pcs");
        EXPECT_EQ(colour_changes(records_of(sorted)), c.sorted) << c.name;
        // The same palette, the same hoop byte.
        EXPECT_EQ(sorted.substr(0, pcs::merged_count_offset),
                  s.plain.file("pcsout.pcs").substr(0, pcs::merged_count_offset))
            << c.name;
        EXPECT_FALSE(s.sorted.storage.scratch_open) << c.name;
    }
}

TEST(ColourSort, TwelvePatchesJumpToEachMovedBlock) {
    const Sorted s = merge_both(std::vector<Design>(12, blocks_design({0, 1})), {"-s", "2"});
    const std::vector<StitchRecord> r = records_of(s.sorted.file("pcsout.pcs"));
    // Every red row, then one change, then every green row, each reached
    // by a jump unless the needle is already there.
    std::size_t change = 0;
    while (r[change].command != pcs::command_colour_change) {
        ++change;
    }
    EXPECT_EQ(r[change].x, 1);
    for (std::size_t k = 0; k < r.size(); ++k) {
        if (r[k].command == pcs::command_stitch && k > 0 &&
            r[k - 1].command != pcs::command_colour_change) {
            const StitchRecord &before = r[k - 1];
            // A stitch never crosses from one patch to another.
            EXPECT_LE(std::abs(r[k].x - before.x), 10) << k;
        }
        if (r[k].command == pcs::command_stitch) {
            EXPECT_EQ(r[k].y == 0, k < change) << k;
        }
    }
}

TEST(ColourSort, AFullPaletteKeepsTheWantedThreadApart) {
    // sixteen uses sixteen colours; extra's colour finds the palette full and
    // shows entry 0; first uses entry 0's own thread. first is gathered with
    // the first block of sixteen; extra, shown as 0 too, is not.
    Design sixteen;
    for (int i = 0; i < 16; ++i) {
        sixteen.palette.push_back(rgb(static_cast<unsigned char>(i * 10), 50, 50));
        sixteen.records.push_back(color(i));
        sixteen.records.push_back(stitch(0, 0));
        sixteen.records.push_back(stitch(5, 0));
    }
    const Design extra = design({rgb(1, 52, 49)}, {stitch(0, 0), stitch(5, 0)});
    const Design first = design({sixteen.palette[0]}, {stitch(0, 0), stitch(5, 0)});
    const Sorted s = merge_both({sixteen, extra, first}, {"-s", "1"});
    EXPECT_EQ(s.plain.out.find("Too many colors"), s.sorted.out.find("Too many colors"));
    EXPECT_EQ(closing_removed(s.sorted.out), with_sort_line(s, 16, 17));
    const std::vector<StitchRecord> r = records_of(s.sorted.file("pcsout.pcs"));
    // The last change shows entry 0 again, for extra's own thread.
    std::vector<int> changes;
    for (const StitchRecord &rec : r) {
        if (rec.command == pcs::command_colour_change) {
            changes.push_back(rec.x);
        }
    }
    ASSERT_EQ(changes.size(), 16u);
    EXPECT_EQ(changes.back(), 0);
    EXPECT_EQ(changes.front(), 1);
}

// The fewest colour changes that sew every design's colours in its order,
// by trying every interleaving. Blocks of one colour in a row within a design
// are one block with a stop in it, which costs its change wherever it is
// sewn; the first thread is chosen freely.
std::size_t fewest_by_search(const std::vector<std::vector<int>> &designs) {
    std::vector<std::vector<int>> runs;
    std::size_t stops = 0;
    for (const std::vector<int> &d : designs) {
        runs.emplace_back();
        for (int c : d) {
            if (!runs.back().empty() && runs.back().back() == c) {
                ++stops;
            } else {
                runs.back().push_back(c);
            }
        }
    }
    std::map<std::pair<std::vector<std::size_t>, int>, std::size_t> memo;
    std::function<std::size_t(const std::vector<std::size_t> &, int)> best =
        [&](const std::vector<std::size_t> &at, int colour) -> std::size_t {
        auto found = memo.find({at, colour});
        if (found != memo.end()) {
            return found->second;
        }
        std::size_t result = 0;
        bool first = true;
        for (std::size_t d = 0; d < runs.size(); ++d) {
            if (at[d] == runs[d].size()) {
                continue;
            }
            std::vector<std::size_t> next = at;
            const int c = runs[d][next[d]++];
            const std::size_t cost = (colour >= 0 && c != colour) + best(next, c);
            result = first ? cost : std::min(result, cost);
            first = false;
        }
        memo[{at, colour}] = result;
        return result;
    };
    // The first thread is chosen, not changed to.
    return best(std::vector<std::size_t>(runs.size(), 0), -1) + stops;
}

TEST(ColourSort, SmallRandomMergesAreOptimalAndLoseNoStitch) {
    std::mt19937 random(20261222);
    for (int round = 0; round < 60; ++round) {
        std::vector<std::vector<int>> colours(2 + random() % 3);
        std::vector<Design> designs;
        for (std::vector<int> &c : colours) {
            c.resize(1 + random() % 4);
            for (int &k : c) {
                k = static_cast<int>(random() % 3);
            }
            designs.push_back(blocks_design(c));
        }
        // Close together: no jump to cut, so the sort is never kept back
        // for its jumps.
        const Sorted s = merge_both(designs, {"-s", "0.5"});
        const std::vector<StitchRecord> plain = records_of(s.plain.file("pcsout.pcs"));
        const std::vector<StitchRecord> sorted = records_of(s.sorted.file("pcsout.pcs"));
        const std::size_t fewest = fewest_by_search(colours);
        EXPECT_EQ(colour_changes(sorted), fewest) << round;
        EXPECT_LE(colour_changes(sorted), colour_changes(plain)) << round;
        // Each stitch with the palette entry it is sewn in, grouped by x in
        // buckets narrower than the gap between designs, so that no bucket
        // holds two designs' stitches.
        auto sewn = [](const std::vector<StitchRecord> &records) {
            std::map<int, std::vector<std::tuple<int, int, int>>> by_design;
            int colour = 0;
            for (const StitchRecord &r : records) {
                if (r.command == pcs::command_colour_change) {
                    colour = r.x;
                } else if (r.command != pcs::command_jump) {
                    by_design[r.x / 15].emplace_back(r.x, r.y, colour);
                }
            }
            return by_design;
        };
        EXPECT_EQ(sewn(sorted), sewn(plain)) << round;
    }
}

TEST(ColourSort, TwoLongUnitsGetTheFewestChanges) {
    // Past the exhaustive search's states, two units are ordered exactly by
    // their longest common subsequence: as few changes as the search finds
    // where it can still run.
    std::mt19937 random(20261225);
    for (int round = 0; round < 30; ++round) {
        std::vector<std::vector<int>> units(2);
        for (std::vector<int> &u : units) {
            while (u.size() < 20 + random() % 20) {
                const int c = static_cast<int>(random() % 4);
                if (u.empty() || u.back() != c) {
                    u.push_back(c);
                }
            }
        }
        const std::vector<int> two = shortest_supersequence(units[0], units[1]);
        // It holds each unit's colours in order.
        for (const std::vector<int> &u : units) {
            std::size_t at = 0;
            for (int c : two) {
                at += at < u.size() && u[at] == c;
            }
            EXPECT_EQ(at, u.size()) << round;
        }
        const long fewest = fewest_colour_changes(units, -1, 1u << 20);
        ASSERT_GE(fewest, 0);
        EXPECT_EQ(static_cast<long>(colour_changes_in(two, -1)), fewest) << round;
    }
}

TEST(ColourSort, TwoUnitsOfManyBlocksGetTheShortestSupersequence) {
    // Units longer than a machine word and palettes past the few colours
    // kept as bits: the order's length against a plain table of common
    // subsequences.
    struct Case {
        std::size_t length;
        int colours;
    } cases[] = {{63, 2}, {64, 3}, {65, 2}, {130, 2}, {300, 5}, {257, 64}, {200, 65}, {150, 300}};
    std::mt19937 random(20261226);
    for (const Case &c : cases) {
        std::vector<std::vector<int>> units(2);
        for (std::vector<int> &u : units) {
            while (u.size() < c.length + random() % 40) {
                u.push_back(static_cast<int>(random() % static_cast<unsigned>(c.colours)));
            }
        }
        const std::vector<int> &a = units[0], &b = units[1];
        std::vector<std::vector<std::size_t>> table(a.size() + 1,
                                                    std::vector<std::size_t>(b.size() + 1, 0));
        for (std::size_t i = 1; i <= a.size(); ++i) {
            for (std::size_t j = 1; j <= b.size(); ++j) {
                table[i][j] = a[i - 1] == b[j - 1] ? table[i - 1][j - 1] + 1
                                                   : std::max(table[i - 1][j], table[i][j - 1]);
            }
        }
        const std::vector<int> two = shortest_supersequence(a, b);
        EXPECT_EQ(two.size(), a.size() + b.size() - table[a.size()][b.size()])
            << c.length << " blocks, " << c.colours << " colours";
        for (const std::vector<int> &u : units) {
            std::size_t at = 0;
            for (int colour : two) {
                at += at < u.size() && u[at] == colour;
            }
            EXPECT_EQ(at, u.size()) << c.length << " blocks, " << c.colours << " colours";
        }
    }
}

TEST(ColourSort, StagedRecordsNeverOutliveAFailedRun) {
    const Design d = blocks_design({0, 1});
    RunResult r = run_tool({{"d.pcs", d.bytes()}}, {"--color-sort", "d.pcs", "d.pcs", "-w"});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(r.storage.scratch_open);
    EXPECT_FALSE(r.has("pcsout.pcs"));
    RunResult locked = run_tool({{"d.pcs", d.bytes()}}, {"--color-sort", "d.pcs"},
                                [](MemoryStorage &s) { s.locked.insert("pcsout.pcs"); });
    EXPECT_EQ(locked.status, 1);
    EXPECT_EQ(locked.out, read_lines("d.pcs", 4) + "Cannot create file: pcsout.pcs: not allowed\n");
    EXPECT_FALSE(locked.storage.scratch_open);
}

} // namespace

namespace {

// A hoop whose order given is already the one with the fewest changes (one
// design alone, or each colour sewn in one stretch) is written as the plain
// merge writes it, never staged, and the report says sorting saved nothing.
// Where a colour comes back sorting may gain, and the hoop is staged from
// where that shows.
TEST(ColourSort, AnOrderAlreadyFewestIsWrittenAsItIsWithoutStaging) {
    const std::map<std::string, Design> designs = {
        {"d.pcs", blocks_design({0, 1, 0, 2, 1, 0})},
        {"r.pcs", blocks_design({0})},
        {"g.pcs", blocks_design({1})},
        {"rg.pcs", blocks_design({0, 1})},
        {"gb.pcs", blocks_design({1, 2})},
        {"br.pcs", blocks_design({2, 0})},
        // A stop the designer put in, after stitches and before any.
        {"stop.pcs", blocks_design({0, 0})},
        {"stop-first.pcs", design({red, green}, {color(1), stitch(0, 0), color(1), stitch(5, 0)})},
        // Two changes with nothing sewn between them, and one at the end.
        {"unsewn.pcs",
         design({red, green, blue}, {color(0), stitch(0, 0), color(1), color(2), stitch(5, 0)})},
        {"trailing.pcs", design({red, green}, {color(0), stitch(0, 0), color(1)})},
    };
    struct Case {
        const char *name;
        std::vector<std::string> args;
        std::size_t scratches;
    };
    const Case cases[] = {
        {"one design", {"d.pcs"}, 0},
        {"one design in each of two hoops", {"--hoop=50x50", "d.pcs", "--hoop=60x60", "d.pcs"}, 0},
        {"two designs whose colours come back", {"d.pcs", "d.pcs"}, 1},
        {"each colour in one stretch", {"r.pcs", "rg.pcs", "gb.pcs"}, 0},
        {"a new hoop, each colour in one stretch",
         {"r.pcs", "g.pcs", "--hoop=100x100", "gb.pcs"},
         0},
        {"copies of one colour", {"--copies=5", "r.pcs"}, 0},
        {"red comes back after blue", {"rg.pcs", "gb.pcs", "br.pcs"}, 1},
        {"arranged, each colour once", {"--arrange", "--hoop=100x100", "r.pcs", "gb.pcs"}, 0},
        {"a stop after stitches", {"r.pcs", "stop.pcs", "g.pcs"}, 0},
        {"a stop before any stitch of its design", {"g.pcs", "stop-first.pcs"}, 0},
        {"changes with nothing sewn between them", {"r.pcs", "unsewn.pcs"}, 0},
        {"a design that ends with a change", {"trailing.pcs", "g.pcs"}, 0},
        {"a design that ends with a change, its colour back", {"trailing.pcs", "br.pcs"}, 1},
    };
    for (const Case &c : cases) {
        std::map<std::string, std::string> files;
        for (const auto &[name, d] : designs) {
            files[name] = d.bytes();
        }
        RunResult plain = run_tool(files, c.args);
        std::vector<std::string> args = c.args;
        args.push_back("--color-sort");
        RunResult sorted = run_tool(files, args);
        ASSERT_EQ(sorted.status, 0) << c.name << "\n" << sorted.out;
        EXPECT_EQ(sorted.storage.scratches, c.scratches) << c.name << "\n" << sorted.out;
        if (c.scratches == 0) {
            for (const auto &[name, bytes] : plain.storage.files) {
                EXPECT_EQ(sorted.file(name), bytes) << c.name << ": " << name;
            }
            EXPECT_NE(sorted.out.find("is sewn in the order given: sorting saves no thread change"),
                      std::string::npos)
                << c.name << "\n"
                << sorted.out;
        }
    }
}

} // namespace

namespace {

std::string example(const char *name) {
    std::ifstream in(std::string(HOOPJOIN_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Copies of the star the arrangement fits point between points: their
// boxes overlap, their stitches stay apart and are sorted apart, while
// stars laid over one another keep the order given.
TEST(ColourSort, DesignsWhoseBoxesAloneOverlapAreSortedApart) {
    struct Case {
        const char *name;
        std::vector<std::string> args;
        std::size_t sorted, plain;
    };
    const Case cases[] = {
        {"three stars filling 100 x 100",
         {"--hoop=100x100", "--arrange", "--copies=fill", "star.pcs"},
         1,
         5},
        {"four stars filling 120 x 115",
         {"--hoop=120x115", "--arrange", "--copies=fill", "star.pcs"},
         1,
         7},
        {"three stars sewn over each other", {"-s", "-15", "--copies=3", "star.pcs"}, 5, 5},
    };
    const std::string star = example("star.pcs");
    ASSERT_FALSE(star.empty());
    for (const Case &c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "--color-sort");
        const RunResult r = run_tool({{"star.pcs", star}}, args);
        ASSERT_EQ(r.status, 0) << c.name << "\n" << r.out;
        const std::string file = r.file("pcsout.pcs");
        EXPECT_EQ(colour_changes(records_of(file)), c.sorted) << c.name;
        const std::string line = "Color sort: " + std::to_string(c.sorted) +
                                 (c.sorted == 1 ? " thread change" : " thread changes") +
                                 " instead of " + std::to_string(c.plain) + ", ";
        EXPECT_NE(r.out.find(line), std::string::npos) << c.name << "\n" << r.out;
        // The order given is said to be kept only where it is.
        EXPECT_EQ(r.out.find("sewn in the order given: sorting saves no thread change") !=
                      std::string::npos,
                  c.sorted == c.plain)
            << c.name << "\n"
            << r.out;
    }
}

} // namespace
