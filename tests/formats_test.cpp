// The readers of the other formats, run through whole merges in memory:
// fixtures built from bytes as each format's fact sheet lays them out (their
// worked examples among them), and one shape written in all six formats.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "design/memory_storage.h"
#include "design/thread_colours.h"
#include "merge/design_walk.h"
#include "pcs_fixture.h"
#include "run_fixture.h"
#include "tools/format_writers.h"

using namespace fixture;
using writers::bytes;
using writers::Shape;
using writers::Step;

namespace {

// A record at a position in 0.1 mm, y up, in PCS units.
std::int32_t pcs_units(double tenths) {
    // One tenth of a millimetre is 153.6 PCS units, so 10 tenths give 1536 exactly and 3 tenths
    // give 460.8, rounded to 461. std::lround takes halves away from zero, so a position and its
    // negative convert to the same magnitude.
    return static_cast<std::int32_t>(std::lround(tenths * 153.6));
}
// S, J and C build the expected records of the tables below. S and J take absolute positions in
// tenths, not moves, while C takes a palette index, which stays unscaled.
StitchRecord S(double x, double y) {
    return StitchRecord{pcs_units(x), pcs_units(y), pcs::command_stitch};
}
StitchRecord J(double x, double y) {
    return StitchRecord{pcs_units(x), pcs_units(y), pcs::command_jump};
}
StitchRecord C(int index) {
    return color(index);
}

// What one run left behind. When no output file was written, the status and report are still
// filled in and both vectors stay empty, which is what the cases for refused files compare
// against.
struct Merged {
    int status = -1;
    std::string report;
    std::vector<PaletteEntry> palette; // the entries in use
    std::vector<StitchRecord> records; // moved so that the smallest x and y are 0
};

// Records moved so that their box starts at 0, 0, as the layout places a
// single design: a test need not repeat the layout.
std::vector<StitchRecord> normalised(std::vector<StitchRecord> records) {
    // Colour changes are left out of both loops because their x holds a palette index, not a
    // position: shifting it would turn C(1) into another thread. With no needle records the
    // minimum stays INT_MAX, but then the second loop subtracts nothing either.
    std::int32_t min_x = INT_MAX, min_y = INT_MAX;
    for (const StitchRecord &r : records) {
        if (r.command != pcs::command_colour_change) {
            min_x = std::min(min_x, r.x);
            min_y = std::min(min_y, r.y);
        }
    }
    for (StitchRecord &r : records) {
        if (r.command != pcs::command_colour_change) {
            r.x -= min_x;
            r.y -= min_y;
        }
    }
    return records;
}

// Runs the whole tool on one in-memory file and takes the merged output apart again: records
// first, because the highest index among their colour changes tells how many palette entries to
// read afterwards.
Merged merge_alone(const std::string &name, const std::string &data) {
    RunResult r = run_tool({{name, data}}, {"-o", "out.pcs", name});
    Merged m;
    m.status = r.status;
    m.report = r.out;
    if (!r.has("out.pcs")) {
        return m;
    }
    // A copy held for the rest of the function, since p points into its bytes. The unsigned view
    // keeps bytes from 0x80 up from turning negative when they are decoded.
    const std::string out = r.file("out.pcs");
    const auto *p = reinterpret_cast<const unsigned char *>(out.data());
    int used = 1; // index 0 is in force from the start
    // Records lie between the fixed header and the trailer. Adding the trailer to the offset,
    // instead of subtracting it from the size, keeps the unsigned comparison from wrapping on an
    // output shorter than the trailer.
    for (std::size_t off = pcs::merged_header_size; off + pcs::trailer_size < out.size();
         off += pcs::record_size) {
        m.records.push_back(decode_record(p + off));
        // A colour change carries the palette index in x, so the entries in use are the highest
        // index plus one. A change back to index 0, as a JEF stop makes, adds none: C(0) then C(1)
        // gives two entries.
        if (m.records.back().command == pcs::command_colour_change) {
            used = std::max(used, m.records.back().x + 1);
        }
    }
    for (int i = 0; i < used; ++i) {
        PaletteEntry e;
        // Palette entries are four bytes apart, so entry 1 starts four bytes after palette_offset.
        std::copy(p + pcs::palette_offset + 4 * i, p + pcs::palette_offset + 4 * i + 4, e.bytes);
        m.palette.push_back(e);
    }
    return m;
}

// The report's opening for a file that was read. The number counts stitches and jumps together but
// neither colour changes nor trims: a stitch, three jumps and a stitch make Stitches=5. Refused
// files print no such line, so their cases spell the text out.
std::string lines(const std::string &name, const char *format, int stitches) {
    return "Read file " + name + "\n" + format + " design\nStitches=" + std::to_string(stitches) +
           "\n";
}

// The closing summary that ends the report, also when the design was refused. Notes about trims or
// an early end stand between lines() and this.
std::string tail(const std::string &name = "out.pcs") {
    return summary(name);
}

// One string for a whole record list, so that a single comparison covers count, order, positions
// and commands, and a failure prints both lists in full.
std::string describe(const std::vector<StitchRecord> &records) {
    std::string s;
    for (const StitchRecord &r : records) {
        s += "(" + std::to_string(r.x) + "," + std::to_string(r.y) + "," +
             std::to_string(r.command) + ") ";
    }
    return s;
}

// Both sides are moved to start at 0, 0, so a case states positions in the file's own coordinates
// and tests their relation, not where the layout puts the design. There is no closing semicolon,
// which lets a caller stream the case name after it.
#define EXPECT_RECORDS(actual, expected)                                                           \
    EXPECT_EQ(describe(normalised(actual)), describe(normalised(expected)))

// Looks the colour up in the tool's own thread chart. The result is dereferenced unchecked, so the
// number must be one the chart holds, such as 33, 61 or 1 here.
PaletteEntry jef_colour(int number) {
    return ::jef_thread(number)->colour;
}
// The same for the PEC palette, with the same precondition. Index 0 is no colour there, and a case
// below expects a placeholder for it.
PaletteEntry pec_colour(int number) {
    return ::pec_thread(number)->colour;
}

std::string palette_text(const std::vector<PaletteEntry> &palette) {
    std::string s;
    // Six hex digits, the space and the terminating zero fill the eight bytes exactly. The entry's
    // fourth byte is not compared.
    char hex[8];
    for (const PaletteEntry &e : palette) {
        std::snprintf(hex, sizeof hex, "%02x%02x%02x ", e.bytes[0], e.bytes[1], e.bytes[2]);
        s += hex;
    }
    return s;
}

// One row of the tables: a file name, whose extension picks the reader, the file's bytes and what
// the merge must yield. An empty record list means that no design was placed, and check() then
// expects the failing status and one more message after the report given here.
struct FormatCase {
    const char *name;
    std::string file;
    std::string data;
    std::string report; // all of it, the summary included
    std::vector<StitchRecord> records;
    std::vector<PaletteEntry> palette;
};

// A run that places no design says so and fails.

void check(const FormatCase &c) {
    // The record list decides between success and failure, not whether the file was readable. An
    // empty .exp reads without complaint, with Stitches=0, yet places nothing, so it too must end
    // with status 1.
    const Merged m = merge_alone(c.file, c.data);
    EXPECT_EQ(m.report, c.report + (c.records.empty() ? nothing_placed : "")) << c.name;
    EXPECT_EQ(m.status, c.records.empty() ? 1 : 0) << c.name;
    EXPECT_RECORDS(m.records, c.records) << c.name;
    EXPECT_EQ(palette_text(m.palette), palette_text(c.palette)) << c.name;
}

// ---- The fact sheets' worked examples, byte for byte.

std::string hex(const char *text) {
    // Characters that are not digits or lower-case a to f are skipped, so spaces group the bytes
    // freely; a capital letter would be dropped silently. A high digit waits in high until its
    // partner comes, even across a space: 1 and e give 1 * 16 + 14 = 30. An odd digit left at the
    // end adds nothing.
    std::string out;
    int high = -1;
    for (const char *p = text; *p; ++p) {
        int v = *p >= '0' && *p <= '9' ? *p - '0' : *p >= 'a' && *p <= 'f' ? *p - 'a' + 10 : -1;
        if (v < 0) {
            continue;
        }
        if (high < 0) {
            high = v;
        } else {
            out += static_cast<char>(high * 16 + v);
            high = -1;
        }
    }
    return out;
}

// A DST header: the given text, the byte 0x1A after it, then spaces up to 512 bytes, where the
// stitch records begin. The resize would also cut a longer text, so text has to stay below 512
// bytes to keep its 0x1A.
std::string dst_header(const std::string &text = "LA:demo             \r") {
    std::string h = text + "\x1a";
    h.resize(512, ' ');
    return h;
}

const std::string dst_example =
    dst_header() + hex("000003 a00503 a1a50b 0000c3 000003 aa0503 0000f3");
const std::string exp_example = hex("00 00 1e 0a 80 80 07 00 80 04 64 00 00 00 05 e2"
                                    "80 01 00 00 80 04 05 00 00 00");
// The first four bytes are the offset of the stitch data, little-endian: 0x84, which is 0x74 + 8 *
// 2 for two threads, the same sum that jef_file makes below.
const std::string jef_example = hex(
    "84 00 00 00 14 00 00 00 32 30 32 36 31 32 32 32 30 34 33 38 34 39 00 00 02 00 00 00 0c 00 00 "
    "00 01 00 00 00 46 00 00 00 0f 00 00 00 46 00 00 00 0f 00 00 00 e0 01 00 00 17 02 00 00 e0 01 "
    "00 00 17 02 00 00 b4 00 00 00 eb 00 00 00 b4 00 00 00 eb 00 00 00 76 02 00 00 d9 03 00 00 76 "
    "02 00 00 d9 03 00 00 76 02 00 00 d9 03 00 00 76 02 00 00 d9 03 00 00 3d 00 00 00 21 00 00 00 "
    "0d 00 00 00 0d 00 00 00 00 00 1e 0a 80 02 64 00 00 00 05 e2 80 01 00 00 80 02 05 00 00 00 80 "
    "10");

// The first PES example: version 1, the PEC block at 0x16, two colours.
std::string pec_block_example(const std::string &stitch_section) {
    // Each resize pads with spaces up to a fixed offset, so the order of the appends is the layout
    // of the block. Offsets count from the block's own start, not the file's. The palette indices
    // start at 0x31, here 2 and then 5, and the stitch section starts at 0x200.
    std::string p = "LA:demo";
    p.resize(0x13, ' ');
    p += '\r';
    p.resize(0x20, ' ');
    p += bytes({0xFF, 0x00, 0x06, 0x26});
    p.resize(0x30, ' ');
    p += bytes({0x01, 0x02, 0x05});
    p.resize(0x200, ' ');
    return p + stitch_section + std::string(3 * 228, '\0');
}
// The section is 16 bytes of its own header and then the list. Its size stands in the third byte:
// 16 + 14 = 30, or 0x1E. A section written by hand must keep the two in step, because the reader
// stops where the size says.
const std::string pec_example_section = hex(
    "00 00 1e 00 00 31 ff f0 32 00 3c 00 e0 01 b0 01 00 00 1e 76 4e 58 fe b0 02 00 00 14 76 ff");
// The signature's 8 bytes and the 14 that follow make 22, or 0x16, which is the offset written
// right after the signature. The PEC block therefore has to be appended exactly here.
const std::string pes_example = "#PES0001" + hex("16 00 00 00 00 00 00 00 00 00 00 00 00 00") +
                                pec_block_example(pec_example_section);

const std::string vp3_example = hex(
    "25 76 73 6d 25 00 00 38 00 50 00 72 00 6f 00 64 00 75 00 63 00 65 00 64 00 20 00 62 00 79 00 "
    "20 00 20 00 20 00 20 00 20 00 53 00 6f 00 66 00 74 00 77 00 61 00 72 00 65 00 20 00 4c 00 74 "
    "00 64 00 02 00 00 00 01 19 00 00 00 00 0b b8 00 00 17 70 ff ff f8 30 00 00 00 00 00 00 00 06 "
    "00 02 0c 00 01 00 03 00 00 00 00 f7 00 00 01 f4 00 00 0b b8 00 00 00 ff ff f6 3c 00 00 09 c4 "
    "ff ff f4 48 00 00 0b b8 00 00 13 88 00 00 17 70 00 00 64 64 00 00 10 00 00 00 00 00 00 00 00 "
    "00 00 00 10 00 78 78 50 50 01 00 00 38 00 50 00 72 00 6f 00 64 00 75 00 63 00 65 00 64 00 20 "
    "00 62 00 79 00 20 00 20 00 20 00 20 00 20 00 53 00 6f 00 66 00 74 00 77 00 61 00 72 00 65 00 "
    "20 00 4c 00 74 00 64 00 02 00 05 00 00 00 00 38 ff ff fe 0c ff ff f4 48 01 00 0a 55 a3 00 00 "
    "00 05 28 00 00 00 07 23 30 61 35 35 61 33 00 00 ff ff f8 30 00 00 13 88 00 01 00 00 00 00 09 "
    "0a f6 00 00 00 1e f6 ce d8 00 00 05 00 00 00 00 38 ff ff f6 3c 00 00 07 d0 01 00 ed 17 1f 00 "
    "00 00 05 28 00 00 00 07 23 65 64 31 37 31 66 00 00 00 00 07 d0 00 00 03 e8 00 01 00 00 00 00 "
    "09 0a f6 00 00 00 14 f6 80 03 00");

// Written as literal values, not looked up through pec_colour, so the cases that use them also pin
// entries 2 and 5 of the PEC palette. The VP3 example has the same two colours.
const PaletteEntry blue_0a55a3 = rgb(0x0a, 0x55, 0xa3);
const PaletteEntry red_ed171f = rgb(0xed, 0x17, 0x1f);
// The five stitches of the DST, PES and VP3 examples, y up.
const std::vector<StitchRecord> five_stitches = {S(0, 0), S(30, 10),  S(-20, 50),
                                                 C(1),    S(-20, 50), S(0, 60)};
// Seven stitches and jumps, plus the colour change that the count leaves out. The EXP and JEF
// examples hold the same moves, so they share this list: from (130, 10) a move of (5, -30) gives
// (135, -20), and the jump of 5 after the change gives (140, -20).
const std::vector<StitchRecord> seven_records = {S(0, 0),     S(30, 10), J(130, 10),  S(130, 10),
                                                 S(135, -20), C(1),      J(140, -20), S(140, -20)};

TEST(Formats, WorkedExamplesOfTheFactSheets) {
    // A trim shows up as this line between the stitch count and the summary, and leaves no record
    // behind. The JEF example has no trim code: its line comes from the move of 100 tenths after a
    // stitch.
    const std::string trim = "1 trim left out: PCS cannot cut the thread\n";
    const FormatCase cases[] = {
        {"DST: y up, negative moves, a colour change without colours",
         "demo.dst",
         dst_example,
         lines("demo.dst", "DST", 5) + tail(),
         five_stitches,
         {placeholder_colour(0), placeholder_colour(1)}},
        {"EXP: a trim whose bytes are no move, jumps, a change",
         "demo.exp",
         exp_example,
         lines("demo.exp", "EXP", 7) + trim + tail(),
         seven_records,
         {placeholder_colour(0), placeholder_colour(1)}},
        {"JEF: the thread table, a long move that machines cut before",
         "demo.jef",
         jef_example,
         lines("demo.jef", "JEF", 7) + trim + tail(),
         seven_records,
         {rgb(0x1e, 0x77, 0xac), rgb(0xe3, 0x31, 0x1f)}},
        {"PES version 1: y down, PEC colours 2 and 5",
         "demo.pes",
         pes_example,
         lines("demo.pes", "PES", 5) + tail(),
         five_stitches,
         {blue_0a55a3, red_ed171f}},
        {"PEC: the same block behind its own signature",
         "demo.pec",
         "#PEC0001" + pec_block_example(pec_example_section),
         lines("demo.pec", "PEC", 5) + tail(),
         five_stitches,
         {blue_0a55a3, red_ed171f}},
        {"VP3: big-endian blocks, centre and starts in micrometres, y down stitches",
         "demo.vp3",
         vp3_example,
         lines("demo.vp3", "VP3", 5) + trim + tail(),
         five_stitches,
         {blue_0a55a3, red_ed171f}},
    };
    // The files are whole runs in memory with one input each, so the cases share no state and a
    // failure in one leaves the others to be checked.
    for (const FormatCase &c : cases) {
        check(c);
    }
}

TEST(Formats, PecLongFormsAndFlags) {
    // The second PES example: long parts, a jump from the origin, a trim flag.
    const std::string section =
        hex("00 00 21 00 00 31 ff f0 d6 01 1e 00 e0 01 b0 01 90 64 90 32 00 00 3c 00 ae 34 af e2 "
            "00 00 76 05 ff 00");
    // PEC counts y downwards, so the first move of (100, 50) arrives at (100, -50). The flagged
    // move of (-460, 30 up) takes (160, -50) to (-300, -20). Two jumps and four stitches make 6,
    // the trim not counted. The block lists two colours, but without a colour change only the
    // first is in use.
    check({"trim flag alone: a trim, then a jump",
           "two.pec",
           "#PEC0001" + pec_block_example(section),
           lines("two.pec", "PEC", 6) + "1 trim left out: PCS cannot cut the thread\n" + tail(),
           {J(100, -50), S(100, -50), S(160, -50), J(-300, -20), S(-300, -20), S(-310, -25)},
           {blue_0a55a3}});
}

TEST(Formats, PesThreadListGivesExactColours) {
    // The third PES example's thread list, then a PEC block whose palette
    // entries (2 and 5) would give other colours.
    const std::string head =
        hex("23 50 45 53 30 30 36 30 1d 01 00 00 01 00 30 32 04 64 65 6d 6f 00 00 00 00 00 00 00 "
            "00 64 00 64 00 00 00 c8 00 c8 00 64 00 64 00 64 00 07 00 13 00 01 00 01 00 00 00 64 "
            "00 01 00 00 00 00 00 00 80 3f 00 00 00 00 00 00 00 00 00 00 80 3f 00 00 00 00 00 00 "
            "00 00 00 00 00 00 00 00 02 00 03 34 30 35 01 02 03 00 0a 00 00 00 04 42 6c 75 65 00 "
            "00 00 04 05 06 00 0a 00 00 00 00 00 00");
    // The block has to start at 0x11D, the offset the head gives after its signature as 1d 01 00
    // 00, so the gap after the thread list is filled with zeros.
    std::string data = head;
    data.resize(0x11D, '\0');
    data += pec_block_example(pec_example_section);
    check({"version 6: one thread per block",
           "six.pes",
           data,
           lines("six.pes", "PES", 5) + tail(),
           five_stitches,
           {rgb(1, 2, 3), rgb(4, 5, 6)}});

    // Patterns in the editing data: no thread list, the PEC colours.
    std::string patterned = data;
    // The same file with one byte changed, so the different palette can come from nothing else:
    // the exact thread colours give way to the PEC entries 2 and 5, while records and report stay
    // the same.
    patterned[0x56] = 1;
    check({"pattern data: the PEC palette",
           "pat.pes",
           patterned,
           lines("pat.pes", "PES", 5) + tail(),
           five_stitches,
           {blue_0a55a3, red_ed171f}});
}

// ---- One shape in all six formats.

// Stitches with negative moves and moves longer than a short record holds,
// jumps only after a colour change (VP3 has no other), three blocks.
Shape sample_shape() {
    // Steps hold absolute positions, y up, as the expected records do. The jumps stand at the
    // start or straight after a change, where no reader reports a trim: JEF reports one for a move
    // of 100 tenths after a stitch, but not for the one from (40, -30) to (-60, -50) here. That
    // lets one report fit all the formats.
    Shape s;
    s.steps = {{Step::jump, 20, 10},    {Step::stitch, 20, 10},   {Step::stitch, 120, 10},
               {Step::stitch, 120, 90}, {Step::stitch, 40, -30},  {Step::change},
               {Step::jump, -60, -50},  {Step::stitch, -60, -50}, {Step::stitch, -65, -47},
               {Step::change},          {Step::stitch, 0, 0},     {Step::stitch, 3, 3}};
    // A PEC index, a JEF thread number and then red, green and blue: each writer takes the part
    // its format can store. The first thread is PEC 5, JEF 33 and the colour 237, 23, 31.
    s.threads = {{5, 33, 237, 23, 31}, {2, 61, 10, 85, 163}, {20, 1, 0, 0, 0}};
    return s;
}

TEST(Formats, OneShapeInAllSixFormatsMergesIntoTheSameRecords) {
    const Shape shape = sample_shape();
    // Two jumps and eight stitches, the 10 in each report. The two colour changes are not counted.
    const std::vector<StitchRecord> expected = {J(20, 10),   S(20, 10), S(120, 10),  S(120, 90),
                                                S(40, -30),  C(1),      J(-60, -50), S(-60, -50),
                                                S(-65, -47), C(2),      S(0, 0),     S(3, 3)};
    const std::vector<PaletteEntry> placeholders = {placeholder_colour(0), placeholder_colour(1),
                                                    placeholder_colour(2)};
    const std::vector<PaletteEntry> pec_colours = {pec_colour(5), pec_colour(2), pec_colour(20)};
    const std::vector<PaletteEntry> rgb_colours = {rgb(237, 23, 31), rgb(10, 85, 163),
                                                   rgb(0, 0, 0)};
    // The records must agree everywhere, but the palette depends on what a format can say: plain
    // DST and EXP store no colours and get placeholders, JEF, PEC and version 1 PES store chart
    // numbers, and DST with TC lines, version 6 PES and VP3 keep the exact values.
    const struct {
        const char *file;
        const char *format;
        std::string data;
        std::vector<PaletteEntry> palette;
    } cases[] = {
        {"s.dst", "DST", writers::dst(shape), placeholders},
        {"tc.dst", "DST", writers::dst(shape, true), rgb_colours},
        {"s.exp", "EXP", writers::exp(shape), placeholders},
        {"s.jef", "JEF", writers::jef(shape), {jef_colour(33), jef_colour(61), jef_colour(1)}},
        {"s.pes", "PES", writers::pes(shape), pec_colours},
        {"six.pes", "PES", writers::pes6(shape), rgb_colours},
        {"s.pec", "PEC", writers::pec(shape), pec_colours},
        {"s.vp3", "VP3", writers::vp3(shape), rgb_colours},
    };
    for (const auto &c : cases) {
        const Merged m = merge_alone(c.file, c.data);
        EXPECT_EQ(m.report, lines(c.file, c.format, 10) + tail()) << c.file;
        EXPECT_RECORDS(m.records, expected) << c.file;
        EXPECT_EQ(palette_text(m.palette), palette_text(c.palette)) << c.file;
    }
}

TEST(Formats, ConvertedPositionsAreRoundedOnceFromTheExactSum) {
    // 1, 1, 1 tenths: the sum 3 is 460.8 units and rounds to 461; rounding
    // each move (154) and adding would give 462.
    Shape s;
    s.steps = {
        {Step::stitch, 0, 0}, {Step::stitch, 1, 1}, {Step::stitch, 2, 2}, {Step::stitch, 3, 3}};
    s.threads = {{1, 1, 0, 0, 0}};
    const Merged m = merge_alone("r.exp", writers::exp(s));
    // ASSERT and not EXPECT, because the next lines index up to record 3 and must not run on a
    // shorter list.
    ASSERT_EQ(m.records.size(), 4u);
    // The difference from the first record cancels whatever offset the layout gave the design, so
    // the unnormalised output can be compared directly.
    EXPECT_EQ(m.records[3].x - m.records[0].x, 461);
    EXPECT_EQ(m.records[3].y - m.records[0].y, 461);
}

// ---- Each format's own cases: trims, stops, long moves, damaged files.

TEST(Formats, DstRecordKinds) {
    // Expected only for a run of three jumps after a stitch. Two jumps leave the report without
    // it, and in both cases every jump stays in the output.
    const std::string cut = "1 trim left out: PCS cannot cut the thread\n";
    // dst_record takes a move and flag bits, not a position: 10, then +100, +100 and -50 stand at
    // 110, 210 and 160. Flag 0x80 is a jump, 0x40 a sequin toggle and 0xC0 a colour change.
    // Between two toggles a jump counts as a stitch, so (5, 5) is S, and after the second toggle
    // the next move is a jump again, to (10, 5).
    const FormatCase cases[] = {
        {"three jumps after a stitch: a trim, and the jumps stay",
         "t.dst",
         dst_header() + writers::dst_record(10, 0, 0) + writers::dst_record(100, 0, 0x80) +
             writers::dst_record(100, 0, 0x80) + writers::dst_record(-50, 0, 0x80) +
             writers::dst_record(0, 5, 0) + bytes({0, 0, 0xF3}),
         lines("t.dst", "DST", 5) + cut + tail(),
         {S(10, 0), J(110, 0), J(210, 0), J(160, 0), S(160, 5)},
         {placeholder_colour(0)}},
        {"two jumps are no trim",
         "two.dst",
         dst_header() + writers::dst_record(10, 0, 0) + writers::dst_record(100, 0, 0x80) +
             writers::dst_record(100, 0, 0x80) + writers::dst_record(0, 5, 0) + bytes({0, 0, 0xF3}),
         lines("two.dst", "DST", 4) + tail(),
         {S(10, 0), J(110, 0), J(210, 0), S(210, 5)},
         {placeholder_colour(0)}},
        {"sequins: an eject is a stitch, a toggle is no record",
         "q.dst",
         dst_header() + writers::dst_record(0, 0, 0) + writers::dst_record(0, 0, 0x40) +
             writers::dst_record(5, 5, 0x80) + writers::dst_record(0, 0, 0x40) +
             writers::dst_record(5, 0, 0x80) + bytes({0, 0, 0xF3}),
         lines("q.dst", "DST", 3) + tail(),
         {S(0, 0), S(5, 5), J(10, 5)},
         {placeholder_colour(0)}},
        {"a colour change that moves the needle moves it unsewn",
         "m.dst",
         dst_header() + writers::dst_record(0, 0, 0) + writers::dst_record(7, -3, 0xC0) +
             writers::dst_record(1, 0, 0) + bytes({0, 0, 0xF3}),
         lines("m.dst", "DST", 3) + tail(),
         {S(0, 0), C(1), J(7, -3), S(8, -3)},
         {placeholder_colour(0), placeholder_colour(1)}},
        {"TC lines give the blocks their colours",
         "tc.dst",
         dst_header("LA:x\rTC:#102030,Red,1\rTC:#405060,Blue,2\r") + writers::dst_record(0, 0, 0) +
             writers::dst_record(0, 0, 0xC0) + writers::dst_record(1, 1, 0) + bytes({0, 0, 0xF3}),
         lines("tc.dst", "DST", 2) + tail(),
         {S(0, 0), C(1), S(1, 1)},
         {rgb(0x10, 0x20, 0x30), rgb(0x40, 0x50, 0x60)}},
        {"a part record at the end: cut short",
         "cut.dst",
         dst_header() + writers::dst_record(0, 0, 0) + writers::dst_record(9, 9, 0) + "\x01",
         lines("cut.dst", "DST", 2) + "cut.dst ends early, after 2 stitches\n" + tail(),
         {S(0, 0), S(9, 9)},
         {placeholder_colour(0)}},
        {"no end record: cut short",
         "noend.dst",
         dst_header() + writers::dst_record(0, 0, 0),
         lines("noend.dst", "DST", 1) + "noend.dst ends early, after 1 stitch\n" + tail(),
         {S(0, 0)},
         {placeholder_colour(0)}},
        {"anything after the end record is not read",
         "after.dst",
         dst_header() + writers::dst_record(0, 0, 0) + bytes({0, 0, 0xF3}) +
             writers::dst_record(9, 9, 0),
         lines("after.dst", "DST", 1) + tail(),
         {S(0, 0)},
         {placeholder_colour(0)}},
        {"a header shorter than 512 bytes",
         "short.dst",
         dst_header().substr(0, 511),
         "Read file short.dst\nDST design\nshort.dst is not a valid .dst file\n" + tail(),
         {},
         {}},
    };
    for (const FormatCase &c : cases) {
        check(c);
    }
}

// EXP records are two bytes, commands four, and only a 0x80 in the first place starts a command.
// As a second byte it is the move -128, so from y = 3 the needle goes to -125.
TEST(Formats, ExpRecordKinds) {
    // The format has no end mark, so a plain end of file is no damage, and neither is one odd byte
    // after the last record. A command cut in half or an unknown one does count as an early end;
    // the records before it are kept, and nothing after it is read.
    const FormatCase cases[] = {
        {"a change that moves: a change, then a jump",
         "m.exp",
         bytes({0, 0, 0x80, 0x01, 5, 0xFB, 1, 1}),
         lines("m.exp", "EXP", 3) + tail(),
         {S(0, 0), C(1), J(5, -5), S(6, -4)},
         {placeholder_colour(0), placeholder_colour(1)}},
        {"80 02 is a jump; 0x80 as dy is -128",
         "j.exp",
         bytes({0, 0, 0x80, 0x02, 3, 3, 0, 0x80}),
         lines("j.exp", "EXP", 3) + tail(),
         {S(0, 0), J(3, 3), S(3, -125)},
         {placeholder_colour(0)}},
        {"a lone last byte is no record",
         "z.exp",
         bytes({0, 0, 9, 9, 0x1A}),
         lines("z.exp", "EXP", 2) + tail(),
         {S(0, 0), S(9, 9)},
         {placeholder_colour(0)}},
        {"a command cut after two bytes",
         "c.exp",
         bytes({0, 0, 9, 9, 0x80, 0x04}),
         lines("c.exp", "EXP", 2) + "c.exp ends early, after 2 stitches\n" + tail(),
         {S(0, 0), S(9, 9)},
         {placeholder_colour(0)}},
        {"an unknown command ends the design",
         "u.exp",
         bytes({0, 0, 0x80, 0x33, 0, 0, 5, 5}),
         lines("u.exp", "EXP", 1) + "u.exp ends early, after 1 stitch\n" + tail(),
         {S(0, 0)},
         {placeholder_colour(0)}},
        {"an empty file is a design without stitches",
         "e.exp",
         "",
         lines("e.exp", "EXP", 0) + tail(),
         {},
         {}},
    };
    for (const FormatCase &c : cases) {
        check(c);
    }
}

// Builds a small JEF file round raw stitch bytes. Passing 0 for stitches_at means straight after
// the tables; another value is written as it stands, even one that points into the header, which
// is how the refusal of such offsets is reached.
std::string jef_file(std::vector<int> threads, const std::string &records,
                     std::uint32_t stitches_at = 0) {
    const std::uint32_t n = static_cast<std::uint32_t>(threads.size());
    // Each thread takes two four-byte entries after the fixed 0x74 bytes, one in the thread table
    // and one in the table after it. One thread puts the stitches at 0x7C, three at 0x8C.
    std::string s = writers::u32le(stitches_at != 0 ? stitches_at : 0x74 + 8 * n);
    s += writers::u32le(0x14) + "20261222120000" + bytes({0, 0}) + writers::u32le(n);
    s.resize(0x74, '\0');
    for (int t : threads) {
        s += writers::u32le(static_cast<std::uint32_t>(t));
    }
    for (std::uint32_t k = 0; k < n; ++k) {
        s += writers::u32le(0x0D);
    }
    // Only ever lengthens: an offset of 0x100 is reached by padding with zeros, while 0x10 leaves
    // the tables whole and just makes the stored offset point inside them.
    s.resize(std::max<std::size_t>(s.size(), stitches_at), '\0');
    return s + records;
}

TEST(Formats, JefThreadsStopsAndDamage) {
    // Command bytes followed by a zero move, so a change adds no jump of its own to the expected
    // records.
    const std::string change = bytes({0x80, 0x01, 0, 0});
    const std::string end = bytes({0x80, 0x10});
    // Thread 0 selects no new palette entry: 33, 0, 61 gives C(0) at the first change, C(1) at the
    // second, and two colours in all. For the offset past the end, the first four bytes are
    // replaced by hand, because jef_file would pad the file out to any offset it was given.
    const FormatCase cases[] = {
        {"thread 0 is a stop: the thread stays and the machine stops",
         "stop.jef",
         jef_file({33, 0, 61},
                  bytes({0, 0}) + change + bytes({1, 1}) + change + bytes({2, 2}) + end),
         lines("stop.jef", "JEF", 3) + tail(),
         {S(0, 0), C(0), S(1, 1), C(1), S(3, 3)},
         {jef_colour(33), jef_colour(61)}},
        {"a thread number outside the table, and a missing entry: placeholders",
         "bad.jef",
         jef_file({99}, bytes({0, 0}) + change + bytes({1, 1}) + end),
         lines("bad.jef", "JEF", 2) + tail(),
         {S(0, 0), C(1), S(1, 1)},
         {placeholder_colour(0), placeholder_colour(1)}},
        {"stitch data after an extended header",
         "ext.jef",
         jef_file({1}, bytes({0, 0, 4, 4}) + end, 0x100),
         lines("ext.jef", "JEF", 2) + tail(),
         {S(0, 0), S(4, 4)},
         {jef_colour(1)}},
        {"zero-length moves are no trim",
         "zero.jef",
         jef_file({1},
                  bytes({0, 0, 0x80, 0x02, 0, 0, 0x80, 0x02, 0, 0, 0x80, 0x02, 0, 0, 1, 0}) + end),
         lines("zero.jef", "JEF", 5) + tail(),
         {S(0, 0), J(0, 0), J(0, 0), J(0, 0), S(1, 0)},
         {jef_colour(1)}},
        {"no end command: cut short",
         "cut.jef",
         jef_file({1}, bytes({0, 0, 5, 5, 0x80})),
         lines("cut.jef", "JEF", 2) + "cut.jef ends early, after 2 stitches\n" + tail(),
         {S(0, 0), S(5, 5)},
         {jef_colour(1)}},
        {"an unknown command ends the design",
         "u.jef",
         jef_file({1}, bytes({0, 0, 0x80, 0x07, 1, 1, 5, 5}) + end),
         lines("u.jef", "JEF", 1) + "u.jef ends early, after 1 stitch\n" + tail(),
         {S(0, 0)},
         {jef_colour(1)}},
        {"stitch offset inside the header",
         "low.jef",
         jef_file({1}, end, 0x10),
         "Read file low.jef\nJEF design\nlow.jef is not a valid .jef file\n" + tail(),
         {},
         {}},
        {"stitch offset past the end of the file",
         "far.jef",
         writers::u32le(0x1000) + jef_file({1}, end).substr(4),
         "Read file far.jef\nJEF design\nfar.jef is not a valid .jef file\n" + tail(),
         {},
         {}},
        {"a header that is too short",
         "short.jef",
         std::string(0x73, '\0'),
         "Read file short.jef\nJEF design\nshort.jef is not a valid .jef file\n" + tail(),
         {},
         {}},
    };
    for (const FormatCase &c : cases) {
        check(c);
    }
}

TEST(Formats, PesAndPecDamage) {
    // The move of 100, -70 is too long for the one-byte form, so the second record takes four
    // bytes after the first one's two. The cuts and sizes below are counted from that.
    Shape s;
    s.steps = {{Step::stitch, 0, 0}, {Step::stitch, 100, -70}, {Step::stitch, 90, 0}};
    s.threads = {{5, 1, 0, 0, 0}};
    const std::string whole = writers::pec(s);
    // Eight bytes of signature, 0x200 to the stitch section and 0x10 for the section's own header.
    // Cutting at list_at + 4 keeps the first record and half of the second, so one stitch is left.
    const std::size_t list_at = 8 + 0x210;
    std::string no_label = whole;
    // The block starts right after the 8-byte signature, so this spoils the L of its LA: label.
    no_label[8] = 'X';
    std::string unknown_index = whole;
    // Offset 0x31 of the block is its first palette index.
    unknown_index[8 + 0x31] = 0;
    std::string bounded = whole;
    // The section size says the list ends after its first two records.
    bounded[8 + 0x202] = 16 + 2 + 4;
    // Where a PEC header is cut decides the outcome. At 0x20 the colour list is missing and the
    // file is refused; at 0x100 the colours are there but no stitches, so it is read as a design
    // that ends early after 0. The signature picks the way a PES file is read, while the report
    // keeps the format of its extension.
    const FormatCase cases[] = {
        {"cut inside a record: the records before it",
         "cut.pec",
         whole.substr(0, list_at + 4),
         lines("cut.pec", "PEC", 1) + "cut.pec ends early, after 1 stitch\n" + tail(),
         {S(0, 0)},
         {pec_colour(5)}},
        {"the section size ends the list",
         "size.pec",
         bounded,
         lines("size.pec", "PEC", 2) + tail(),
         {S(0, 0), S(100, -70)},
         {pec_colour(5)}},
        {"palette index 0 is no colour: a placeholder",
         "zero.pec",
         unknown_index,
         lines("zero.pec", "PEC", 3) + tail(),
         {S(0, 0), S(100, -70), S(90, 0)},
         {placeholder_colour(0)}},
        {"no LA: at the PEC block",
         "nola.pec",
         no_label,
         "Read file nola.pec\nPEC design\nnola.pec is not a valid .pec file\n" + tail(),
         {},
         {}},
        {"a PEC offset past the end of the file",
         "far.pes",
         "#PES0001" + writers::u32le(100000) + std::string(10, '\0'),
         "Read file far.pes\nPES design\nfar.pes is not a valid .pes file\n" + tail(),
         {},
         {}},
        {"a PES file that is a PEC file",
         "pec.pes",
         whole,
         lines("pec.pes", "PES", 3) + tail(),
         {S(0, 0), S(100, -70), S(90, 0)},
         {pec_colour(5)}},
        {"a PEC header cut before its colour list",
         "short.pec",
         whole.substr(0, 8 + 0x20),
         "Read file short.pec\nPEC design\nshort.pec is not a valid .pec file\n" + tail(),
         {},
         {}},
        {"a PEC header cut before its stitch list: no records",
         "head.pec",
         whole.substr(0, 8 + 0x100),
         lines("head.pec", "PEC", 0) + "head.pec ends early, after 0 stitches\n" + tail(),
         {},
         {}},
        {"a signature that is neither",
         "x.pes",
         "#PXS0001" + whole.substr(8),
         "Read file x.pes\nPES design\nx.pes is not a valid .pes file\n" + tail(),
         {},
         {}},
    };
    for (const FormatCase &c : cases) {
        check(c);
    }
}

TEST(Formats, Vp3LongMovesAndDamage) {
    Shape s;
    // The move from 100 to 400 is 300 tenths, beyond what one byte per axis holds, so it must come
    // back as a jump from VP3's long form.
    s.steps = {{Step::stitch, 0, 0},    {Step::stitch, 100, 0}, {Step::jump, 400, 10},
               {Step::stitch, 410, 10}, {Step::change},         {Step::stitch, 400, 10}};
    s.threads = {{1, 1, 1, 2, 3}, {1, 1, 4, 5, 6}};
    const std::string whole = writers::vp3(s);
    std::string bad_tag = whole;
    // The second colour block's tag.
    const std::size_t second = whole.rfind(std::string("\0\x05\0", 3));
    bad_tag[second + 1] = 0x06;
    // Two blocks whose stitch data is given as bytes.
    auto raw = [&](const std::string &first, const std::string &next) {
        Shape r;
        r.steps = {{Step::stitch, 0, 0}, {Step::change}, {Step::stitch, 0, 0}};
        r.threads = s.threads;
        r.vp3_records = {first, next};
        return writers::vp3(r);
    };
    // VP3 stitch moves count y downwards. After (10, 0) the long move 00 ff 00 cd is 255 and 205,
    // ending at (265, -205), and the next 5 gives 270. In the other raw case ff 06 is -250 on both
    // axes, so y rises to 250. A second block that loses its stitches gets no colour change and no
    // palette entry.
    const FormatCase cases[] = {
        {"a long displacement is a move, not a stitch",
         "l.vp3",
         whole,
         lines("l.vp3", "VP3", 5) + tail(),
         {S(0, 0), S(100, 0), J(400, 10), S(410, 10), C(1), S(400, 10)},
         {rgb(1, 2, 3), rgb(4, 5, 6)}},
        {"a trim, then a long move of 25.5 by 20.5 mm: still a move",
         "trim.vp3",
         raw(bytes({0, 0, 10, 0, 0x80, 0x03, 0x80, 0x01, 0x00, 0xff, 0x00, 0xcd, 0x80, 0x02, 5, 0}),
             bytes({0, 0})),
         lines("trim.vp3", "VP3", 6) + "1 trim left out: PCS cannot cut the thread\n" + tail(),
         {S(0, 0), S(10, 0), J(265, -205), S(270, -205), C(1), J(0, 0), S(0, 0)},
         {rgb(1, 2, 3), rgb(4, 5, 6)}},
        {"a block that opens with a long displacement of (-250, -250) moves there",
         "open.vp3",
         raw(bytes({0, 0, 10, 10}), bytes({0x80, 0x01, 0xff, 0x06, 0xff, 0x06, 0x80, 0x02, 10, 0})),
         lines("open.vp3", "VP3", 5) + tail(),
         {S(0, 0), S(10, -10), C(1), J(0, 0), J(-250, 250), S(-240, 250)},
         {rgb(1, 2, 3), rgb(4, 5, 6)}},
        {"a colour block with another tag ends the design",
         "tag.vp3",
         bad_tag,
         lines("tag.vp3", "VP3", 4) + "tag.vp3 ends early, after 4 stitches\n" + tail(),
         {S(0, 0), S(100, 0), J(400, 10), S(410, 10)},
         {rgb(1, 2, 3)}},
        {"cut inside the second block: its colour sews nothing and is not selected",
         "cut.vp3",
         whole.substr(0, whole.size() - 2),
         lines("cut.vp3", "VP3", 4) + "cut.vp3 ends early, after 4 stitches\n" + tail(),
         {S(0, 0), S(100, 0), J(400, 10), S(410, 10)},
         {rgb(1, 2, 3)}},
        {"no signature",
         "sig.vp3",
         "%vsn%" + whole.substr(5),
         "Read file sig.vp3\nVP3 design\nsig.vp3 is not a valid .vp3 file\n" + tail(),
         {},
         {}},
        {"a header cut before its first colour block",
         "head.vp3",
         whole.substr(0, 100),
         "Read file head.vp3\nVP3 design\nhead.vp3 is not a valid .vp3 file\n" + tail(),
         {},
         {}},
    };
    for (const FormatCase &c : cases) {
        check(c);
    }
}

// The form in which the preview writes a colour that has no thread name: a # and six lower-case
// digits, which with the terminating zero fill the eight bytes.
std::string colour_text(const PaletteEntry &e) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", e.bytes[0], e.bytes[1], e.bytes[2]);
    return text;
}

