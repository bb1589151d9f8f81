// Filling a real hoop: its size, further hoops when the designs need them,
// designs turned and mirrored, and each merged file centred.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "cli/hoop_names.h"
#include "merge/hoop_file.h"
#include "pcs_fixture.h"
#include "run_fixture.h"
#include "tools/format_writers.h"

using namespace fixture;

namespace {

constexpr std::int32_t mm = pcs::units_per_mm;
const PaletteEntry red = rgb(200, 0, 0);
const PaletteEntry blue = rgb(0, 0, 200);
// What a bad hoop size's line says is taken.
const std::string hoop_sizes =
    ": give WxH in mm, cm or in (100x100, 4x4in), or a hoop's name that --help lists (brother-5x7)";

// A design whose box is w by h design units, from a stitch at 0, 0.
Design box_design(std::int32_t w, std::int32_t h, const PaletteEntry &colour = red) {
    return design({colour}, {stitch(0, 0), stitch(w, h)});
}

TEST(Hoop, SizeIsTwoLengthsAboveZero) {
    struct Case {
        const char *value;
        std::int32_t width, height; // 0: refused
    };
    const Case cases[] = {
        {"100x100", 100 * mm, 100 * mm},
        {"10cmx10cm", 100 * mm, 100 * mm},
        {"4x4in", 156058, 156058},
        {"130x180mm", 130 * mm, 180 * mm},
        {"130X180", 130 * mm, 180 * mm},
        {"10x18cm", 100 * mm, 180 * mm},
        // A unit on one side is the unit of both: shops say 5x7in.
        {"10cmx18", 100 * mm, 180 * mm},
        {"4inx4", 156058, 156058},
        {"5x7in", 195072, 273101},
        {"130mmx18cm", 130 * mm, 180 * mm},
        {"1.5.5x10", 0, 0},
        {"10 x10", 0, 0},
        {"10x10mmcm", 0, 0},
        {"10mm5x10", 0, 0},
        {"", 0, 0},
        {"100", 0, 0},
        {"x100", 0, 0},
        {"100x", 0, 0},
        {"0x100", 0, 0},
        {"100x-5", 0, 0},
        {"abcx10", 0, 0},
        {"10x10x10", 0, 0},
        {"10qx10", 0, 0},
        {"1e99x10", 0, 0},
        // A machine's hoop by its name, in any letter case.
        {"brother-5x7", 130 * mm, 180 * mm},
        {"Janome-SQ14", 140 * mm, 140 * mm},
        {"janome-b", 140 * mm, 200 * mm},
        {"pcs-small", 80 * mm, 80 * mm},
        {"brother-9x9", 0, 0},
        {"brother-5x7 ", 0, 0},
    };
    const Design a = box_design(1, 1);
    for (const Case &c : cases) {
        const std::string arg = std::string("--hoop=") + c.value;
        RunResult r = run_tool({{"a.pcs", a.bytes()}}, {arg, "a.pcs"});
        if (c.width == 0) {
            EXPECT_EQ(r.status, 1) << c.value;
            EXPECT_EQ(r.out,
                      "Bad hoop size: " + std::string(c.value) + hoop_sizes + "\n" + usage_text)
                << c.value;
            EXPECT_FALSE(r.has("pcsout.pcs")) << c.value;
            continue;
        }
        EXPECT_EQ(r.status, 0) << c.value;
        EXPECT_EQ(r.hoop_width, c.width) << c.value;
        EXPECT_EQ(r.hoop_height, c.height) << c.value;
    }
    // Numbers a shop gives in inches are refused without a unit, with the way to say them.
    for (const char *small : {"5x7", "4x4", "20x20"}) {
        RunResult r = run_tool({{"a.pcs", a.bytes()}}, {std::string("--hoop=") + small, "a.pcs"});
        EXPECT_EQ(r.status, 1) << small;
        EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1),
                  "Bad hoop size: " + std::string(small) + hoop_sizes + "\n")
            << small;
        EXPECT_NE(r.out.find("write " + std::string(small) + "in for inches"), std::string::npos)
            << r.out;
        EXPECT_FALSE(r.has("pcsout.pcs")) << small;
    }
    RunResult shop = run_tool({{"a.pcs", a.bytes()}}, {"--hoop=5x7", "a.pcs"});
    EXPECT_EQ(shop.out, "Bad hoop size: 5x7" + hoop_sizes +
                            "\nA hoop is larger than 5x7 mm: write 5x7in for inches, "
                            "or 127x178 for the same hoop in millimetres\n" +
                            std::string(usage_text));
    // A word that is no hoop's name says what a hoop may be, on its line.
    RunResult word = run_tool({{"a.pcs", a.bytes()}}, {"--hoop=brother", "a.pcs"});
    EXPECT_EQ(word.status, 1);
    EXPECT_EQ(word.out, "Bad hoop size: brother" + hoop_sizes + "\n" + std::string(usage_text));
    // Every name --help lists is taken, as the field it lists.
    for (const NamedHoop &h : named_hoops()) {
        RunResult named =
            run_tool({{"a.pcs", a.bytes()}}, {std::string("--hoop=") + h.name, "a.pcs"});
        EXPECT_EQ(named.status, 0) << h.name;
        EXPECT_EQ(named.hoop_width, h.width * mm) << h.name;
        EXPECT_EQ(named.hoop_height, h.height * mm) << h.name;
        EXPECT_NE(help_text.find(h.name), std::string::npos) << h.name;
    }
    // One side above 20 is millimetres.
    RunResult mm_hoop = run_tool({{"a.pcs", a.bytes()}}, {"--hoop=20x21", "a.pcs"});
    EXPECT_EQ(mm_hoop.status, 0);
    EXPECT_EQ(mm_hoop.hoop_height, 21 * mm);
    // A later -w changes the width only.
    RunResult r = run_tool({{"a.pcs", a.bytes()}}, {"--hoop=100x120", "-w", "50", "a.pcs"});
    EXPECT_EQ(r.hoop_width, 50 * mm);
    EXPECT_EQ(r.hoop_height, 120 * mm);
}

