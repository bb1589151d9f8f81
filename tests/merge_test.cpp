// Whole runs in-process against designs held in memory: report, status and
// the merged output byte for byte.
#include <gtest/gtest.h>

#include <climits>

#include "pcs_fixture.h"
#include "run_fixture.h"

using namespace fixture;

namespace {

const PaletteEntry red = rgb(200, 0, 0);
const PaletteEntry green = rgb(0, 200, 0);
const PaletteEntry green_other_fourth_byte = rgb(0, 200, 0, 9);
const PaletteEntry blue = rgb(0, 0, 200);

const std::string default_summary = summary("pcsout.pcs", 258048, 0);

TEST(Merge, TwoDesignsSideBySideShareAColour) {
    const Design a =
        design({red, green}, {color(0), stitch(-10, -10), stitch(10, 10), color(1), stitch(0, 0)});
    const Design b =
        design({green_other_fourth_byte, blue}, {stitch(0, 0), color(1), stitch(5, 5)});
    RunResult r = run_tool({{"a.pcs", a.bytes()}, {"b.pcs", b.bytes()}}, {"a.pcs", "b.pcs"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, read_lines("a.pcs", 3) + read_lines("b.pcs", 2) + default_summary);
    // The shared green keeps the fourth byte of the design that stored it. b
    // starts with a stitch away from a's last one: a jump takes the needle there.
    EXPECT_EQ(
        r.file("pcsout.pcs"),
        merged({red, green, blue}, {stitch(0, 0), stitch(20, 20), color(1), stitch(10, 10),
                                    stitch(20, 0, 4), stitch(20, 0), color(2), stitch(25, 5)}));
    EXPECT_FALSE(r.storage.output_open);
    EXPECT_EQ(r.storage.open_inputs, 0);
}

TEST(Merge, LaterDesignStartsBySelectingItsFirstEntry) {
    const Design a = design({red}, {color(0), stitch(0, 0), stitch(1, 1)});
    const Design b = design({blue}, {stitch(0, 0)});
    const Design c = design({blue, red}, {stitch(0, 0)});
    RunResult r = run_tool({{"a.pcs", a.bytes()}, {"b.pcs", b.bytes()}, {"c.pcs", c.bytes()}},
                           {"a.pcs", "b.pcs", "c.pcs"});
    EXPECT_EQ(r.status, 0);
    // b's first entry takes a new index, then a jump into b; c's first entry is already in
    // force and c starts where the needle is, so nothing is written before it.
    EXPECT_EQ(r.file("pcsout.pcs"),
              merged({red, blue}, {stitch(0, 0), stitch(1, 1), color(1), stitch(1, 0, 4),
                                   stitch(1, 0), stitch(1, 0)}));
}

struct ColourCase {
    const char *name;
    std::vector<StitchRecord> records; // of one design, palette red, blue, green
    std::vector<PaletteEntry> palette;
    std::vector<StitchRecord> written;
};

TEST(Merge, ColourChangesTakeEffectWhereTheDesignNextSews) {
    const ColourCase cases[] = {
        {"stitches before any colour change are sewn in entry 0",
         {stitch(0, 0), color(1), stitch(1, 1)},
         {red, blue},
         {stitch(0, 0), color(1), stitch(1, 1)}},
        {"a first record that selects entry 2 leaves no unused colour",
         {color(2), stitch(0, 0), stitch(1, 1)},
         {green},
         {stitch(0, 0), stitch(1, 1)}},
        {"of several changes in a row only the last counts",
         {color(0), color(1), color(0), stitch(0, 0), color(2), color(1), stitch(1, 1)},
         {red, blue},
         {stitch(0, 0), color(1), stitch(1, 1)}},
        {"a change to the colour in force is a stop, and stays",
         {color(1), stitch(0, 0), color(1), stitch(1, 1), color(1), color(1), stitch(2, 2)},
         {blue},
         {stitch(0, 0), color(0), stitch(1, 1), color(0), stitch(2, 2)}},
        {"changes after the last stitch are not written",
         {stitch(0, 0), stitch(1, 1), color(1), color(2)},
         {red},
         {stitch(0, 0), stitch(1, 1)}},
        {"a jump takes the change as a stitch does",
         {stitch(0, 0), color(2), stitch(5, 5, 4), stitch(6, 6)},
         {red, green},
         {stitch(0, 0), color(1), stitch(5, 5, 4), stitch(6, 6)}},
    };
    for (const ColourCase &c : cases) {
        const Design a = design({red, blue, green}, c.records);
        RunResult r = run_tool({{"a.pcs", a.bytes()}}, {"a.pcs"});
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(r.file("pcsout.pcs"), merged(c.palette, c.written)) << c.name;
    }
}

TEST(Merge, LaterDesignThatStartsWithAChangeSelectsOnlyThatColour) {
    const Design a = design({red}, {stitch(0, 0)});
    // Its first record selects entry 8; its entry 0 (black) is never sewn, so
    // it takes no palette entry.
    std::vector<PaletteEntry> b_palette(8, rgb(0, 0, 0));
    b_palette.push_back(blue);
    const Design b = design(b_palette, {color(8), stitch(0, 0), stitch(3, 0)});
    RunResult r = run_tool({{"a.pcs", a.bytes()}, {"b.pcs", b.bytes()}}, {"a.pcs", "b.pcs"});
    EXPECT_EQ(r.file("pcsout.pcs"),
              merged({red, blue}, {stitch(0, 0), color(1), stitch(0, 0), stitch(3, 0)}));
}

// A design that fills the palette: sixteen colours, a stitch in each.
Design sixteen_colours() {
    Design a;
    for (unsigned char i = 0; i < 16; ++i) {
        a.palette.push_back(rgb(i, i, 100));
        a.records.push_back(color(i));
        a.records.push_back(stitch(0, 0));
    }
    return a;
}

// It merged alone: its first colour is in force from the start.
std::vector<StitchRecord> sixteen_colours_merged() {
    std::vector<StitchRecord> expected;
    for (int i = 0; i < 16; ++i) {
        if (i > 0) {
            expected.push_back(color(i));
        }
        expected.push_back(stitch(0, 0));
    }
    return expected;
}

TEST(Merge, SeventeenthColourTakesTheNearestEntryEachTime) {
    // Sixteen colours far apart; the seventeenth is a green next to entry 9.
    const std::vector<PaletteEntry> sixteen = {
        rgb(230, 25, 75),   rgb(245, 130, 48),  rgb(255, 225, 25), rgb(0, 255, 0),
        rgb(70, 240, 240),  rgb(0, 0, 255),     rgb(145, 30, 180), rgb(240, 50, 230),
        rgb(250, 190, 212), rgb(0, 128, 0),     rgb(170, 110, 40), rgb(128, 128, 128),
        rgb(0, 0, 0),       rgb(255, 255, 255), rgb(0, 0, 128),    rgb(128, 128, 0)};
    Design a = design(sixteen, {});
    for (int i = 0; i < 16; ++i) {
        a.records.push_back(color(i));
        a.records.push_back(stitch(0, 0));
    }
    const Design b = design({rgb(10, 140, 10)}, {stitch(0, 0), color(0), stitch(0, 0)});
    RunResult r = run_tool({{"a.pcs", a.bytes()}, {"b.pcs", b.bytes()}}, {"a.pcs", "b.pcs"});
    EXPECT_EQ(r.status, 0);
    // The colour is never stored, so the second selection of it is refused again.
    EXPECT_EQ(r.out, read_lines("a.pcs", 16) + read_lines("b.pcs", 2) +
                         "Too many colors\nToo many colors\n" + default_summary);
    std::vector<StitchRecord> expected = sixteen_colours_merged();
    // Entry 9 each time, not the slot after the one in force; written again
    // for the stop, though entry 9 is in force.
    for (const StitchRecord &rec : {color(9), stitch(0, 0), color(9), stitch(0, 0)}) {
        expected.push_back(rec);
    }
    EXPECT_EQ(r.file("pcsout.pcs"), merged(sixteen, expected));
}

struct InForceCase {
    const char *name;
    Design b; // after sixteen colours, the last entry 15 in force
    std::vector<StitchRecord> after;
};

TEST(Merge, AnotherThreadShownByTheEntryInForceIsAStop) {
    const Design a = sixteen_colours();
    const PaletteEntry last = a.palette[15];
    // Near entry 15's colour but not it: the machine shows entry 15, and the
    // user must still stop to put the other thread on.
    const PaletteEntry near_last =
        rgb(last.bytes[0], last.bytes[1], static_cast<unsigned char>(last.bytes[2] + 1));
    ASSERT_FALSE(same_colour(last, near_last));
    const InForceCase cases[] = {
        {"a later design's first colour",
         design({near_last}, {stitch(0, 0)}),
         {color(15), stitch(0, 0)}},
        {"a change inside a design",
         design({last, near_last}, {stitch(0, 0), color(1), stitch(0, 0)}),
         {stitch(0, 0), color(15), stitch(0, 0)}},
    };
    for (const InForceCase &c : cases) {
        RunResult r = run_tool({{"a.pcs", a.bytes()}, {"b.pcs", c.b.bytes()}}, {"a.pcs", "b.pcs"});
        std::vector<StitchRecord> expected = sixteen_colours_merged();
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(r.file("pcsout.pcs"), merged(a.palette, expected)) << c.name;
    }
}

TEST(Merge, TheEntryShownForAnotherThreadIsSelectedAgainWithAStop) {
    const Design a = sixteen_colours();
    // Shown as entry 0, the blue it is nearest to.
    const Design b = design({rgb(0, 0, 110)}, {stitch(0, 0)});
    const Design c = design({a.palette[0]}, {stitch(0, 0)});
    RunResult r = run_tool({{"a.pcs", a.bytes()}, {"b.pcs", b.bytes()}, {"c.pcs", c.bytes()}},
                           {"a.pcs", "b.pcs", "c.pcs"});
    // b's thread is sewn while entry 0 shows; c wants entry 0's own thread,
    // so the machine must stop for it although the entry stays the same.
    std::vector<StitchRecord> expected = sixteen_colours_merged();
    for (const StitchRecord &rec : {color(0), stitch(0, 0), color(0), stitch(0, 0)}) {
        expected.push_back(rec);
    }
    EXPECT_EQ(r.file("pcsout.pcs"), merged(a.palette, expected));
}

TEST(Merge, FirstEntryOfALaterDesignIsSelectedAfterItsFirstPass) {
    Design a;
    for (unsigned char i = 0; i < 16; ++i) {
        a.palette.push_back(rgb(i, 50, 50));
        a.records.push_back(color(i));
        a.records.push_back(stitch(0, 0));
    }
    const Design b = design({rgb(1, 2, 3)}, {stitch(0, 0), stitch(1, 1, 6)});
    RunResult r = run_tool({{"a.pcs", a.bytes()}, {"b.pcs", b.bytes()}}, {"a.pcs", "b.pcs"});
    // The refused colour is reported between the two passes over b.
    EXPECT_EQ(r.out, read_lines("a.pcs", 16) + read_lines("b.pcs", 2) +
                         "Bad pcs command: 1, 1, 6\nToo many colors\nBad pcs command: 1, 1, 6\n" +
                         default_summary);
}

TEST(Merge, BadCommandsAreReportedInBothPassesAndLeftOut) {
    const Design a = design({red}, {stitch(5, 5, 1), stitch(0, 0), stitch(-7, 8, 255),
                                    stitch(4, 4, 2), stitch(2, 2, 4), stitch(9, 9, 128)});
    RunResult r = run_tool({{"a.pcs", a.bytes()}}, {"a.pcs"});
    const std::string bad = "Bad pcs command: 5, 5, 1\nBad pcs command: -7, 8, -1\n"
                            "Bad pcs command: 9, 9, -128\n";
    EXPECT_EQ(r.out, read_lines("a.pcs", 6) + bad + bad + default_summary);
    EXPECT_EQ(r.file("pcsout.pcs"),
              merged({red}, {stitch(0, 0), stitch(4, 4, 2), stitch(2, 2, 4)}));
}

TEST(Merge, ColourIndexComesFromTheLowByteOfXAndIsChecked) {
    Design a = design(
        {red, blue, green},
        {stitch(0, 0), {0x7F000102, 77, 3}, stitch(1, 1), color(16), color(255), stitch(2, 2)});
    RunResult r = run_tool({{"a.pcs", a.bytes()}}, {"a.pcs"});
    // Out-of-range indexes are reported in the copying pass only.
    EXPECT_EQ(r.out, read_lines("a.pcs", 3) +
                         "Color index is out of range: 16\nColor index is out of range: 255\n" +
                         default_summary);
    EXPECT_EQ(r.file("pcsout.pcs"),
              merged({red, green}, {stitch(0, 0), color(1), stitch(1, 1), stitch(2, 2)}));

    a.palette_count = 2;
    a.records = {stitch(0, 0), color(2), stitch(1, 1)};
    r = run_tool({{"a.pcs", a.bytes()}}, {"a.pcs"});
    EXPECT_EQ(r.out, "Read file a.pcs\nhoop=3\nLarge hoop\nMust have 16 colors, not 2\n"
                     "Stitches=2\nColor index is out of range: 2\n" +
                         default_summary);
}

struct ReaderCase {
    const char *name;
    std::string bytes;
    std::string report; // what follows "Read file bad.pcs\n"
};

TEST(Reader, RefusesDamagedHeadersAtTheFaultyField) {
    const std::string invalid = "bad.pcs is not a valid .pcs file\n";
    const std::string palette16(64, '\0');
    const ReaderCase cases[] = {
        {"empty file", "", invalid},
        {"wrong kind byte", "3\x03\x10", invalid},
        {"wrong kind byte whatever follows", "1" + design({red}, {stitch(0, 0)}).bytes().substr(1),
         invalid},
        {"ends inside the hoop byte", "2", invalid},
        {"hoop 0", header(0, 16) + palette16, "hoop=0\nIllegal hoop size\n"},
        {"hoop 1", header(1, 16) + palette16, "hoop=1\nIllegal hoop size\n"},
        {"hoop 4", header(4, 16) + palette16, "hoop=4\nIllegal hoop size\n"},
        {"hoop 255 prints signed", header(255, 16) + palette16, "hoop=-1\nIllegal hoop size\n"},
        {"ends after the hoop byte", "2\x03", "hoop=3\nLarge hoop\n" + invalid},
        {"ends inside the palette count", "2\x02\x10", "hoop=2\nSmall hoop\n" + invalid},
        {"palette count 0", header(3, 0) + u16(1) + record_bytes(stitch(0, 0)),
         "hoop=3\nLarge hoop\nMust have 16 colors, not 0\n"},
        {"palette count -1", header(3, -1) + palette16,
         "hoop=3\nLarge hoop\nMust have 16 colors, not -1\n"},
        {"palette count 32767 in 100 bytes", header(3, 32767) + std::string(96, '\x01'),
         "hoop=3\nLarge hoop\nMust have 16 colors, not 32767\n" + invalid},
        {"ends inside the palette", header(3, 16) + std::string(10, '\0'),
         "hoop=3\nLarge hoop\n" + invalid},
        {"ends before the stitch count", header(3, 16) + palette16,
         "hoop=3\nLarge hoop\n" + invalid},
        {"ends inside the stitch count", header(3, 16) + palette16 + "\x01",
         "hoop=3\nLarge hoop\n" + invalid},
    };
    const Design good = design({red}, {stitch(3, 4)});
    for (const ReaderCase &c : cases) {
        RunResult r =
            run_tool({{"bad.pcs", c.bytes}, {"good.pcs", good.bytes()}}, {"bad.pcs", "good.pcs"});
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(r.out,
                  "Read file bad.pcs\n" + c.report + read_lines("good.pcs", 1) + default_summary)
            << c.name;
        // The skipped design leaves no trace: the good one lands at the origin.
        EXPECT_EQ(r.file("pcsout.pcs"), merged({red}, {stitch(0, 0)})) << c.name;
        EXPECT_EQ(r.storage.open_inputs, 0) << c.name;
    }
}

TEST(Reader, InvalidFilesStillCountAsOpened) {
    // Opened, so no usage text; but nothing was placed, so the run fails.
    RunResult r = run_tool({{"bad.pcs", "x"}}, {"bad.pcs"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Read file bad.pcs\nbad.pcs is not a valid .pcs file\n" + default_summary +
                         nothing_placed);
    EXPECT_TRUE(r.storage.files.size() == 1);
}

TEST(Reader, OtherPaletteCountsAreReportedAndUsed) {
    Design a = design({red, blue}, {color(1), stitch(0, 0)});
    a.palette_count = 2;
    Design b = design({}, {stitch(0, 0)});
    b.palette_count = 17;
    b.palette.assign(17, rgb(9, 9, 9));
    b.palette[16] = green;
    b.records = {color(16), stitch(0, 0)};
    RunResult r = run_tool({{"a.pcs", a.bytes()}, {"b.pcs", b.bytes()}}, {"a.pcs", "b.pcs"});
    EXPECT_EQ(r.out, "Read file a.pcs\nhoop=3\nLarge hoop\nMust have 16 colors, not 2\n"
                     "Stitches=1\nRead file b.pcs\nhoop=3\nLarge hoop\n"
                     "Must have 16 colors, not 17\nStitches=1\n" +
                         default_summary);
    // b's first record selects its entry 16: its entry 0 is never sewn.
    EXPECT_EQ(r.file("pcsout.pcs"), merged({blue, green}, {stitch(0, 0), color(1), stitch(0, 0)}));
}

struct ShortCase {
    const char *name;
    std::uint16_t stitch_count;
    std::vector<StitchRecord> records;
    std::string tail; // bytes after the records
    std::string report;
    std::vector<PaletteEntry> palette;
    std::vector<StitchRecord> written;
};

TEST(Reader, ShortFilesUseTheRecordsThatAreThere) {
    const ShortCase cases[] = {
        {"partial record at the end",
         3,
         {stitch(0, 0), stitch(4, 4)},
         "\x01\x02\x03\x04\x05",
         "Stitches=3\na.pcs ends after 2 of 3 stitches\n",
         {red},
         {stitch(0, 0), stitch(4, 4)}},
        {"65535 promised, 3 there",
         65535,
         {stitch(1, 1), color(0), stitch(2, 2), stitch(3, 3, 7)},
         "",
         "Stitches=65535\nBad pcs command: 3, 3, 7\na.pcs ends after 3 of 65,535 stitches\n"
         "Bad pcs command: 3, 3, 7\n",
         {red},
         {stitch(0, 0), color(0), stitch(1, 1)}},
        {"top bit set reads unsigned",
         0x8000,
         {stitch(5, 5)},
         "",
         "Stitches=32768\na.pcs ends after 1 of 32,768 stitches\n",
         {red},
         {stitch(0, 0)}},
        {"colour changes are not counted",
         3,
         {color(0), stitch(0, 0), color(1), stitch(2, 2), stitch(1, 1)},
         "",
         "Stitches=3\n",
         {red, blue},
         {stitch(0, 0), color(1), stitch(2, 2), stitch(1, 1)}},
        {"records after the count are not read",
         2,
         {stitch(0, 0), stitch(1, 1), color(1), stitch(9, 9)},
         "",
         "Stitches=2\n",
         {red},
         {stitch(0, 0), stitch(1, 1)}},
    };
    for (const ShortCase &c : cases) {
        Design a = design({red, blue}, c.records);
        a.stitch_count = c.stitch_count;
        RunResult r = run_tool({{"a.pcs", a.bytes() + c.tail}}, {"a.pcs"});
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(r.out, "Read file a.pcs\nhoop=3\nLarge hoop\n" + c.report + default_summary)
            << c.name;
        EXPECT_EQ(r.file("pcsout.pcs"), merged(c.palette, c.written)) << c.name;
    }
}

// Starts in its palette entry 0 and changes colour every 5000 stitches; a
// colour change after the last stitch would never be read.
Design many_stitches(int n, std::int32_t step) {
    Design d = design({red, blue}, {color(0)});
    for (int i = 0; i < n; ++i) {
        d.records.push_back(stitch(i % 1000 * step, i / 1000 * step));
        if (i % 5000 == 4999 && i + 1 < n) {
            d.records.push_back(color((i / 5000) % 2 == 0 ? 1 : 0));
        }
    }
    return d;
}

std::vector<StitchRecord> without_first(const std::vector<StitchRecord> &records) {
    return std::vector<StitchRecord>(records.begin() + 1, records.end());
}

TEST(Merge, DesignsLargerThanOneBlockCopyEveryRecord) {
    const Design a = many_stitches(60000, 3);
    RunResult r = run_tool({{"a.pcs", a.bytes()}}, {"a.pcs"});
    EXPECT_EQ(r.status, 0);
    // Its box starts at 0, 0, so the records go out unshifted; the first colour
    // change selects index 0, already in force.
    EXPECT_BYTES(r.file("pcsout.pcs"), merged({red, blue}, without_first(a.records)));
}

TEST(Merge, DesignThatWouldPassTheStitchLimitIsSkippedWhole) {
    const Design a = many_stitches(65000, 1); // box 0..999 by 0..64, ends at 999, 64
    // A colour of its own: had b selected it, c's green would take index 3.
    Design b = design({rgb(9, 9, 9)}, {});
    for (int i = 0; i < 600; ++i) {
        b.records.push_back(stitch(0, i));
    }
    const std::string b_skipped =
        read_lines("b.pcs", 600) + "b.pcs skipped: more than 65,535 stitches in all\n";
    struct Case {
        const char *name;
        std::vector<StitchRecord> c;
        bool fits;
        std::vector<StitchRecord> written; // of c, after a's records
    };
    // c goes below a, at y 64; the jump into it counts toward the limit.
    const std::vector<StitchRecord> at_needle = [] {
        std::vector<StitchRecord> v{stitch(999, 0)};
        v.insert(v.end(), 534, stitch(0, 0));
        return v;
    }();
    const Case cases[] = {
        {"starts where the needle is: no jump, exactly the limit", at_needle, true,
         [] {
             std::vector<StitchRecord> v{color(2), stitch(999, 64)};
             v.insert(v.end(), 534, stitch(0, 64));
             return v;
         }()},
        {"starts elsewhere: its jump would pass the limit",
         std::vector<StitchRecord>(535, stitch(0, 0)),
         false,
         {}},
        {"starts elsewhere with one stitch fewer: fits with its jump",
         std::vector<StitchRecord>(534, stitch(0, 0)), true,
         [] {
             std::vector<StitchRecord> v{color(2), stitch(0, 64, 4)};
             v.insert(v.end(), 534, stitch(0, 64));
             return v;
         }()},
    };
    for (const Case &k : cases) {
        const Design c = design({green}, k.c);
        RunResult r = run_tool({{"a.pcs", a.bytes()}, {"b.pcs", b.bytes()}, {"c.pcs", c.bytes()}},
                               {"-w", "0", "a.pcs", "b.pcs", "c.pcs"});
        EXPECT_EQ(r.status, 0) << k.name;
        const int c_stitches = static_cast<int>(k.c.size());
        EXPECT_EQ(r.out, read_lines("a.pcs", 65000) + b_skipped + read_lines("c.pcs", c_stitches) +
                             (k.fits ? "" : "c.pcs skipped: more than 65,535 stitches in all\n") +
                             summary("pcsout.pcs", 0, 0))
            << k.name;
        std::vector<StitchRecord> expected = without_first(a.records);
        expected.insert(expected.end(), k.written.begin(), k.written.end());
        EXPECT_BYTES(r.file("pcsout.pcs"),
                     merged(k.fits ? std::vector<PaletteEntry>{red, blue, green}
                                   : std::vector<PaletteEntry>{red, blue},
                            expected))
            << k.name;
    }
}

TEST(Merge, DesignWithCoordinatesOutOfRangeIsSkipped) {
    const Design a = design({red}, {color(0), stitch(0, 0), stitch(10, 10)});
    const Design wide = design({green}, {stitch(INT_MIN, 0), stitch(INT_MAX, 0)});
    // As tall as the range allows: its offset does not fit 32 bits, its points do.
    const Design low = design({blue}, {stitch(0, INT_MIN), stitch(0, -1)});
    const Design spaced = design({green}, {stitch(0, 0), stitch(600, 0)});
    const Design b = design({green}, {stitch(0, 0)});
    RunResult r =
        run_tool({{"a.pcs", a.bytes()},
                  {"wide.pcs", wide.bytes()},
                  {"low.pcs", low.bytes()},
                  {"spaced.pcs", spaced.bytes()},
                  {"b.pcs", b.bytes()}},
                 {"a.pcs", "wide.pcs", "low.pcs", "-s", "1398101", "spaced.pcs", "-s0", "b.pcs"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, read_lines("a.pcs", 2) + read_lines("wide.pcs", 2) +
                         "wide.pcs skipped: coordinates out of range\n" + read_lines("low.pcs", 2) +
                         read_lines("spaced.pcs", 2) +
                         "spaced.pcs skipped: coordinates out of range\n" + read_lines("b.pcs", 1) +
                         summary("pcsout.pcs", 258048, 0));
    // Neither skipped design changed the colour or the layout.
    EXPECT_BYTES(r.file("pcsout.pcs"),
                 merged({red, blue, green},
                        {stitch(0, 0), stitch(10, 10), color(1), stitch(10, 0, 4), stitch(10, 0),
                         stitch(10, INT_MAX), color(2), stitch(10, 0, 4), stitch(10, 0)}));
    EXPECT_EQ(r.layout.bottom_y, INT_MAX);
}

TEST(Merge, DesignWithoutStitchesLeavesTheLayoutAlone) {
    const Design a = design({red}, {color(0), stitch(0, 0), stitch(10, 10)});
    Design none = design({blue, green}, {color(1), stitch(50, 50, 9)});
    const Design b = design({red}, {stitch(0, 0), stitch(5, 5)});
    RunResult r = run_tool({{"a.pcs", a.bytes()}, {"none.pcs", none.bytes()}, {"b.pcs", b.bytes()}},
                           {"a.pcs", "none.pcs", "b.pcs"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, read_lines("a.pcs", 2) + read_lines("none.pcs", 1) +
                         "Bad pcs command: 50, 50, 9\nBad pcs command: 50, 50, 9\n" +
                         read_lines("b.pcs", 2) + default_summary);
    // Its colour changes sew nothing, and so are not written.
    EXPECT_EQ(r.file("pcsout.pcs"), merged({red}, {stitch(0, 0), stitch(10, 10), stitch(10, 0, 4),
                                                   stitch(10, 0), stitch(15, 5)}));
    EXPECT_EQ(r.layout.next_x, 15);
}

TEST(Merge, RunWithoutStitchRecordsWritesNoFile) {
    const Design a = design({red, blue}, {color(0), color(1), color(0)});
    RunResult r = run_tool({{"a.pcs", a.bytes()}}, {"a.pcs"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, read_lines("a.pcs", 0) + default_summary + nothing_placed);
    EXPECT_FALSE(r.has("pcsout.pcs"));
    EXPECT_FALSE(r.storage.output_open);
}

TEST(Merge, EachDesignUsesTheOptionsInForceWhenItIsMet) {
    const std::int32_t mm = pcs::units_per_mm;
    const Design a = design({red}, {stitch(0, 0), stitch(60 * mm, 0)});
    const Design b = design({red}, {stitch(0, 0), stitch(40 * mm, 0)});
    RunResult r = run_tool({{"a.pcs", a.bytes()}, {"b.pcs", b.bytes()}},
                           {"-w", "100", "a.pcs", "-w", "50", "b.pcs", "-s", "3"});
    EXPECT_EQ(r.out,
              read_lines("a.pcs", 2) + read_lines("b.pcs", 2) + summary("pcsout.pcs", 76800, 4608));
    // Against 100 mm b would fit beside a; against 50 mm it needs a new row.
    EXPECT_EQ(r.file("pcsout.pcs"),
              merged({red}, {stitch(0, 0), stitch(60 * mm, 0), stitch(0, 0, 4), stitch(0, 0),
                             stitch(40 * mm, 0)}));
    EXPECT_EQ(r.layout.next_x, 40 * mm);
}

TEST(Merge, TheLastOutputNameNamesTheFilesWhereverItStands) {
    const Design a = design({red}, {stitch(0, 0)});
    const std::string merged_twice = merged({red}, {stitch(0, 0), stitch(0, 0)});
    struct Case {
        const char *name;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"after the designs", {"a.pcs", "a.pcs", "-o", "later.pcs"}},
        {"between the designs", {"a.pcs", "-o", "later.pcs", "a.pcs"}},
        {"the last of two", {"-o", "first.pcs", "a.pcs", "a.pcs", "-olater.pcs"}},
    };
    for (const Case &c : cases) {
        // An old default file is left as it was: the user named another.
        RunResult r = run_tool({{"a.pcs", a.bytes()}, {"pcsout.pcs", "old"}}, c.args);
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(r.out,
                  read_lines("a.pcs", 1) + read_lines("a.pcs", 1) + summary("later.pcs", 258048, 0))
            << c.name;
        EXPECT_EQ(r.file("later.pcs"), merged_twice) << c.name;
        EXPECT_EQ(r.file("pcsout.pcs"), "old") << c.name;
        EXPECT_FALSE(r.has("first.pcs")) << c.name;
    }
}

TEST(Merge, MergingTheMergedFileAgainStacksItInRows) {
    const Design a = design({red, blue}, {color(0), stitch(0, 0), color(1), stitch(30, 20)});
    const Design b = design({green}, {stitch(0, 0), stitch(10, 40)});
    RunResult first =
        run_tool({{"a.pcs", a.bytes()}, {"b.pcs", b.bytes()}}, {"-o", "m.pcs", "a.pcs", "b.pcs"});
    const std::string once = first.file("m.pcs");
    ASSERT_EQ(once, merged({red, blue, green}, {stitch(0, 0), color(1), stitch(30, 20), color(2),
                                                stitch(30, 0, 4), stitch(30, 0), stitch(40, 40)}));
    // A hoop narrower than the design puts each copy in a row of its own.
    RunResult again = run_tool({{"m.pcs", once}}, {"-w", "0", "-s", "0.001", "m.pcs", "m.pcs"});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out,
              read_lines("m.pcs", 5) + read_lines("m.pcs", 5) + summary("pcsout.pcs", 0, 2));
    // The first copy starts one space down, the second one space below it.
    // The merged file starts in index 0 without a colour change, so its first
    // stitches are sewn in its entry 0, red, as they were.
    EXPECT_EQ(
        again.file("pcsout.pcs"),
        merged({red, blue, green},
               {stitch(0, 2), color(1), stitch(30, 22), color(2), stitch(30, 2, 4), stitch(30, 2),
                stitch(40, 42), color(0), stitch(0, 44, 4), stitch(0, 44), color(1), stitch(30, 64),
                color(2), stitch(30, 44, 4), stitch(30, 44), stitch(40, 84)}));
    EXPECT_EQ(again.layout.bottom_y, 84);
}

TEST(OutputFaults, OutputThatCannotBeCreatedEndsTheRunAtOnce) {
    const Design a = design({red}, {stitch(1, 2, 9), stitch(0, 0), stitch(3, 4, 9)});
    RunResult r = run_tool({{"a.pcs", a.bytes()}}, {"a.pcs", "a.pcs"},
                           [](MemoryStorage &s) { s.locked.insert("pcsout.pcs"); });
    EXPECT_EQ(r.status, 1);
    // Nothing after the message: not the rest of the copying pass, not the
    // next design, no summary.
    EXPECT_EQ(r.out, read_lines("a.pcs", 3) +
                         "Bad pcs command: 1, 2, 9\nBad pcs command: 3, 4, 9\n"
                         "Bad pcs command: 1, 2, 9\nCannot create file: pcsout.pcs: not allowed\n");
    EXPECT_FALSE(r.has("pcsout.pcs"));
}

TEST(OutputFaults, FailedWriteLeavesNoOutputAndTheOldFileIntact) {
    const Design big = many_stitches(20000, 1);
    const Design small = design({red}, {stitch(0, 0), stitch(1, 1)});
    struct Case {
        const char *name;
        std::string design;
        std::size_t limit;
        std::string expected_out;
        std::vector<std::string> more = {};
    };
    const Case cases[] = {
        // A write past the limit fails as on a full disk, and says so.
        {"while copying", big.bytes(), 70000,
         read_lines("a.pcs", 20000) + "Cannot create file: out.pcs: no space left on the device\n"},
        {"while finishing", small.bytes(), 100,
         read_lines("a.pcs", 2) + summary("out.pcs", 258048, 0) +
             "Cannot create file: out.pcs: no space left on the device\n"},
        // The second design's records wait in the scratch file for the
        // sorted order; the first fit in the output.
        {"while staging",
         big.bytes(),
         250000,
         read_lines("a.pcs", 20000) + read_lines("a.pcs", 20000) +
             "Cannot create file: out.pcs: no space left on the device\n",
         {"a.pcs", "--color-sort"}},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = {"-o", "out.pcs", "a.pcs"};
        args.insert(args.end(), c.more.begin(), c.more.end());
        RunResult r = run_tool({{"a.pcs", c.design}, {"out.pcs", "old"}}, args,
                               [&](MemoryStorage &s) { s.write_limit = c.limit; });
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.out, c.expected_out) << c.name;
        EXPECT_EQ(r.file("out.pcs"), "old") << c.name;
        EXPECT_FALSE(r.storage.output_open) << c.name;
    }
}

} // namespace

namespace {

// A device (or anything but a regular file) is never replaced, wherever a
// file of the run would go, and the run says why.
TEST(OutputFaults, ADeviceIsNeverReplaced) {
    const std::int32_t mm = pcs::units_per_mm;
    const Design big = design({red}, {stitch(0, 0), stitch(90 * mm, 90 * mm)});
    struct Case {
        const char *name;
        std::vector<std::string> args;
        std::string device;
    };
    const Case cases[] = {
        {"the merged file", {"-o", "dev", "a.pcs"}, "dev"},
        {"a further hoop file", {"--hoop=100x100", "-o", "dev.pcs", "a.pcs", "a.pcs"}, "dev-2.pcs"},
        {"the picture", {"a.pcs", "--preview=dev"}, "dev"},
    };
    for (const Case &c : cases) {
        RunResult r = run_tool({{"a.pcs", big.bytes()}, {c.device, "a device"}}, c.args,
                               [&](MemoryStorage &s) { s.special.insert(c.device); });
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_NE(r.out.find("Cannot create file: " + c.device + ": not a regular file\n"),
                  std::string::npos)
            << c.name << "\n"
            << r.out;
        EXPECT_EQ(r.file(c.device), "a device") << c.name;
        EXPECT_EQ(r.storage.files.size(), 2u) << c.name;
    }
}

} // namespace

namespace {

// What a design reads as depends on its own bytes alone: not on what the
// input block held before it, nor on the trims among its records.
TEST(Merge, WhatIsReadDependsOnTheDesignAlone) {
    // An empty argument opens nothing, though the design before it is still
    // whole in the input block.
    const Design a = design({rgb(200, 0, 0)}, {stitch(0, 0), stitch(10, 0), stitch(10, 10)});
    const RunResult empty = run_tool({{"a.pcs", a.bytes()}}, {"a.pcs", "", ""});
    EXPECT_EQ(empty.status, 0);
    std::size_t cannot = 0;
    for (std::size_t at = empty.out.find("Cannot open : no such file\n"); at != std::string::npos;
         at = empty.out.find("Cannot open : no such file\n", at + 1)) {
        ++cannot;
    }
    EXPECT_EQ(cannot, 2u) << empty.out;
    EXPECT_EQ(read_u16le(reinterpret_cast<const unsigned char *>(empty.file("pcsout.pcs").data()) +
                         pcs::merged_count_offset),
              3);

    // Trims take no room where the first pass of a design past the stitch
    // limit stops: with them or without, it reads as far and as large.
    std::string with_trims, without;
    for (int i = 0; i < 70000; ++i) {
        with_trims += std::string("\x01\x00", 2);
        without += std::string("\x01\x00", 2);
        if (i % 3 == 2) {
            with_trims += std::string("\x80\x80\x00\x00", 4);
        }
    }
    const auto size_line = [](const std::string &out) {
        const std::size_t at = out.find("is larger than the hoop");
        return at == std::string::npos ? out : out.substr(at, out.find('\n', at) - at);
    };
    const RunResult trimmed = run_tool({{"t.exp", with_trims}}, {"--hoop=100x100", "t.exp"});
    const RunResult plain = run_tool({{"t.exp", without}}, {"--hoop=100x100", "t.exp"});
    EXPECT_EQ(size_line(trimmed.out), size_line(plain.out));
}

} // namespace

namespace {

// A name's control characters are shown escaped in the report, each line
// of it one line, while the files keep the names as they are: the report
// of a run with a plain name, the name shown escaped.
TEST(Report, ControlCharactersInNamesAreShownEscaped) {
    struct Case {
        const char *name;
        std::string given, shown;
    };
    const Case cases[] = {
        {"a newline", "new\nline.pcs", "new\\nline.pcs"},
        {"an escape sequence", "\x1b[31mred.pcs", "\\x1b[31mred.pcs"},
        {"a tab and a carriage return", "t\tr\r.pcs", "t\\tr\\r.pcs"},
        {"a delete and a bell", "d\x7f\a.pcs", "d\\x7f\\x07.pcs"},
        {"a control of the upper range", "c\xC2\x9B.pcs", "c\\u009b.pcs"},
        {"a byte that is not UTF-8", "caf\xE9.pcs", "caf\\xe9.pcs"},
        {"letters of any script stay", "caf\xC3\xA9 \xE6\x98\x9F.pcs",
         "caf\xC3\xA9 \xE6\x98\x9F.pcs"},
        {"a backslash stays", "C:\\designs\\n.pcs", "C:\\designs\\n.pcs"},
    };
    const std::string bytes = design({red}, {color(0), stitch(0, 0), stitch(10, 10)}).bytes();
    const auto shown_as = [](std::string text, const std::string &plain, const std::string &s) {
        for (std::size_t at = text.find(plain); at != std::string::npos;
             at = text.find(plain, at + s.size())) {
            text.replace(at, plain.size(), s);
        }
        return text;
    };
    for (const Case &c : cases) {
        // Read, merged and written out under the name; and missing.
        const std::string out = "out " + c.given;
        const RunResult r =
            run_tool({{c.given, bytes}}, {"-o", out, c.given, "missing " + c.given});
        const RunResult plain = run_tool({{"plain.pcs", bytes}},
                                         {"-o", "out plain.pcs", "plain.pcs", "missing plain.pcs"});
        EXPECT_EQ(r.status, plain.status) << c.name;
        EXPECT_EQ(r.out, shown_as(plain.out, "plain.pcs", c.shown)) << c.name;
        EXPECT_NE(r.out.find("Read file " + c.shown + "\n"), std::string::npos) << c.name;
        EXPECT_NE(r.out.find("Cannot open missing " + c.shown + ": no such file\n"),
                  std::string::npos)
            << c.name;
        EXPECT_TRUE(r.has(out)) << c.name;
        EXPECT_EQ(r.file(out), plain.file("out plain.pcs")) << c.name;
    }
}

} // namespace