TEST(Formats, ThreadsAreNamedAsTheFilesNameThem) {
    // The same stitches as before, now with thread number, name and maker filled in, so the cases
    // differ only in how much of that each format carries into the preview.
    Shape named = sample_shape();
    named.threads = {{5, 33, 237, 23, 31, "1147", "Red", "Madeira"},
                     {2, 61, 10, 85, 163, "405", "Blue", "Brother"},
                     {20, 1, 0, 0, 0, "", "", ""}};
    // Must be the number of the first thread above, since that is the thread the first stop shows.
    const ChartThread &jef = *::jef_thread(33);
    const std::string janome = std::string("Janome ") + jef.number + " " + jef.name;
    // VP3 and version 6 PES keep maker, number and name; a TC line keeps number and name only. JEF
    // and PEC name the thread from their charts and ignore the strings. Without stored colours the
    // sheet shows the placeholder and calls it made-up, while the PCS file has a real colour, 200,
    // 30, 30 or #c81e1e, but no name for it.
    const struct {
        const char *file;
        std::string data;
        std::string first; // the first stop's thread as the sheet names it
    } cases[] = {
        {"n.vp3", writers::vp3(named), "Madeira 1147 Red"},
        {"n.pes", writers::pes6(named), "Madeira 1147 Red"},
        {"tc.dst", writers::dst(named, true), "1147 Red"},
        {"n.jef", writers::jef(named), janome},
        {"n.pec", writers::pec(named), std::string("Brother ") + ::pec_thread(5)->name},
        {"v1.pes", writers::pes(named), std::string("Brother ") + ::pec_thread(5)->name},
        {"n.dst", writers::dst(named), colour_text(placeholder_colour(0)) + ", made-up color"},
        {"n.exp", writers::exp(named), colour_text(placeholder_colour(0)) + ", made-up color"},
        {"n.pcs", design({rgb(200, 30, 30)}, {stitch(0, 0), stitch(30, 30)}).bytes(),
         "#c81e1e, no thread named"},
    };
    for (const auto &c : cases) {
        RunResult r = run_tool({{c.file, c.data}}, {"--preview=p.svg", c.file});
        // ASSERT, because a failed run may have written no preview to look into.
        ASSERT_EQ(r.status, 0) << c.file << "\n" << r.out;
        const std::string svg = r.file("p.svg");
        // In the spool list, and beside the machine's entry in the thread order.
        const std::string isolated = "\xE2\x81\xA8" + c.first + "\xE2\x81\xA9";
        EXPECT_NE(svg.find(">" + isolated + "</text>"), std::string::npos) << c.file;
        EXPECT_NE(svg.find("> 0 " + isolated + "</text>"), std::string::npos) << c.file;
    }
    // A PES thread list names the second block too.
    RunResult pes = run_tool({{"n.pes", writers::pes6(named)}}, {"--preview=p.svg", "n.pes"});
    // Looked for on its own, without the marks or the tag, since only the second thread's presence
    // matters here.
    EXPECT_NE(pes.file("p.svg").find("Brother 405 Blue"), std::string::npos);
}