TEST(Hoop, DesignReachingAboveTheHeightStartsTheNextHoop) {
    // 20 mm wide: each design gets a row of its own in a 20 mm hoop.
    const Design half = box_design(20 * mm, 50 * mm);
    const Design low = box_design(20 * mm, 1, blue);
    RunResult r = run_tool({{"half.pcs", half.bytes()}, {"low.pcs", low.bytes()}},
                           {"--hoop=20x100", "half.pcs", "half.pcs", "low.pcs", "half.pcs"});
    EXPECT_EQ(r.status, 0);
    // The second half reaches exactly 100 mm and fits; low would reach above.
    EXPECT_EQ(closing_removed(r.out),
              read_lines("half.pcs", 2) + read_lines("half.pcs", 2) + read_lines("low.pcs", 2) +
                  "Hoop file 2: pcsout-2.pcs begins with low.pcs\n" + read_lines("half.pcs", 2) +
                  summary("pcsout.pcs", 20 * mm));
    EXPECT_EQ(r.file("pcsout.pcs"),
              merged({red}, {stitch(0, 0), stitch(20 * mm, 50 * mm), stitch(0, 50 * mm, 4),
                             stitch(0, 50 * mm), stitch(20 * mm, 100 * mm)}));
    // A file of its own, its own palette, the first design at 0, 0.
    EXPECT_EQ(r.file("pcsout-2.pcs"),
              merged({blue, red}, {stitch(0, 0), stitch(20 * mm, 1), color(1), stitch(0, 1, 4),
                                   stitch(0, 1), stitch(20 * mm, 50 * mm + 1)}));
    EXPECT_FALSE(r.has("pcsout-3.pcs"));
}

