// The lengths, spaces and counts the command line takes, to their ends:
// every run ends soundly, merged with every file inside its hoop or
// refused in words, and (under the sanitizers) with nothing undefined on
// the way.
#include <gtest/gtest.h>

#include "pcs_fixture.h"
#include "plan/pack.h"
#include "plan/shape_bound.h"
#include "run_fixture.h"

using namespace fixture;

namespace {

constexpr std::int32_t mm = pcs::units_per_mm;

// Stitches round a w by h mm box, corners included; w or h 0 for a line.
Design box_of(int w, int h) {
    Design d = design({rgb(0, 0, 200)}, {color(0)});
    const std::int32_t x1 = w * mm, y1 = h * mm;
    for (const auto &[x, y] : {std::pair{0, 0}, {x1, 0}, {x1, y1}, {0, y1}, {0, 0}}) {
        d.records.push_back(stitch(x, y));
    }
    return d;
}

const std::map<std::string, std::string> &designs() {
    static const std::map<std::string, std::string> files = {
        {"square.pcs", box_of(10, 10).bytes()}, {"line.pcs", box_of(0, 20).bytes()},
        {"flat.pcs", box_of(30, 0).bytes()},    {"point.pcs", box_of(0, 0).bytes()},
        {"wide.pcs", box_of(60, 5).bytes()},
    };
    return files;
}

struct Hoop {
    // -1: a width only, which a design wider than it still passes, and a
    // negative space takes rows below the first.
    std::int64_t width, height;
};
constexpr Hoop width_only{-1, -1};

// Every record of every hoop file within the hoop, measured from its
// corner; false, with the file's name, where one is not.
std::string outside(const RunResult &r, const Hoop &hoop) {
    if (hoop.width < 0) {
        return {};
    }
    for (const auto &[name, bytes] : r.storage.files) {
        if (designs().count(name) != 0 || name.size() < 4 ||
            name.substr(name.size() - 4) != ".pcs") {
            continue;
        }
        for (const StitchRecord &rec : needle_records(bytes)) {
            if (rec.x < 0 || rec.y < 0 || rec.x > hoop.width || rec.y > hoop.height) {
                return name;
            }
        }
    }
    return {};
}

TEST(ExtremeValues, EveryRunEndsSoundly) {
    const std::int64_t most_mm = 1398101; // the longest length of 32 bits
    struct Case {
        std::vector<std::string> args;
        Hoop hoop; // in units, as the run ends with it in force
    };
    const std::vector<std::string> all = {"square.pcs", "line.pcs", "flat.pcs", "point.pcs",
                                          "wide.pcs"};
    const auto with = [&](std::vector<std::string> options, const std::vector<std::string> &files) {
        options.insert(options.begin(), {"-o", "m.pcs"});
        options.insert(options.end(), files.begin(), files.end());
        return options;
    };
    const Hoop h100{100 * mm, 100 * mm}, h80{80 * mm, 80 * mm};
    const Hoop largest{most_mm * mm, most_mm * mm}, packed{349525 * mm, 349525 * mm};
    const Case cases[] = {
        // A zero width after the hoop: only lines with no width fit.
        {with({"--arrange", "--hoop=100x100", "-w", "0"}, {"line.pcs"}), {0, 100 * mm}},
        {with({"--arrange", "--hoop=100x100", "-w", "0"}, all), {0, 100 * mm}},
        {with({"--arrange", "--hoop=100x100", "-w", "0", "--copies=fill"}, {"line.pcs"}),
         {0, 100 * mm}},
        {with({"--arrange", "--hoop=100x100", "-w", "-1"}, all), {0, 100 * mm}},
        {with({"--arrange", "--hoop=100x100", "-w", "-1398101"}, all), {0, 100 * mm}},
        {with({"--hoop=100x100", "-w", "0"}, all), {0, 100 * mm}},
        {with({"-w", "0"}, all), width_only},
        // Spaces far past the hoop, with copies by the thousand.
        {with({"--hoop=80x80", "-s", "99999", "--arrange", "--copies=1000"}, {"square.pcs"}), h80},
        {with({"--hoop=80x80", "-s", "1398101", "--arrange", "--copies=1000"}, {"point.pcs"}), h80},
        {with({"--hoop=80x80", "-s", "1398101", "--arrange", "--copies=fill"}, {"square.pcs"}),
         h80},
        {with({"--hoop=80x80", "-s", "-1398101", "--arrange", "--copies=1000"}, {"square.pcs"}),
         h80},
        {with({"--hoop=80x80", "-s", "113", "--arrange"}, all), h80},
        {with({"--hoop=80x80", "-s", "-1398101", "--copies=1000"}, {"square.pcs"}), h80},
        {with({"--hoop=80x80", "-s", "1398101", "--copies=1000"}, {"point.pcs"}), h80},
        {with({"-s", "1398101", "--copies=1000"}, {"point.pcs"}), width_only},
        {with({"-s", "-1398101", "--copies=1000"}, {"square.pcs"}), width_only},
        // The largest hoop there is, with spaces at both ends.
        {with({"--hoop=1398101x1398101", "--arrange", "--copies=1000"}, all), largest},
        {with({"--hoop=1398101x1398101", "-s", "1398101", "--arrange", "--copies=1000"}, all),
         largest},
        {with({"--hoop=1398101x1398101", "-s", "1398101", "--arrange", "--copies=fill"},
              {"square.pcs"}),
         largest},
        {with({"--hoop=1398101x1398101", "-s", "-1398101", "--arrange"}, all), largest},
        {with({"--hoop=1398101x1398101", "-s", "1398101", "--copies=1000"}, {"square.pcs"}),
         largest},
        {with({"--hoop=1398101x1398101", "--split", "-s", "1398101"}, all), largest},
        {with({"--hoop=1398101x1398101", "--center"}, all), largest},
        {with({"--hoop=1398101x21", "--arrange", "--copies=1000", "-s", "1398101"}, all),
         {most_mm * mm, 21 * mm}},
        {with({"--hoop=21x1398101", "--arrange", "--rotate=90", "--copies=fill"}, {"wide.pcs"}),
         {21 * mm, most_mm * mm}},
        // The largest hoop arranged, and its spaces at both ends.
        {with({"--hoop=349525x349525", "--arrange", "--copies=1000"}, all), packed},
        {with({"--hoop=349525x349525", "-s", "1398101", "--arrange", "--copies=1000"}, all),
         packed},
        {with({"--hoop=349525x349525", "-s", "1398101", "--arrange", "--copies=fill"},
              {"square.pcs"}),
         packed},
        {with({"--hoop=349525x349525", "-s", "-1398101", "--arrange"}, all), packed},
        {with({"--hoop=349525x21", "-s", "349525", "--arrange", "--copies=1000"}, all),
         {349525 * std::int64_t{mm}, 21 * mm}},
        // The smallest hoop, with designs that fit and designs that do not.
        {with({"--hoop=21x1", "--arrange", "--copies=1000"}, all), {21 * mm, 1 * mm}},
        {with({"--hoop=21x6", "--split", "--copies=3"}, all), {21 * mm, 6 * mm}},
        {with({"--hoop=100x100", "-w", "0", "--split"}, {"square.pcs"}), {0, 100 * mm}},
        {with({"--hoop=100x100", "--arrange", "--copies=1000", "-s", "0"}, {"point.pcs"}), h100},
        {with({"--hoop=100x100", "--arrange", "--copies=fill", "-s", "-1398101"}, {"square.pcs"}),
         h100},
    };
    for (const Case &c : cases) {
        std::string what;
        for (const std::string &a : c.args) {
            what += a + " ";
        }
        const RunResult r = run_tool(designs(), c.args);
        if (r.status != 0) {
            EXPECT_EQ(r.status, 1) << what << "\n" << r.out;
            // The words of a refusal stand before the summary.
            EXPECT_NE(r.out.find("o=m.pcs"), 0u) << what;
            EXPECT_FALSE(r.out.empty()) << what;
        }
        EXPECT_EQ(outside(r, c.hoop), "") << what << "\n" << r.out.substr(0, 2000);
    }
}

// The two bounds at their ends, each still below what an arrangement takes.
TEST(ExtremeValues, TheBoundsStayBelowWhatAnArrangementTakes) {
    // A thousand designs, each a hoop's own for the gap: a thousand hoops,
    // where the sum of their areas with the gap would pass 64 bits.
    const ::Hoop hoop{80 * mm, 80 * mm};
    const PackLimits far{gap_needed(hoop, std::int64_t{99999} * mm), 65535};
    PackItem square;
    square.width = square.height = 10 * mm;
    square.stitches = 6;
    const std::vector<PackItem> many(1000, square);
    EXPECT_EQ(hoops_needed(many, hoop, far), 1000u);
    EXPECT_EQ(arrange(many, hoop, far).hoops, 1000u);
    // The largest hoop packed, its gap at the most it needs.
    const ::Hoop largest{most_packed_side, most_packed_side};
    const PackLimits widest{gap_needed(largest, std::numeric_limits<std::int32_t>::max()), 65535};
    EXPECT_EQ(widest.gap, 2 * most_packed_side + 1);
    EXPECT_EQ(hoops_needed(many, largest, widest), 1000u);
    // A hoop of no width: lines of no width share it, one above another,
    // and their sure cells (none) bound nothing by area.
    shape::Footprint line;
    line.cell = mm / 2;
    line.width = 0;
    line.height = 20 * mm;
    std::vector<shape::ShapeItem> lines(3);
    for (shape::ShapeItem &it : lines) {
        it.stitches = 5;
        it.turns[0] = &line;
    }
    EXPECT_LE(shape::shape_bound(lines, ::Hoop{0, 100 * mm}, 65535, 0, 1000), 1u);
}

} // namespace