// Three spellings of the same extension must all reach the DST reader, and the report shows the
// file name as it was given.
TEST(Formats, ExtensionPicksTheReaderInAnyCase) {
    const Shape shape = sample_shape();
    for (const char *name : {"A.DST", "b.Dst", "c.dSt"}) {
        const Merged m = merge_alone(name, writers::dst(shape));
        EXPECT_EQ(m.report, lines(name, "DST", 10) + tail()) << name;
    }
    // Any other name is a PCS file, as before.
    const Merged m = merge_alone("d.dst.pcs", writers::dst(shape));
    EXPECT_EQ(m.report, "Read file d.dst.pcs\nd.dst.pcs is not a valid .pcs file\n" + tail() +
                            nothing_placed);
}

TEST(Formats, ConvertedDesignsMeetTheLimitsOfPcsDesigns) {
    // 70000 stitches: more than the merged output can count.
    std::string many;
    for (int k = 0; k < 70000; ++k) {
        // Moves of -1 and 1 in turn keep the needle within a tenth of its start, so it is the
        // count alone that breaks a limit and not the coordinates.
        many += bytes({k % 2 ? 1 : -1, 0});
    }
    Merged m = merge_alone("many.exp", many);
    // Reading stops at the limit: the rest cannot make it fit.
    EXPECT_EQ(m.report, "Read file many.exp\nEXP design\nStitches=more than 65535\n"
                        "many.exp skipped: more than 65,535 stitches by itself; --split sews it in "
                        "several files\n" +
                            tail() + nothing_placed);
    // 7000 jumps of 204.7 mm reach 1433 m: no PCS record can hold that.
    Shape far;
    for (int k = 1; k <= 7000; ++k) {
        // Positions are absolute, so each jump is 2047 tenths further on. At 7000 that is
        // 1,432,900 mm, or 2,200,934,400 units, past the 2,147,483,647 a 32-bit coordinate holds.
        far.steps.push_back({Step::jump, 2047 * k, 0});
    }
    far.threads = {{1, 1, 0, 0, 0}};
    m = merge_alone("far.pec", writers::pec(far));
    // The file itself is sound, so it is read to its end and reports all 7000 jumps as stitches
    // before the design is skipped.
    EXPECT_EQ(m.report, lines("far.pec", "PEC", 7000) +
                            "far.pec skipped: coordinates out of range\n" + tail() +
                            nothing_placed);
}

} // namespace