// Designs of one name are told apart across the run's hoops by the name a
// picture shows; a design sewn in parts is one design in all its files.
TEST(Hoop, CopiesAreNumberedByTheNameShownAcrossTheRun) {
    struct File {
        std::vector<const char *> paths;
        HoopPart part{};
    };
    struct Case {
        const char *name;
        std::vector<File> files;
        std::vector<std::uint32_t> copies; // each design's, in file order
    };
    const HoopPart first_of_two{1, 1, 2, {}, 0}, second_of_two{1, 2, 2, {}, 0};
    const HoopPart goes_on{1, 1, 2, {}, 1}, other_first{2, 1, 2, {}, 0},
        other_second{2, 2, 2, {}, 0};
    const Case cases[] = {
        {"a name once", {{{"star.pcs", "moon.pcs"}}}, {0, 0}},
        {"in order given", {{{"star.pcs", "moon.pcs", "star.pcs"}}}, {1, 0, 2}},
        {"folders are not the name", {{{"a/star.pcs", "b\\star.pcs"}}}, {1, 2}},
        {"across hoops", {{{"star.pcs"}}, {{"moon.pcs", "star.pcs"}}}, {1, 0, 2}},
        {"names shown alike", {{{"a\x01.pcs", "a\x02.pcs"}}}, {1, 2}},
        {"a name in another script", {{{"\xC3\xA9.pcs", "x/\xC3\xA9.pcs", "e.pcs"}}}, {1, 2, 0}},
        {"parts are one design",
         {{{"big.pcs"}, first_of_two}, {{"big.pcs"}, second_of_two}},
         {0, 0}},
        {"a file that goes on in the hooping",
         {{{"big.pcs"}, first_of_two}, {{"big.pcs"}, goes_on}},
         {0, 0}},
        {"a design in parts given twice",
         {{{"big.pcs"}, first_of_two},
          {{"big.pcs"}, second_of_two},
          {{"big.pcs"}, other_first},
          {{"big.pcs"}, other_second}},
         {1, 1, 2, 2}},
        {"parts beside whole copies",
         {{{"big.pcs"}}, {{"big.pcs"}, first_of_two}, {{"big.pcs"}, second_of_two}},
         {1, 2, 2}},
    };
    for (const Case &c : cases) {
        std::vector<HoopFile> hoops;
        for (const File &f : c.files) {
            HoopFile hoop{"h.pcs", static_cast<int>(hoops.size() + 1), {}, {}, {}, {}, {}, 0, 0};
            for (const char *path : f.paths) {
                hoop.designs.push_back(MergedDesign{path, true, {}, 0, 0});
            }
            hoop.part = f.part;
            hoops.push_back(hoop);
        }
        number_copies(hoops);
        std::vector<std::uint32_t> copies;
        for (const HoopFile &hoop : hoops) {
            for (const MergedDesign &d : hoop.designs) {
                copies.push_back(d.copy);
            }
        }
        EXPECT_EQ(copies, c.copies) << c.name;
    }
}

// The run numbers its copies, picture or not: the page's labels of a run
// that draws no picture tell the two stars apart too.
TEST(Hoop, CopiesAreNumberedWithoutAPicture) {
    const RunResult r = run_tool({{"star.pcs", box_design(50 * mm, 20 * mm).bytes()}},
                                 {"-s", "5", "star.pcs", "star.pcs"});
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_EQ(r.screen_labels.size(), 1u);
    EXPECT_NE(r.screen_labels[0].find("star.pcs (1)"), std::string::npos) << r.screen_labels[0];
    EXPECT_NE(r.screen_labels[0].find("star.pcs (2)"), std::string::npos) << r.screen_labels[0];
}