namespace {

// Every record a reader yields in one walk, by kind: C a colour change, S a
// stitch, J a jump, T a trim.
std::string walked_kinds(const char *path, const std::string &bytes) {
    // Storage, block and report are declared before the design file that points to them, and so
    // outlive it.
    MemoryStorage storage;
    storage.files[path] = bytes;
    std::vector<unsigned char> block(io_block_size);
    Report quiet{nullptr, true};
    int handle = -1;
    EXPECT_TRUE(storage.open_input(path, &handle));
    DesignFile d{path, &quiet, InputStream{&storage, handle, block.data()}};
    // The head has to be in the buffer before a reader is chosen, because reader_for is given the
    // buffered bytes as well as the name. Only then can read_header run, and the walk after it.
    fill_to(d.in, design_head_size);
    const std::unique_ptr<DesignReader> reader = reader_for(path, d.in.buf, d.in.available());
    if (reader == nullptr || !reader->read_header(d)) {
        return "unread";
    }
    // The visitor that walk_records calls for each event. more() and needle() both answer true, so
    // this side never asks the walk to stop, and a position out of range would show as an
    // exclamation mark in the compared string.
    struct Kinds {
        std::string seen;
        bool more() const { return true; }
        void colour(int) { seen += 'C'; }
        void trim(const Record &) { seen += 'T'; }
        void out_of_range() { seen += '!'; }
        bool needle(const Record &r) {
            seen += r.kind == RecordKind::jump ? 'J' : 'S';
            return true;
        }
    } kinds;
    walk_records(d, *reader, Turn{}, -1, kinds);
    return kinds.seen;
}

} // namespace