TEST(Hoop, FurtherFilesAreNumberedBeforeTheExtension) {
    struct Case {
        const char *first;
        const char *extension;
        int number;
        const char *name;
    };
    const Case cases[] = {
        {"pcsout.pcs", ".pcs", 2, "pcsout-2.pcs"},
        {"dir.x/hoop.PCS", ".pcs", 3, "dir.x/hoop-3.PCS"},
        {"merged", ".pcs", 2, "merged-2"},
        {"a.pcs.bak", ".pcs", 12, "a.pcs.bak-12"},
        {"plan.svg", ".svg", 2, "plan-2.svg"},
        {"plan", ".svg", 2, "plan-2"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(numbered_name(c.first, c.number, c.extension), c.name) << c.first;
    }
    // Each copy reaches above the one before: a hoop each.
    const Design tall = box_design(60 * mm, 90 * mm);
    RunResult r = run_tool({{"t.pcs", tall.bytes()}},
                           {"-o", "out", "--hoop=100x100", "t.pcs", "t.pcs", "t.pcs"});
    EXPECT_TRUE(r.has("out") && r.has("out-2") && r.has("out-3"));
    // The run hands back each file's name, held as long as its hoops are:
    // the page names its downloads by them after the run.
    EXPECT_EQ(r.hoop_names, (std::vector<std::string>{"out", "out-2", "out-3"}));
}

TEST(Hoop, DesignLargerThanTheHoopIsLeftOut) {
    const Design wide = box_design(101 * mm, 10 * mm);
    const Design tall = box_design(10 * mm, 100 * mm + 1);
    const Design fits = box_design(100 * mm, 100 * mm);
    RunResult r = run_tool(
        {{"wide.pcs", wide.bytes()}, {"tall.pcs", tall.bytes()}, {"fits.pcs", fits.bytes()}},
        {"--hoop=100x100", "wide.pcs", "tall.pcs", "fits.pcs"});
    EXPECT_EQ(r.status, 0);
    // The sizes say why: a design a hair too tall does not read as the hoop's own size.
    EXPECT_EQ(r.out, read_lines("wide.pcs", 2) +
                         "wide.pcs is larger than the hoop: 101.0 x 10.0 mm in a 100.0 x 100.0 mm "
                         "hoop; --split sews it in 2 hoopings\n" +
                         read_lines("tall.pcs", 2) +
                         "tall.pcs is larger than the hoop: 10.0 x 100.1 mm in a 100.0 x 100.0 mm "
                         "hoop; --split sews it in 2 hoopings\n" +
                         read_lines("fits.pcs", 2) +
                         "Files to sew, in this order:\n"
                         "  1. pcsout.pcs: fits.pcs; no thread change; about 1 minute\n"
                         "Left out: 2 of 3 designs\n"
                         "  larger than the hoop: 2 (wide.pcs, tall.pcs)\n" +
                         summary("pcsout.pcs", 100 * mm) +
                         "Not every design was merged: 2 of 3 left out, as said above\n");
    EXPECT_EQ(r.file("pcsout.pcs"), merged({red}, {stitch(0, 0), stitch(100 * mm, 100 * mm)}));
    // A run of only such designs writes nothing, says so and fails.
    RunResult alone = run_tool({{"wide.pcs", wide.bytes()}}, {"--hoop=100x100", "wide.pcs"});
    EXPECT_EQ(alone.status, 1);
    EXPECT_EQ(alone.out, read_lines("wide.pcs", 2) +
                             "wide.pcs is larger than the hoop: 101.0 x 10.0 mm in a 100.0 x "
                             "100.0 mm hoop; --split sews it in 2 hoopings\n"
                             "Left out: 1 of 1 design\n"
                             "  larger than the hoop: 1 (wide.pcs)\n" +
                             summary("pcsout.pcs", 100 * mm) + nothing_placed);
    EXPECT_FALSE(alone.has("pcsout.pcs"));
    // Not turned, the wide design is left out with the way to make it fit;
    // turned a quarter, it fits the tall hoop.
    RunResult upright = run_tool({{"wide.pcs", wide.bytes()}}, {"--hoop=50x120", "wide.pcs"});
    EXPECT_NE(upright.out.find(
                  "wide.pcs is larger than the hoop: 101.0 x 10.0 mm in a 50.0 x "
                  "120.0 mm hoop; it fits turned by 90 degrees (--rotate=90); --split sews it "
                  "in 3 hoopings\n"),
              std::string::npos)
        << upright.out;
    RunResult turned =
        run_tool({{"wide.pcs", wide.bytes()}}, {"--hoop=50x120", "--rotate=90", "wide.pcs"});
    EXPECT_TRUE(turned.has("pcsout.pcs")) << turned.out;
}

TEST(Hoop, SmallFieldsMarkTheSmallHoop) {
    struct Case {
        std::vector<std::string> options;
        unsigned char hoop_byte;
    };
    const Case cases[] = {
        {{"--hoop=80x80"}, pcs::hoop_small},
        {{"--hoop=8x8cm"}, pcs::hoop_small},
        {{"--hoop=80x81"}, pcs::hoop_large},
        {{"--hoop=4x4in"}, pcs::hoop_large},
        {{"--hoop=80x80", "-w", "100"}, pcs::hoop_large},
        {{"-w", "50"}, pcs::hoop_large},
    };
    const Design a = box_design(10 * mm, 10 * mm);
    for (const Case &c : cases) {
        std::vector<std::string> args = c.options;
        args.push_back("a.pcs");
        RunResult r = run_tool({{"a.pcs", a.bytes()}}, args);
        ASSERT_TRUE(r.has("pcsout.pcs")) << c.options[0];
        EXPECT_EQ(static_cast<unsigned char>(r.file("pcsout.pcs")[pcs::hoop_offset]), c.hoop_byte)
            << c.options[0] << " " << c.options.size();
    }
}

TEST(Hoop, FurtherFileNeverReplacesADesignOfTheRun) {
    const Design tall = box_design(60 * mm, 90 * mm);
    const std::string old = tall.bytes();
    struct Case {
        const char *name;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"read before the hoop starts", {"--hoop=100x100", "pcsout-2.pcs", "t.pcs"}},
        {"read after the hoop starts", {"--hoop=100x100", "t.pcs", "t.pcs", "pcsout-2.pcs"}},
    };
    for (const Case &c : cases) {
        RunResult r = run_tool({{"t.pcs", old}, {"pcsout-2.pcs", old}}, c.args);
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_NE(r.out.find("Cannot create file: pcsout-2.pcs: it is the design pcsout-2.pcs "
                             "named on the command line\n"),
                  std::string::npos)
            << c.name << r.out;
        EXPECT_EQ(r.file("pcsout-2.pcs"), old) << c.name;
    }
}

struct TurnCase {
    const char *name;
    std::vector<std::string> options;
    std::vector<StitchRecord> placed; // the L below, turned and placed at 0, 0
};

TEST(Turn, EachRotationAndTheMirrorMovePointByPoint) {
    // An L: 20 along x, then up 10 at its start; nothing symmetric about it.
    const Design l = design({red}, {stitch(0, 0), stitch(20, 0), stitch(0, 10, 4)});
    const TurnCase cases[] = {
        {"0", {"--rotate=0"}, {stitch(0, 0), stitch(20, 0), stitch(0, 10, 4)}},
        {"90 clockwise: (x, y) to (y, -x)",
         {"--rotate=90"},
         {stitch(0, 20), stitch(0, 0), stitch(10, 20, 4)}},
        {"180", {"--rotate=180"}, {stitch(20, 10), stitch(0, 10), stitch(20, 0, 4)}},
        {"270", {"--rotate=270"}, {stitch(10, 0), stitch(10, 20), stitch(0, 0, 4)}},
        {"mirror: x to -x", {"--mirror"}, {stitch(20, 0), stitch(0, 0), stitch(20, 10, 4)}},
        {"mirrored first, then turned",
         {"--rotate=90", "--mirror"},
         {stitch(0, 0), stitch(0, 20), stitch(10, 0, 4)}},
        {"no-mirror stops it",
         {"--mirror", "--no-mirror"},
         {stitch(0, 0), stitch(20, 0), stitch(0, 10, 4)}},
    };
    for (const TurnCase &c : cases) {
        std::vector<std::string> args = c.options;
        args.push_back("l.pcs");
        RunResult r = run_tool({{"l.pcs", l.bytes()}}, args);
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(r.file("pcsout.pcs"), merged({red}, c.placed)) << c.name;
    }
}