namespace {

// Where each trim of a file stands.
std::vector<std::pair<std::int32_t, std::int32_t>> trim_positions(const char *path,
                                                                  const std::string &bytes) {
    // The same opening steps as walked_kinds, with a visitor that keeps only trims. A file that
    // cannot be read gives an empty list, which fails against the one position each case expects.
    MemoryStorage storage;
    storage.files[path] = bytes;
    std::vector<unsigned char> block(io_block_size);
    Report quiet{nullptr, true};
    int handle = -1;
    storage.open_input(path, &handle);
    DesignFile d{path, &quiet, InputStream{&storage, handle, block.data()}};
    fill_to(d.in, design_head_size);
    const std::unique_ptr<DesignReader> reader = reader_for(path, d.in.buf, d.in.available());
    struct Cuts {
        std::vector<std::pair<std::int32_t, std::int32_t>> at;
        bool more() const { return true; }
        void colour(int) {}
        // The position handed over with the trim, in PCS units and as the reader gives it: no
        // layout has moved it, so cases compare absolute coordinates.
        void trim(const Record &r) { at.emplace_back(r.x, r.y); }
        void out_of_range() {}
        bool needle(const Record &) { return true; }
    } cuts;
    if (reader != nullptr && reader->read_header(d)) {
        walk_records(d, *reader, Turn{}, -1, cuts);
    }
    return cuts.at;
}

} // namespace

// A trim is a record of its own, where the format cuts, in the walk every
// pass makes; a PCS file, which cannot cut, leaves it out and says so.
TEST(Formats, TrimsAreKeptAsRecordsWhereTheFormatCuts) {
    // The two zero jumps only build up the run. The third one, of 50, makes it a trim, and the cut
    // is placed before that jump: J, J, T, J.
    const std::string dst_trim = dst_header() + writers::dst_record(10, 0, 0) +
                                 writers::dst_record(0, 0, 0x80) + writers::dst_record(0, 0, 0x80) +
                                 writers::dst_record(50, 0, 0x80) + writers::dst_record(5, 5, 0) +
                                 hex("0000f3");
    // A trim right after a change is cut before it, so that a second change
    // still takes the first one's place.
    const std::string exp_trim_after_change =
        hex("00 00 80 01 00 00 80 80 00 00 80 01 00 00 05 05");
    // Each string starts with a C although no file opens with a change, since the walk announces
    // the first thread too. In the EXP case the file has two changes around a trim, yet one C: the
    // trim moves ahead of the first change, which leaves the two changes adjacent and lets the
    // second replace it.
    const struct {
        const char *name, *path;
        std::string bytes;
        const char *kinds;
    } cases[] = {
        {"EXP: the trim code, its bytes no move", "demo.exp", exp_example, "CSSTJSSCJS"},
        {"JEF: a long move is cut before it", "demo.jef", jef_example, "CSSTJSSCJS"},
        {"DST: the third jump of a run is a trim", "trim.dst", dst_trim, "CSJJTJS"},
        {"EXP: a trim between two changes", "two.exp", exp_trim_after_change, "CSTCS"},
        {"PCS: no trims", "demo.pcs",
         design({red_ed171f}, {color(0), stitch(0, 0), stitch(3, 3, 4), stitch(4, 4)}).bytes(),
         "CSJS"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(walked_kinds(c.path, c.bytes), c.kinds) << c.name;
    }
    // A cut before a move is where the needle stood, not where it went.
    const std::string pec_trim_then_move =
        "#PEC0001" + pec_block_example(hex("00 00 19 00 00 31 ff f0 0a 00 0a 00 e0 01 b0 01 "
                                           "90 0a 90 00 a0 64 a0 00 ff"));
    const struct {
        const char *name, *path;
        std::string bytes;
        std::int32_t x, y;
    } cut_at[] = {
        {"PEC: the trim flag on a move", "cut.pec", pec_trim_then_move, 10 * 1536 / 10, 0},
        {"JEF: a long move after two stitches", "demo.jef", jef_example, 30 * 1536 / 10,
         10 * 1536 / 10},
    };
    for (const auto &c : cut_at) {
        EXPECT_EQ(trim_positions(c.path, c.bytes),
                  (std::vector<std::pair<std::int32_t, std::int32_t>>{{c.x, c.y}}))
            << c.name;
    }
    // The other half of the rule: merged into a PCS file, the same trim turns up in the report
    // instead of among the records.
    const Merged m = merge_alone("trim.dst", dst_trim);
    EXPECT_NE(m.report.find("1 trim left out: PCS cannot cut the thread\n"), std::string::npos)
        << m.report;
}