TEST(Turn, ActsOnTheDesignsAfterItOnly) {
    const Design l = design({red}, {stitch(0, 0), stitch(20, 0), stitch(0, 10, 4)});
    RunResult r = run_tool({{"l.pcs", l.bytes()}},
                           {"-s", "0", "--rotate=180", "l.pcs", "--rotate=0", "l.pcs"});
    // The turned copy, then the plain one beside it, 20 further on.
    EXPECT_EQ(r.file("pcsout.pcs"),
              merged({red}, {stitch(20, 10), stitch(0, 10), stitch(20, 0, 4), stitch(20, 0),
                             stitch(40, 0), stitch(20, 10, 4)}));
}

TEST(Turn, WorksOnEveryFormatAndKeepsPositionsInRange) {
    // The same L as DST (0.1 mm steps): turned half round, as the PCS one.
    writers::Shape shape;
    shape.steps = {{writers::Step::stitch, 0, 0},
                   {writers::Step::stitch, 20, 0},
                   {writers::Step::jump, 0, 10}};
    shape.threads = {{1, 1, 200, 0, 0}};
    RunResult r = run_tool({{"l.dst", writers::dst(shape)}}, {"--rotate=180", "l.dst"});
    const auto u = [](int tenths) { return static_cast<std::int32_t>(tenths * 1536 / 10); };
    const std::string out = r.file("pcsout.pcs");
    ASSERT_GT(out.size(), pcs::merged_header_size + 3 * pcs::record_size);
    const auto *p = reinterpret_cast<const unsigned char *>(out.data()) + pcs::merged_header_size;
    std::vector<std::string> points;
    for (int k = 0; k < 3; ++k) {
        const StitchRecord rec = decode_record(p + k * pcs::record_size);
        points.push_back(std::to_string(rec.x) + "," + std::to_string(rec.y));
    }
    const std::string far = std::to_string(u(20)) + ",";
    EXPECT_EQ(points, (std::vector<std::string>{far + std::to_string(u(10)),
                                                "0," + std::to_string(u(10)), far + "0"}));

    // -INT_MIN fits no record: the design is skipped.
    const Design edge = design({red}, {stitch(INT_MIN, 0), stitch(0, 0)});
    RunResult e = run_tool({{"e.pcs", edge.bytes()}}, {"--mirror", "e.pcs"});
    EXPECT_EQ(closing_removed(e.out), read_lines("e.pcs", 2) +
                                          "e.pcs skipped: coordinates out of range\n" + summary() +
                                          nothing_placed);
    EXPECT_FALSE(e.has("pcsout.pcs"));
}

TEST(Turn, OnlyFourRotations) {
    const Design a = box_design(1, 1);
    for (const char *value : {"45", "-90", "90 ", "", "360", "+90"}) {
        const std::string arg = std::string("--rotate=") + value;
        RunResult r = run_tool({{"a.pcs", a.bytes()}}, {"a.pcs", arg});
        EXPECT_EQ(r.status, 1) << value;
        EXPECT_EQ(r.out, read_lines("a.pcs", 2) + "Bad rotation: " + value +
                             ": give 0, 90, 180 or 270\n" + usage_text)
            << value;
        EXPECT_FALSE(r.has("pcsout.pcs")) << value;
    }
}

TEST(Center, PutsTheMiddleOfEachFileAtTheMiddleOfItsHoopFromTheCorner) {
    // The machine measures its field from the corner: a centred file's middle
    // is the field's, and no coordinate is negative.
    const Design odd = design({red, blue}, {stitch(-7, 3), color(1), stitch(4, 8, 4)});
    const Design wide = box_design(100 * mm, 90 * mm);
    const Design small = box_design(4 * mm, 20 * mm);
    const Design long_row = box_design(150 * mm, 10 * mm);
    struct Case {
        const char *name;
        std::vector<std::string> args;
        std::vector<std::string> files; // pcsout.pcs, pcsout-2.pcs, ...
    };
    const Case cases[] = {
        // Extent -7..4 by 3..8: its middle, rounded down, is -2, 5.
        {"a width only: the large field, 120 x 115 mm",
         {"odd.pcs", "--center"},
         {merged({red, blue}, {stitch(60 * mm - 5, 57 * mm + mm / 2 - 2), color(1),
                               stitch(60 * mm + 6, 57 * mm + mm / 2 + 3, 4)})}},
        {"the small PCS field",
         {"--center", "--hoop=80x80", "small.pcs"},
         {merged({red}, {stitch(38 * mm, 30 * mm), stitch(42 * mm, 50 * mm)}, pcs::hoop_small)}},
        {"each hoop's file on its own extent",
         {"--center", "--hoop=100x100", "wide.pcs", "small.pcs"},
         {merged({red}, {stitch(0, 5 * mm), stitch(100 * mm, 95 * mm)}),
          merged({red}, {stitch(48 * mm, 40 * mm), stitch(52 * mm, 60 * mm)})}},
        // Wider than the field it is centred in: it starts at the edge.
        {"a row wider than the large field",
         {"--center", "long.pcs"},
         {merged({red}, {stitch(0, 57 * mm + mm / 2 - 5 * mm),
                         stitch(150 * mm, 57 * mm + mm / 2 + 5 * mm)})}},
    };
    for (const Case &c : cases) {
        RunResult r = run_tool({{"odd.pcs", odd.bytes()},
                                {"wide.pcs", wide.bytes()},
                                {"small.pcs", small.bytes()},
                                {"long.pcs", long_row.bytes()}},
                               c.args);
        EXPECT_EQ(r.status, 0) << c.name << "\n" << r.out;
        for (std::size_t k = 0; k < c.files.size(); ++k) {
            const std::string name =
                k == 0 ? "pcsout.pcs" : hoop_file_name("pcsout.pcs", static_cast<int>(k + 1));
            EXPECT_EQ(r.file(name), c.files[k]) << c.name << ": " << name;
        }
        EXPECT_FALSE(r.has(hoop_file_name("pcsout.pcs", static_cast<int>(c.files.size() + 1))))
            << c.name;
    }
}

} // namespace

namespace {

// Each line the tool adds says its counts as a person would.
// A design the input block holds whole is read from the disk once for the
// copies that follow it; a larger one, or one with another between, is read
// again. The files are the same either way.
TEST(Copies, ADesignInOneBlockIsReadOnceForItsCopies) {
    const Design tiny = design({red}, {color(0), stitch(0, 0), stitch(mm, mm)});
    std::vector<StitchRecord> many{color(0)};
    for (std::int32_t k = 0; k < 20000; ++k) {
        many.push_back(stitch(k % 2 ? 10 * mm : 0, k / 10));
    }
    const Design large = design({blue}, many); // 180 KB: past one block
    const std::map<std::string, std::string> files = {{"tiny.pcs", tiny.bytes()},
                                                      {"large.pcs", large.bytes()}};
    struct Case {
        const char *name;
        std::vector<std::string> args;
        std::size_t opens;
    };
    const Case cases[] = {
        {"fifty copies in rows", {"--copies=50", "tiny.pcs"}, 1},
        {"the same name given again", {"tiny.pcs", "tiny.pcs", "tiny.pcs"}, 1},
        {"another design between", {"tiny.pcs", "large.pcs", "tiny.pcs"}, 3},
        {"a design past one block", {"--copies=3", "large.pcs"}, 3},
        // Measured, its footprints found and merged from what was read once;
        // past a block, each copy measured and merged, the footprints once.
        {"arranged copies", {"--hoop=100x100", "--arrange", "--copies=9", "tiny.pcs"}, 1},
        {"arranged, a design past one block",
         {"--hoop=100x100", "--arrange", "--copies=2", "large.pcs"},
         2 + 4 + 2},
    };
    for (const Case &c : cases) {
        const RunResult r = run_tool(files, c.args);
        ASSERT_EQ(r.status, 0) << c.name << "\n" << r.out;
        EXPECT_EQ(r.storage.inputs.size(), c.opens) << c.name;
        // The same designs under names of their own, each read from the disk.
        std::map<std::string, std::string> renamed = files;
        std::vector<std::string> apart;
        int copies = 1, named = 0;
        for (const std::string &a : c.args) {
            if (a.rfind("--copies=", 0) == 0) {
                copies = std::stoi(a.substr(9));
            } else if (a.rfind("--", 0) == 0) {
                apart.push_back(a);
            } else {
                for (int k = 0; k < copies; ++k, ++named) {
                    const std::string name = std::to_string(named) + "-" + a;
                    renamed[name] = files.at(a);
                    apart.push_back(name);
                }
                copies = 1;
            }
        }
        const RunResult reference = run_tool(renamed, apart);
        // A small design is read once however often it is looked at.
        const bool large = c.args.back() == "large.pcs" && c.args[0] == "--hoop=100x100";
        EXPECT_EQ(reference.storage.inputs.size(),
                  static_cast<std::size_t>(named) * (large ? 6 : 1))
            << c.name;
        EXPECT_EQ(r.file("pcsout.pcs"), reference.file("pcsout.pcs")) << c.name;
    }
}

TEST(Words, CountsAndWhatIsLeftOutAreSaidOnce) {
    const Design big = box_design(120 * mm, 50 * mm);
    const Design tiny = box_design(1, 1);
    struct Case {
        const char *name;
        std::vector<std::string> args;
        std::vector<std::string> lines; // each found in the report
        std::vector<std::string> absent;
    };
    const std::string too_large =
        "big.pcs is larger than the hoop: 120.0 x 50.0 mm in a 100.0 x 100.0 mm hoop; --split "
        "sews it in 2 hoopings";
    const Case cases[] = {
        {"copies too large, said once",
         {"--hoop=100x100", "--copies=3", "big.pcs", "tiny.pcs"},
         {too_large + "; 3 copies left out\n"},
         {"Read file big.pcs (2)"}},
        {"arranged copies too large, said once",
         {"--hoop=100x100", "--arrange", "--copies=3", "big.pcs", "tiny.pcs"},
         {too_large + "; 3 copies left out\n", "Arranged: 1 hooping (at least 1 is needed)\n"},
         {"Read file big.pcs (2)"}},
        {"nothing to arrange, nothing said of it",
         {"--hoop=100x100", "tiny.pcs", "--arrange", "big.pcs"},
         {too_large + "\n"},
         {"Arranged:"}},
        {"fill stops at its cap, and says so",
         {"--hoop=100x100", "--arrange", "--copies=fill", "tiny.pcs"},
         {"fill: 1,000 copies, the most one run makes\n"},
         {}},
    };
    for (const Case &c : cases) {
        RunResult r = run_tool({{"big.pcs", big.bytes()}, {"tiny.pcs", tiny.bytes()}}, c.args);
        EXPECT_EQ(r.status, 0) << c.name << "\n" << r.out;
        for (const std::string &line : c.lines) {
            EXPECT_NE(r.out.find(line), std::string::npos) << c.name << "\n" << r.out;
        }
        for (const std::string &line : c.absent) {
            EXPECT_EQ(r.out.find(line), std::string::npos) << c.name << "\n" << r.out;
        }
        const std::size_t first = r.out.find("big.pcs is larger");
        EXPECT_EQ(r.out.find("big.pcs is larger", first + 1), std::string::npos) << c.name;
    }
    // A chart with no thread is named as a whole.
    RunResult empty = run_tool({{"tiny.pcs", tiny.bytes()}, {"empty.gpl", "GIMP Palette\n"}},
                               {"--threads=empty.gpl", "tiny.pcs"});
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.out, "empty.gpl: no thread in it\n");
}

} // namespace
