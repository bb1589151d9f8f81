// The Brother hoop files, PEC and version 1 PES: read back by the tool's own
// reader, their headers and stitch lists against bytes laid out by hand,
// their thumbnails, and the records' limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "design/byte_order.h"
#include "encoder_fixture.h"
#include "writing/pec_encoder.h"

using namespace encoded;

namespace {

// For colours off the thread chart, where the choice of the nearest thread is what is tested.
// pec_blocks is the counterpart for colours that are on it.
PaletteEntry rgb(unsigned char r, unsigned char g, unsigned char b) {
    return PaletteEntry{{r, g, b, 0}};
}

// Blocks sewn in PEC threads, by their numbers.
std::vector<EncodedThread> pec_blocks(const std::vector<int> &numbers) {
    // Taking the chart's own colours means each block should get its own number back as the
    // nearest thread, so tests can expect the numbers they passed in. The numbers must be on the
    // chart, as the pointer is followed unchecked. The same number twice in a row makes a stop.
    std::vector<PaletteEntry> colours;
    for (const int n : numbers) {
        colours.push_back(pec_thread(n)->colour);
    }
    return blocks_of(colours);
}

// The name is what the reader is given along with the bytes, and make builds the encoder for it.
// Most tests run over both formats, since both carry the same PEC block and it must be right in
// each.
struct Format {
    const char *name;
    std::unique_ptr<FormatEncoder> (*make)();
};
// The order matters: tests of one format alone take formats[0] for PEC and formats[1] for PES.
const Format formats[] = {{"hoop.pec", make_pec_encoder}, {"hoop.pes", make_pes_encoder}};

// Makes a new encoder for each call, so nothing kept from one file can reach the next. It stands
// in front of the function of the same name in the fixture, which has to be called with its
// namespace.
std::string encode(const Format &format, const EncodeFacts &facts,
                   const std::vector<Record> &records) {
    return encoded::encode(*format.make(), facts, records);
}

// Turns spaced hex into bytes, so expected files can be written as they would appear in a dump.
// Digits must come in pairs, with spaces only between pairs, because the pointer moves on two
// characters at a time. A 00 becomes a real zero byte in the string and does not end it.
std::string hex(const char *text) {
    std::string out;
    for (const char *p = text; *p != '\0';) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        out += static_cast<char>(std::strtoul(std::string(p, 2).c_str(), nullptr, 16));
        p += 2;
    }
    return out;
}

// Points into the string itself, so the string must outlive the use of the pointer, and the offset
// is not checked against its size.
const unsigned char *at(const std::string &s, std::size_t offset) {
    return reinterpret_cast<const unsigned char *>(s.data()) + offset;
}

// Where the PEC block starts.
std::size_t pec_start(const std::string &file) {
    // A stand-alone PEC file has its block right after the eight bytes of signature. A PES file
    // gives the place in the 32-bit field at byte 8, so what follows from here on is the same for
    // both formats.
    return file.compare(0, 8, "#PEC0001") == 0 ? 8 : read_u32le(at(file, 8));
}

// The stitch section begins 0x200 bytes into the block and has its own size as a 24-bit number two
// bytes in. That size counts the section's header of 16 bytes, the list and the end byte: 16 + 14
// + 1 = 31 for the small design laid out by hand below.
std::size_t section_size(const std::string &file) {
    return read_u24le(at(file, pec_start(file) + 0x202));
}

// The stitch list after the first move, to the end byte.
std::string list_after_first_move(const std::string &file) {
    // 0x214 is the section's start at 0x200, its header of 16 bytes and the first move of 4. This
    // relies on the first move being written in the long form on both axes. The end byte is left
    // out by the -1.
    const std::size_t list = pec_start(file) + 0x214;
    return file.substr(list, pec_start(file) + 0x200 + section_size(file) - 1 - list);
}

// The needle's way: a run of moves as the one move to where it ends, and a
// move that goes nowhere left out, so that a long move in steps and a cut
// written as a move of nothing compare as what they do.
std::vector<Record> way(const std::vector<Record> &records) {
    // Three jumps to (20, 0), (20, 20) and (-3, 2) become the single jump to (-3, 2). A trim or a
    // change between two jumps keeps them apart, since only the record last kept is looked at.
    // Both the given and the read records go through here, so neither side has to know how the
    // other divided a move.
    std::vector<Record> out;
    std::int64_t x = 0, y = 0;
    for (const Record &r : records) {
        if (r.kind == RecordKind::jump && near(r, x, y)) {
            continue;
        }
        if (r.kind == RecordKind::jump && !out.empty() && out.back().kind == RecordKind::jump) {
            out.back() = r;
        } else {
            out.push_back(r);
        }
        // The place is kept up for stitches as well as jumps, since a jump is dropped by comparing
        // it with where the needle really is.
        if (moves_needle(r.kind)) {
            x = r.x;
            y = r.y;
        }
    }
    return out;
}

// What was read: the colour of each block (the reader's first record
// selects the first block's) and the records after that.
struct Sewn {
    std::vector<PaletteEntry> blocks;
    std::vector<Record> records;
};

// The first colour change only names the thread to begin with and has no counterpart among the
// given records, so it is left out of them. Later ones count twice: as the start of a block and as
// a record. at() throws if the reader gives a colour outside its palette.
Sewn sewn(const encoded::ReadBack &back) {
    Sewn s;
    for (const Record &r : back.records) {
        if (r.kind == RecordKind::colour_change) {
            s.blocks.push_back(back.palette.at(r.colour));
            if (s.blocks.size() == 1) {
                continue;
            }
        }
        s.records.push_back(r);
    }
    return s;
}

// Each given record read back as its kind at its place; a stitch longer
// than a record holds may come as several stitches, each on its way.
void expect_same_way(const std::vector<Record> &given, const std::vector<Record> &read) {
    // i walks the read records and can move several steps for one given record, while x and y hold
    // where the last given record left the needle.
    std::size_t i = 0;
    std::int64_t x = 0, y = 0;
    for (const Record &g : given) {
        // Passes over the partial stitches of a divided one, until a stitch ends at the given
        // place. Each must lie within the box between start and end, widened by half a tenth for
        // rounding. The check on i + 1 leaves the last record for the comparisons below, so a
        // stitch that never arrives fails there instead of running past the end.
        while (g.kind == RecordKind::stitch && i + 1 < read.size() &&
               read[i].kind == RecordKind::stitch && !near(read[i], g.x, g.y)) {
            EXPECT_LE(std::min(x, std::int64_t{g.x}) - half_tenth, read[i].x);
            EXPECT_GE(std::max(x, std::int64_t{g.x}) + half_tenth, read[i].x);
            EXPECT_LE(std::min(y, std::int64_t{g.y}) - half_tenth, read[i].y);
            EXPECT_GE(std::max(y, std::int64_t{g.y}) + half_tenth, read[i].y);
            ++i;
        }
        // Stops this helper when the read records run out, because the lines below index with i.
        ASSERT_LT(i, read.size()) << "read back ends early";
        EXPECT_EQ(read[i].kind, g.kind) << "record " << i;
        if (moves_needle(g.kind)) {
            EXPECT_TRUE(near(read[i], g.x, g.y)) << "record " << i << " at " << read[i].x << ", "
                                                 << read[i].y << " for " << g.x << ", " << g.y;
            x = g.x;
            y = g.y;
        }
        ++i;
    }
    // Without this, extra records at the end of the file would go unnoticed, as the loop is driven
    // by the given records.
    EXPECT_EQ(i, read.size()) << "more read back than given";
}

// Each case goes through both formats and back, and is compared by its blocks' colours and by the
// needle's way. Where the file holds something else on purpose, such as a move added before a
// first stitch or a leading trim left out, the case says what is expected instead.
TEST(PecEncoder, RecordsReadBackAtTheirPlacesInTheirBlocks) {
    const struct {
        const char *name;
        std::vector<int> threads;
        std::vector<Record> records;
        std::vector<Record> read = {}; // where it differs from what was given
    } cases[] = {
        {"stitches after a move from the origin",
         {5},
         {jump(-10 * mm, 5 * mm), stitch(-8 * mm, 5 * mm), stitch(-8 * mm, 7 * mm),
          stitch(-12 * mm, 2 * mm)}},
        {"a design that begins with a stitch begins with a move to it",
         {5},
         {stitch(3 * mm, 4 * mm), stitch(5 * mm, 4 * mm)},
         {jump(3 * mm, 4 * mm), stitch(3 * mm, 4 * mm), stitch(5 * mm, 4 * mm)}},
        {"a trim before the first record has nothing to cut",
         {5},
         {trim(), jump(2 * mm, 2 * mm), stitch(3 * mm, 2 * mm)},
         {jump(2 * mm, 2 * mm), stitch(3 * mm, 2 * mm)}},
        {"jumps in a row",
         {5},
         {jump(20 * mm, 0), jump(20 * mm, 20 * mm), jump(-3 * mm, 2 * mm),
          stitch(-3 * mm, 3 * mm)}},
        {"trims before a move, between stitches and at the end",
         {5},
         {jump(1 * mm, 1 * mm), stitch(2 * mm, 1 * mm), trim(), jump(9 * mm, 9 * mm),
          stitch(9 * mm, 8 * mm), trim(), stitch(8 * mm, 8 * mm), trim()}},
        {"colour changes",
         {5, 2, 13},
         {jump(-1 * mm, 0), stitch(1 * mm, 0), change(1), stitch(1 * mm, 2 * mm), change(2),
          jump(4 * mm, 4 * mm), stitch(5 * mm, 4 * mm), stitch(5 * mm, 5 * mm)}},
        {"a stop: two blocks of one colour",
         {5, 5, 2},
         {jump(0, 1 * mm), stitch(1 * mm, 1 * mm), change(1), stitch(2 * mm, 1 * mm), change(2),
          stitch(2 * mm, 2 * mm)}},
        {"a trim before a colour change",
         {5, 2},
         {jump(0, 1 * mm), stitch(1 * mm, 1 * mm), trim(), change(1), jump(6 * mm, 6 * mm),
          stitch(6 * mm, 7 * mm)}},
        {"a 40 mm move and a 30 mm stitch",
         {20},
         {jump(tenths(-200), tenths(-150)), jump(tenths(200), tenths(-150)),
          stitch(tenths(200), tenths(150)), stitch(tenths(200), tenths(149))}},
        {"a move and a stitch longer than a record holds",
         {20},
         {jump(tenths(-2500), tenths(100)), stitch(tenths(-2500), tenths(200)),
          jump(tenths(1500), tenths(-900)), stitch(tenths(1500), tenths(-890)),
          stitch(tenths(-2600), tenths(-900))}},
        {"negative moves, short and long",
         {20},
         {jump(tenths(-100), tenths(-100)), stitch(tenths(-164), tenths(-36)),
          stitch(tenths(-229), tenths(-101)), stitch(tenths(-2276), tenths(1946)),
          jump(tenths(-3000), tenths(-2000)), stitch(tenths(-3001), tenths(-2001))}},
        {"values that sign-extend to the end byte",
         {20},
         {jump(tenths(100), tenths(100)), stitch(tenths(101), tenths(100)),
          jump(tenths(99), tenths(102)), stitch(tenths(-101), tenths(102)),
          stitch(tenths(-101), tenths(103))}},
        {"positions between the tenths of a millimetre",
         {20},
         {jump(1000, -2345), stitch(1077, -2268), stitch(-777, 5), stitch(76, 153), stitch(77, 154),
          stitch(-76, -77)}},
    };
    // Both formats must read back alike, as the reader takes the stitches of either from a PEC
    // block with the same layout.
    for (const Format &format : formats) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(format.name) + ": " + c.name);
            const std::vector<EncodedThread> blocks = pec_blocks(c.threads);
            const std::string file = encode(format, facts_of(c.records, blocks), c.records);
            const encoded::ReadBack back = encoded::read_back(format.name, file);
            ASSERT_TRUE(back.read) << back.report;
            // A successful read is not enough: the reader's report must not say that the stitch
            // list ends early.
            EXPECT_EQ(back.report.find("ends early"), std::string::npos) << back.report;
            const Sewn got = sewn(back);
            // Has to stop the test on failure, since the loop below indexes the read blocks by the
            // number given.
            ASSERT_EQ(got.blocks.size(), blocks.size());
            for (std::size_t k = 0; k < blocks.size(); ++k) {
                EXPECT_EQ(rgb_key(got.blocks[k]), rgb_key(blocks[k].colour)) << "block " << k;
            }
            // An empty read list means that the records should come back as given. A case that
            // truly expects nothing back can't be written this way.
            expect_same_way(way(c.read.empty() ? c.records : c.read), way(got.records));
        }
    }
}

// Files of a few records to nearly as many as a hoop file holds: the file
// is built in buffers that grow on the way, and no record is lost or moved
// where they do.
TEST(PecEncoder, FilesOfEverySizeReadBackWhole) {
    // The same sizes of design go through both encoders, as the PES file builds its object of
    // segments in addition to the PEC block.
    for (const Format &format : formats) {
        for (const int stitches : {1, 100, 5000, 30000, 65000}) {
            SCOPED_TRACE(std::string(format.name) + ": " + std::to_string(stitches));
            std::vector<Record> records = sequences::rows(stitches);
            // A file begins with a move from the origin to its first stitch.
            records.insert(records.begin(), jump(records.front().x, records.front().y));
            const std::string file = encode(format, facts_of(records, pec_blocks({5})), records);
            const encoded::ReadBack back = encoded::read_back(format.name, file);
            ASSERT_TRUE(back.read) << back.report;
            expect_same_way(way(records), way(sewn(back).records));
        }
    }
}

// A block takes its nearest thread unless the different-coloured block before it already has that
// one; then it takes the next nearest, so the machine still stops for a change. Two equal colours
// in a row are a stop and repeat the number, unlike in JEF files, where the second entry is 0. In
// the second case thread 6 is nearest for both colours, so the list reads 06 24 24 06.
TEST(PecEncoder, EachBlockTakesTheNearestThreadAndAChangeStaysAChange) {
    const struct {
        const char *name;
        std::vector<PaletteEntry> colours;
        std::string indices;
    } cases[] = {
        {"a colour near a thread", {rgb(230, 30, 35)}, "\x05"},
        {"two colours nearest one thread, a stop and back",
         {rgb(209, 92, 0), rgb(209, 93, 0), rgb(209, 93, 0), rgb(209, 92, 0)},
         "\x06\x24\x24\x06"},
        {"the next nearest past the last thread",
         {rgb(255, 200, 200), rgb(255, 200, 201)},
         "\x40\x39"},
        {"the next nearest past the first thread",
         {rgb(14, 31, 124), rgb(14, 31, 125)},
         "\x01\x37"},
        {"black and nearly black", {rgb(0, 0, 0), rgb(1, 1, 1)}, "\x14\x17"},
        {"the next nearest is the thread after",
         {rgb(240, 249, 112), rgb(240, 249, 113)},
         "\x3C\x3D"},
    };
    for (const Format &format : formats) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(format.name) + ": " + c.name);
            // Each block after the first gets a change and one stitch, so that the records agree
            // with the number of colours.
            std::vector<Record> records = {jump(0, 0), stitch(mm, 0)};
            for (std::size_t k = 1; k < c.colours.size(); ++k) {
                records.push_back(change(static_cast<std::uint16_t>(k)));
                records.push_back(stitch(mm, static_cast<std::int32_t>(k) * mm));
            }
            const std::string file =
                encode(format, facts_of(records, blocks_of(c.colours)), records);
            const std::size_t p = pec_start(file);
            // The byte before the thread numbers holds their count less one: 3 for four blocks.
            // The numbers follow it, a byte each.
            EXPECT_EQ(file[p + 0x30], static_cast<char>(c.indices.size() - 1));
            EXPECT_EQ(file.substr(p + 0x31, c.indices.size()), c.indices);
        }
    }
}

// Two blocks, red then blue, by hand: a move from the origin to (-2, 1) mm,
// a stitch 5 mm right, the change, a stitch 6 mm down, a stitch 10 mm left.
const std::vector<Record> heart = {jump(-2 * mm, 1 * mm), stitch(3 * mm, 1 * mm), change(1),
                                   stitch(3 * mm, -5 * mm), stitch(-7 * mm, -5 * mm)};

// Its PEC block up to the thumbnails, as the machines read it.
std::string heart_block() {
    // The label line takes 3 + 16 + 1 = 20 bytes and the fields and spaces after it bring the
    // count byte to 0x30. The count is 01 for two threads, followed by their numbers, 5 and 2.
    std::string b = "LA:heart           \r" + std::string(12, ' ') + hex("FF 00 06 26") +
                    std::string(12, ' ') + hex("01 05 02");
    // The rest of the first 512 bytes is filled with spaces, so that the stitch section starts at
    // 0x200 however many threads are listed.
    b.resize(0x200, ' ');
    // The section of 31 bytes, 100 by 60 tenths of a millimetre.
    b += hex("00 00 1F 00 00 31 FF F0 64 00 3C 00 E0 01 B0 01");
    // Move (-20, -10) y down, stitch (+50, 0), change, stitch (0, +60),
    // stitch (-100, 0) in the long form.
    b += hex("9F EC 9F F6 32 00 FE B0 02 00 3C 8F 9C 00 FF");
    // -20 in twelve bits is FEC, and with the long mark and the jump flag on top it is written 9F
    // EC. The stitches of +50 and +60 fit the short form of one byte, 32 and 3C. -100 is below the
    // -64 that the short form can hold, so it goes long as 8F 9C, while the 0 beside it stays
    // short: the form is chosen for each axis by itself.
    return b;
}

// The size is checked along with the bytes, since the thumbnails that follow are only counted
// here: one for the whole design and one for each of the two blocks, 228 bytes each. Their pixels
// are compared in tests of their own.
TEST(PecEncoder, AStandAlonePecFileIsTheSignatureAndTheBlock) {
    const std::string file =
        encode(formats[0], facts_of(heart, pec_blocks({5, 2}), "heart"), heart);
    const std::string block = heart_block();
    ASSERT_EQ(file.size(), 8 + block.size() + 228 * 3);
    EXPECT_EQ(file.substr(0, 8 + block.size()), "#PEC0001" + block);
}

// The whole PES part is built by hand in the order of the file, then the same PEC block as in the
// stand-alone file is expected after it. Coordinates here are absolute, in tenths of a millimetre
// with y down, while the PEC list holds distances.
TEST(PecEncoder, APesFileHoldsOneObjectOfTheSegmentsThenTheBlock) {
    const std::string file =
        encode(formats[1], facts_of(heart, pec_blocks({5, 2}), "heart"), heart);
    std::string objects =
        "#PES0001" + hex("A8 00 00 00 00 00 01 00 01 00 FF FF 00 00") + hex("07 00") + "CEmbOne";
    // The bounds moved by the transform, twice, and the transform.
    objects += hex("A2 03 DE 03 06 04 1A 04 A2 03 DE 03 06 04 1A 04");
    // Six floats: a scale of 1 on both axes and a shift of 1000 each way. The shift explains the
    // bounds above: the left edge at -70 is written as 930 (A2 03) and the top at -10 as 990 (DE
    // 03). The plain left and bottom that follow are not shifted.
    objects += hex("00 00 80 3F 00 00 00 00 00 00 00 00 00 00 80 3F 00 00 7A 44 00 00 7A 44");
    // Left, bottom, width and height as they stand; three segments.
    objects += hex("01 00 BA FF 32 00 64 00 3C 00") + std::string(8, '\0') + hex("03 00");
    // The object's second part, where the segments begin. Each has a type, a thread number, a
    // count of points and the points, with 03 80 between one segment and the next and none after
    // the last.
    objects += hex("FF FF 00 00 07 00") + "CSewSeg";
    // The move from the origin, the red stitch, the blue stitches.
    objects += hex("01 00 05 00 02 00 00 00 00 00 EC FF F6 FF 03 80");
    // Each segment begins at the point where the one before ended, so the shared point (-20, -10)
    // stands in both the move and the red stitch.
    objects += hex("00 00 05 00 02 00 EC FF F6 FF 1E 00 F6 FF 03 80");
    // Two stitches in a row of one block make one segment of three points: (30, -10), (30, 50) and
    // (-70, 50).
    objects += hex("00 00 02 00 03 00 1E 00 F6 FF 1E 00 32 00 BA FF 32 00");
    // The colour log: red from segment 0, blue from segment 2; the end.
    objects += hex("02 00 00 00 05 00 02 00 02 00 00 00 00 00");
    // Checks the bytes laid out by hand against themselves: the offset written near the top says
    // that the PEC block starts at 0xA8, which must be the length of everything before it.
    ASSERT_EQ(objects.size(), 0xA8u);
    const std::string block = heart_block();
    ASSERT_EQ(file.size(), objects.size() + block.size() + 228 * 3);
    EXPECT_EQ(file.substr(0, objects.size() + block.size()), objects + block);
}

// The PES object's segments and colour log, as they are laid out.
struct Segment {
    std::uint16_t type, thread;
    std::vector<std::pair<int, int>> points; // 0.1 mm, y down
    bool operator==(const Segment &) const = default;
};
// What the test compares: the segments in file order, and the log, which has an entry for each
// segment where the thread becomes another one.
struct Objects {
    std::vector<Segment> segments;
    std::vector<std::pair<int, int>> log; // first segment, thread
};

Objects objects(const std::string &file) {
    Objects o;
    // The number of segments stands at byte 89 and the first segment at byte 104. Both places are
    // fixed, because everything before them has a constant size, whatever the design.
    const std::size_t count = read_u16le(at(file, 89));
    std::size_t p = 104;
    for (std::size_t k = 0; k < count; ++k) {
        // The mark stands only between segments, so it is looked for before every one but the
        // first. Reading on without skipping it would shift all the fields after it by two bytes.
        if (k > 0) {
            EXPECT_EQ(read_u16le(at(file, p)), 0x8003) << "between segments " << k;
            p += 2;
        }
        Segment s{read_u16le(at(file, p)), read_u16le(at(file, p + 2)), {}};
        const std::size_t n = read_u16le(at(file, p + 4));
        p += 6;
        // Four bytes for each point, two signed 16-bit numbers, so p ends just after the last
        // point and is ready for the next segment or the log.
        for (std::size_t i = 0; i < n; ++i, p += 4) {
            s.points.emplace_back(read_i16le(at(file, p)), read_i16le(at(file, p + 2)));
        }
        o.segments.push_back(s);
    }
    const std::size_t entries = read_u16le(at(file, p));
    p += 2;
    for (std::size_t k = 0; k < entries; ++k, p += 4) {
        o.log.emplace_back(read_u16le(at(file, p)), read_u16le(at(file, p + 2)));
    }
    // After the log come four zero bytes and then directly the PEC block. Finding the block's
    // start exactly where the parsing ended shows that the counts and the offset in the header
    // agree.
    EXPECT_EQ(file.substr(p, 4), std::string(4, '\0'));
    EXPECT_EQ(p + 4, pec_start(file));
    return o;
}

// Type 1 is a move and type 0 a run of stitches. A row of moves keeps only its two ends, a cut
// between stitches is a move from a point to itself, and a move after a change already belongs to
// the new thread. A stop starts a new segment but adds nothing to the log, since the thread number
// stays the same. The 3000-tenth stitch shows that the points in between, here 1500, are kept.
TEST(PecEncoder, APesObjectHoldsTheStitchesAndMovesAsSegmentsOfTheirThreads) {
    const struct {
        const char *name;
        std::vector<int> threads;
        std::vector<Record> records;
        Objects objects;
    } cases[] = {
        {"moves in a row are one segment, from and to",
         {5},
         {jump(1 * mm, 1 * mm), jump(2 * mm, -3 * mm), stitch(3 * mm, -3 * mm)},
         {{{1, 5, {{0, 0}, {20, 30}}}, {0, 5, {{20, 30}, {30, 30}}}}, {{0, 5}}}},
        {"a cut between stitches splits them",
         {5},
         {jump(1 * mm, 0), stitch(2 * mm, 0), trim(), stitch(3 * mm, 0)},
         {{{1, 5, {{0, 0}, {10, 0}}},
           {0, 5, {{10, 0}, {20, 0}}},
           {1, 5, {{20, 0}, {20, 0}}},
           {0, 5, {{20, 0}, {30, 0}}}},
          {{0, 5}}}},
        {"a stitch in steps holds each step's point",
         {5},
         {jump(0, 0), stitch(tenths(3000), 0)},
         {{{1, 5, {{0, 0}, {0, 0}}}, {0, 5, {{0, 0}, {1500, 0}, {3000, 0}}}}, {{0, 5}}}},
        {"a stop begins a segment of the same thread",
         {5, 5},
         {jump(1 * mm, 0), stitch(2 * mm, 0), change(1), stitch(3 * mm, 0)},
         {{{1, 5, {{0, 0}, {10, 0}}}, {0, 5, {{10, 0}, {20, 0}}}, {0, 5, {{20, 0}, {30, 0}}}},
          {{0, 5}}}},
        {"the log follows each change of thread",
         {5, 2, 5},
         {jump(1 * mm, 0), stitch(2 * mm, 0), change(1), jump(4 * mm, 0), stitch(5 * mm, 0),
          change(2), stitch(6 * mm, 0)},
         {{{1, 5, {{0, 0}, {10, 0}}},
           {0, 5, {{10, 0}, {20, 0}}},
           {1, 2, {{20, 0}, {40, 0}}},
           {0, 2, {{40, 0}, {50, 0}}},
           {0, 5, {{50, 0}, {60, 0}}}},
          {{0, 5}, {2, 2}, {4, 5}}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file =
            encode(formats[1], facts_of(c.records, pec_blocks(c.threads)), c.records);
        const Objects got = objects(file);
        EXPECT_EQ(got.segments, c.objects.segments);
        EXPECT_EQ(got.log, c.objects.log);
    }
}

// Bytes that are not printable ASCII are dropped, not replaced, before the label is cut or padded:
// the two bytes of the accented letter, the tab and the return vanish, and seven characters
// remain. The field always takes 16 characters, which keeps the return after it at 0x13.
TEST(PecEncoder, TheLabelIsSixteenPrintableCharactersPadded) {
    const std::pair<std::string, std::string> cases[] = {
        {"heart", "heart           "},
        {"a name of twenty chars", "a name of twenty"},
        {"C\xC5\x93ur\tbleu\r", "Curbleu         "},
        {"", "                "},
    };
    for (const Format &format : formats) {
        for (const auto &[label, field] : cases) {
            const std::string file =
                encode(format, facts_of(heart, pec_blocks({5}), label), {jump(0, 0)});
            const std::size_t p = pec_start(file);
            EXPECT_EQ(file.substr(p, 3), "LA:");
            EXPECT_EQ(file.substr(p + 3, 16), field) << format.name << ": " << label;
            EXPECT_EQ(file[p + 0x13], '\r');
        }
    }
}

// The count byte is the number of entries less one, and 0xFF stands for none. So 254 is the
// largest usable value, and a design of 300 blocks lists 255 entries like one of 255 blocks.
// Pictures follow the entries listed, not the blocks sewn: 255 and one for the whole design make
// 256 in both cases.
TEST(PecEncoder, TheFileEndsAfterTheSectionAndAPictureForEachEntryAndTheWhole) {
    const struct {
        std::size_t blocks;
        unsigned char count_byte;
        std::size_t pictures;
    } cases[] = {{0, 0xFF, 1}, {1, 0, 2}, {3, 2, 4}, {255, 254, 256}, {300, 254, 256}};
    for (const Format &format : formats) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(format.name) + ", blocks " + std::to_string(c.blocks));
            std::vector<Record> records = {jump(-mm, -mm), stitch(mm, mm)};
            // With no blocks or one block the loop adds nothing, so the design without any thread
            // still has a move and a stitch.
            for (std::size_t k = 1; k < c.blocks; ++k) {
                records.push_back(change(static_cast<std::uint16_t>(k)));
                records.push_back(stitch(mm, static_cast<std::int32_t>(k % 2) * mm));
            }
            std::vector<PaletteEntry> colours;
            for (std::size_t k = 0; k < c.blocks; ++k) {
                // Walks round the 64 threads of the chart. Neighbours always differ, also where 64
                // is followed by 1, so each change is a real one and not a stop.
                colours.push_back(pec_thread(static_cast<int>(1 + k % 64))->colour);
            }
            const std::string file = encode(format, facts_of(records, blocks_of(colours)), records);
            const std::size_t p = pec_start(file);
            EXPECT_EQ(static_cast<unsigned char>(file[p + 0x30]), c.count_byte);
            // Nothing may follow the last picture, and nothing may stand between the stitch
            // section and the first one, for the size to come out.
            EXPECT_EQ(file.size(), p + 0x200 + section_size(file) + 228 * c.pictures);
            EXPECT_EQ(static_cast<unsigned char>(file[p + 0x200 + section_size(file) - 1]), 0xFF);
        }
    }
}

// 10 mm is 100 tenths, too much for the short form, so each stitch takes two bytes on each axis.
// The section is then 16 + 4 + 80000 + 1 = 80021 bytes, more than 16 bits can hold. A size cut to
// 16 bits would also put the pictures in the wrong place for every reader that goes by it.
TEST(PecEncoder, AStitchSectionPast64KiBKeepsItsSizeIn24Bits) {
    // Stitches of 10 mm each way back and forth, four bytes each.
    std::vector<Record> records = {jump(0, 0)};
    for (int k = 0; k < 20000; ++k) {
        const std::int32_t at = k % 2 == 0 ? 10 * mm : 0;
        records.push_back(stitch(at, at));
    }
    for (const Format &format : formats) {
        SCOPED_TRACE(format.name);
        const std::string file = encode(format, facts_of(records, pec_blocks({5})), records);
        EXPECT_EQ(section_size(file), 16 + 4 + 4 * 20000 + 1);
        EXPECT_EQ(file.size(), pec_start(file) + 0x200 + section_size(file) + 228 * 2);
        const encoded::ReadBack back = encoded::read_back(format.name, file);
        ASSERT_TRUE(back.read);
        // One more than was given, because the reader begins with a record that selects the first
        // block's colour.
        EXPECT_EQ(back.records.size(), 1 + records.size());
        EXPECT_EQ(back.records.back().kind, RecordKind::stitch);
    }
}

// A design of exactly a hoop's size still fits it, and a millimetre over on one side moves to the
// larger hoop. The design is never turned: 180 by 130 mm does not fit the hoop of 130 by 180. A
// design too large for both is still written with the larger hoop, and only holds tells the
// caller.
TEST(PecEncoder, APesFileNamesTheSmallerHoopThatHoldsTheDesign) {
    const struct {
        double w, h; // mm
        std::uint16_t field;
        bool holds;
    } cases[] = {
        {0, 0, 0, true},     {100, 100, 0, true},  {101, 50, 1, true},   {50, 101, 1, true},
        {130, 180, 1, true}, {131, 100, 1, false}, {100, 181, 1, false}, {180, 130, 1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        // The design is laid evenly around the origin, so its width and height alone decide the
        // hoop here.
        const auto half_w = static_cast<std::int32_t>(c.w * mm / 2),
                   half_h = static_cast<std::int32_t>(c.h * mm / 2);
        const std::vector<Record> records = {jump(-half_w, -half_h), stitch(half_w, half_h)};
        const EncodeFacts facts = facts_of(records, pec_blocks({5}));
        const PesHoopChoice choice = pes_hoop_for(facts.extent);
        EXPECT_EQ(choice.holds, c.holds);
        EXPECT_EQ(choice.hoop, c.field == 0 ? PesHoop::mm_100_by_100 : PesHoop::mm_130_by_180);
        const std::string file = encode(formats[1], facts, records);
        // What the caller is told and what the file says must agree; the hoop is the 16-bit field
        // after the offset of the PEC block.
        EXPECT_EQ(read_u16le(at(file, 12)), c.field);
    }
    // With no records at all the extent has never been set, and that must count as fitting.
    EXPECT_TRUE(pes_hoop_for(BoundingBox{}).holds) << "an empty design";
}

// A picture as 38 lines of 48 characters, '#' for a pixel drawn.
std::string picture(const std::string &file, std::size_t k) {
    // Picture 0 is the whole design and picture k that of the k-th block, counted from 1. They
    // follow the stitch section directly, 228 bytes each: 38 rows of 6 bytes.
    const std::size_t p = pec_start(file) + 0x200 + section_size(file) + 228 * k;
    std::string rows;
    for (int y = 0; y < 38; ++y) {
        for (int x = 0; x < 48; ++x) {
            // The lowest bit of a byte is its leftmost pixel. Reading from the highest bit would
            // mirror every group of eight pixels.
            const auto byte = static_cast<unsigned char>(file[p + 6 * y + x / 8]);
            rows += ((byte >> (x % 8)) & 1) != 0 ? '#' : '.';
        }
        rows += '\n';
    }
    return rows;
}

// The frame, and a picture with lines drawn into it: from (x0, y0) to
// (x1, y1), each along a row or a column.
std::string
framed(const std::vector<std::pair<std::pair<int, int>, std::pair<int, int>>> &lines = {}) {
    // The top five rows are enough: the sides are the same from row 4 to row 33, and the bottom
    // repeats the top upside down, which makes 5 + 29 + 4 = 38 rows.
    std::vector<std::string> rows = {
        "................................................",
        "....########################################....",
        "...#........................................#...",
        "..#..........................................#..",
        ".#............................................#.",
    };
    for (int y = 5; y <= 33; ++y) {
        rows.push_back(rows.back());
    }
    rows.push_back(rows[3]);
    rows.push_back(rows[2]);
    rows.push_back(rows[1]);
    rows.push_back(rows[0]);
    // The ends may come in either order. A line must lie along a row or a column, because a
    // slanting pair of ends would fill the whole rectangle between them.
    for (const auto &[from, to] : lines) {
        for (int y = std::min(from.second, to.second); y <= std::max(from.second, to.second); ++y) {
            for (int x = std::min(from.first, to.first); x <= std::max(from.first, to.first); ++x) {
                rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = '#';
            }
        }
    }
    std::string text;
    for (const std::string &row : rows) {
        text += row + '\n';
    }
    return text;
}

// Moves leave no mark in a picture: two of them 10 mm apart still give the bare frame, both for
// the design and for its only block. The design also has an extent here, so the scaling has been
// worked out and yet nothing is drawn.
TEST(PecEncoder, APictureWithoutStitchesIsTheFrame) {
    const std::vector<Record> records = {jump(-5 * mm, 0), jump(5 * mm, 3 * mm)};
    for (const Format &format : formats) {
        const std::string file = encode(format, facts_of(records, pec_blocks({5})), records);
        EXPECT_EQ(picture(file, 0), framed()) << format.name;
        EXPECT_EQ(picture(file, 1), framed()) << format.name;
    }
}

TEST(PecEncoder, ThePicturesShowTheDesignAndEachBlockScaledIntoTheFrame) {
    // A rectangle of 39 by 29 mm, as wide for its height as the inner area:
    // its top edge in the first block, the other three in the second.
    const std::int32_t x = tenths(195), y = tenths(145);
    // The inner area runs from pixel 4 to 43 across and 4 to 33 down, so 39 by 29 mm comes to
    // exactly one pixel for each millimetre and the corners need no rounding.
    const std::vector<Record> records = {jump(-x, y),   stitch(x, y),   change(1),
                                         stitch(x, -y), stitch(-x, -y), stitch(-x, y)};
    const std::pair<int, int> tl{4, 4}, tr{43, 4}, br{43, 33}, bl{4, 33};
    for (const Format &format : formats) {
        SCOPED_TRACE(format.name);
        const std::string file = encode(format, facts_of(records, pec_blocks({5, 2})), records);
        EXPECT_EQ(picture(file, 0), framed({{tl, tr}, {tr, br}, {br, bl}, {bl, tl}}));
        // A block keeps the scale and place it has in the whole design: the top edge alone is
        // drawn at row 4, not enlarged or centred for itself.
        EXPECT_EQ(picture(file, 1), framed({{tl, tr}}));
        EXPECT_EQ(picture(file, 2), framed({{tr, br}, {br, bl}, {bl, tl}}));
    }
}

// The scale is the smaller of the two that would fill the area, and the other axis is centred. A
// small design is enlarged too: the 10 mm line fills all 39 steps across. The tall box is 2 by 58
// mm, so at half a pixel to the millimetre its two sides fall in columns 23 and 24.
TEST(PecEncoder, ADesignNarrowerThanTheAreaIsDrawnInItsMiddle) {
    const struct {
        const char *name;
        std::vector<Record> records;
        std::vector<std::pair<std::pair<int, int>, std::pair<int, int>>> lines;
    } cases[] = {
        {"a line down", {jump(0, tenths(145)), stitch(0, tenths(-145))}, {{{24, 4}, {24, 33}}}},
        {"a line across", {jump(tenths(-50), 0), stitch(tenths(50), 0)}, {{{4, 19}, {43, 19}}}},
        {"a tall box",
         {jump(tenths(-10), tenths(290)), stitch(tenths(10), tenths(290)),
          stitch(tenths(10), tenths(-290)), stitch(tenths(-10), tenths(-290)),
          stitch(tenths(-10), tenths(290))},
         {{{23, 4}, {24, 4}}, {{24, 4}, {24, 33}}, {{23, 33}, {24, 33}}, {{23, 4}, {23, 33}}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file =
            encode(formats[0], facts_of(c.records, pec_blocks({5})), c.records);
        EXPECT_EQ(picture(file, 0), framed(c.lines));
        EXPECT_EQ(picture(file, 1), framed(c.lines));
    }
}

// The pictures of stitches given in tenths of a millimetre, y up, drawn
// plainly: each stitch's ends scaled into the area and rounded, and every
// pixel of the line between them, into the picture of the whole and that of
// its block.
std::vector<std::string> drawn_plainly(const std::vector<Record> &tenths_records,
                                       std::size_t blocks) {
    // The flag keeps the origin out of the extent: the first place the needle goes to sets all
    // four values, and only later ones widen them. Jumps count as well as stitches. y is turned
    // round, because rows of a picture count downwards.
    std::int64_t min_x = 0, max_x = 0, min_y = 0, max_y = 0;
    bool first = true;
    for (const Record &r : tenths_records) {
        if (moves_needle(r.kind)) {
            min_x = first ? r.x : std::min<std::int64_t>(min_x, r.x);
            max_x = first ? r.x : std::max<std::int64_t>(max_x, r.x);
            min_y = first ? -r.y : std::min<std::int64_t>(min_y, -r.y);
            max_y = first ? -r.y : std::max<std::int64_t>(max_y, -r.y);
            first = false;
        }
    }
    const std::int64_t w = max_x - min_x, h = max_y - min_y;
    // Pixels per 0.1 mm, num / den: the smaller of 39 / w and 29 / h.
    const bool by_width = 39 * h <= 29 * w;
    const std::int64_t num = by_width ? 39 : 29, den = by_width ? std::max<std::int64_t>(w, 1) : h;
    // Whole-number rounding: everything is doubled so that half the span and half a pixel stay
    // exact, and the last den adds the half. The sum is never negative, since the scaled span fits
    // the room, so cutting off the fraction rounds to the nearest. For a span of 0 across it gives
    // 4 + (39 + 1) / 2 = 24.
    const auto scaled = [&](std::int64_t v, std::int64_t span, int from, int room) {
        // v - span / 2 scaled, from the area's middle, to the nearest.
        return from + static_cast<int>((2 * v * num - span * num + room * den + den) / (2 * den));
    };
    const std::string frame = framed();
    std::vector<std::string> pictures(blocks + 1, frame);
    const auto set = [&](std::size_t k, int x, int y) {
        // Each row is 48 pixels and a line break, hence 49 characters.
        pictures[k][static_cast<std::size_t>(49 * y + x)] = '#';
    };
    std::size_t block = 0;
    int at_x = 0, at_y = 0;
    for (const Record &r : tenths_records) {
        // Later stitches go into the next block's picture. The number of blocks passed in must be
        // greater than the number of changes, or set would write past the last picture.
        if (r.kind == RecordKind::colour_change) {
            ++block;
            continue;
        }
        // Every record that is not a change is taken to place the needle, so the records given
        // here may not hold trims.
        int x = scaled(r.x - min_x, w, 4, 39), y = scaled(-r.y - min_y, h, 4, 29);
        if (r.kind == RecordKind::stitch) {
            // The target is put aside and the line starts from the pixel the needle stood in. The
            // loop leaves x and y at the target again, so the needle's place can be updated below
            // for stitches and moves alike.
            const int to_x = x, to_y = y;
            x = at_x;
            y = at_y;
            // Bresenham's line: err tells how far the pixel is off the true line, with dy kept
            // negative so that one sum serves both axes. From (0, 0) to (2, 1), err starts at 1,
            // the first step goes both right and down to (1, 1), and the second only right to (2,
            // 1).
            const int dx = std::abs(to_x - x), dy = -std::abs(to_y - y);
            int err = dx + dy;
            for (;;) {
                set(0, x, y);
                set(block + 1, x, y);
                // Tested after drawing, so both ends are drawn and a stitch that goes nowhere
                // still marks its one pixel.
                if (x == to_x && y == to_y) {
                    break;
                }
                // Both tests use the value from before either step. Testing the changed err in the
                // second would alter which steps go diagonally.
                const int e2 = 2 * err;
                if (e2 >= dy) {
                    err += dy;
                    x += x < to_x ? 1 : -1;
                }
                if (e2 <= dx) {
                    err += dx;
                    y += y < to_y ? 1 : -1;
                }
            }
        }
        at_x = x;
        at_y = y;
    }
    return pictures;
}

// Compares the encoder's pictures pixel by pixel with those drawn one stitch at a time, in designs
// where many stitches fall into one pixel or come back to it. Any stitch the encoder passes over
// must therefore leave the picture as it would have been.
TEST(PecEncoder, ThePicturesAreEveryStitchDrawnEvenWhereStitchesShareAPixel) {
    const auto s = [](std::int32_t x, std::int32_t y) { return stitch(x, y); };
    const auto j = [](std::int32_t x, std::int32_t y) { return jump(x, y); };
    // A zigzag of n stitches, moving on by dx each time while y switches between two values dy
    // apart.
    const auto run = [](std::int32_t x, std::int32_t y, int n, std::int32_t dx, std::int32_t dy) {
        std::vector<Record> out;
        for (int k = 0; k < n; ++k) {
            out.push_back(stitch(x + k * dx, y + (k % 2) * dy));
        }
        return out;
    };
    const auto joined = [](std::vector<std::vector<Record>> parts) {
        std::vector<Record> out;
        for (const auto &part : parts) {
            out.insert(out.end(), part.begin(), part.end());
        }
        return out;
    };
    const struct {
        const char *name;
        std::vector<Record> records; // in tenths of a millimetre
    } cases[] = {
        {"stitches that stay in a pixel",
         joined({{j(-100, -80)}, run(-99, -80, 40, 1, 1), {s(100, 80)}})},
        {"stitches a pixel apart", joined({{j(-100, 0)}, run(-100, 0, 40, 5, 6)})},
        {"stitches two pixels apart", joined({{j(-100, 0)}, run(-100, 0, 20, 10, -11)})},
        {"a change within a pixel",
         {j(-50, -50), s(-49, -50), change(1), s(-48, -50), s(-48, -49), s(50, 50)}},
        {"a move that lands in the pixel it left",
         {j(-70, 10), s(-30, 10), j(-29, 11), s(-29, 12), s(70, -10)}},
        {"a stitch that ends where it began", {j(-61, -37), s(-61, -37), s(67, 29)}},
        {"lines of every slope in an odd extent",
         {j(0, 0), s(67, 3), s(-61, -29), s(5, 31), s(-3, -29), j(67, -29), s(-61, 31), change(1),
          s(67, 31), s(-61, -29), s(0, 0)}},
        {"a design narrow and tall", {j(-2, -145), s(1, 145), s(2, -140), s(-2, 0)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Record> records = c.records;
        // The cases are written in tenths for the plain drawing, and this copy is brought to the
        // units the encoder takes. The plain drawing must get the unscaled ones.
        for (Record &r : records) {
            r.x = tenths(r.x);
            r.y = tenths(r.y);
        }
        // Two blocks for every case, as the encoder is given two threads each time. Where a case
        // has no change, the third picture must be the bare frame.
        const std::vector<std::string> want = drawn_plainly(c.records, 2);
        for (const Format &format : formats) {
            SCOPED_TRACE(format.name);
            const std::string file = encode(format, facts_of(records, pec_blocks({5, 2})), records);
            for (std::size_t k = 0; k < want.size(); ++k) {
                EXPECT_EQ(picture(file, k), want[k]) << "picture " << k;
            }
        }
    }
}

// The short form is one byte holding seven bits, from -64 to 63; the long form has twelve bits in
// two bytes, the first marked with 80, and 10 added for a jump or 20 for a cut. A y of 64 up
// becomes -64 down and still fits as 40, while 65 needs 8F BF. A cut with no move after it is
// written as a move of nothing, so that its flag is in the file.
TEST(PecEncoder, RecordsAreWrittenInTheirShortestFormAndMovesCarryTheirFlags) {
    // After a first move to the origin (90 00 90 00); y is given up and
    // written down.
    const struct {
        const char *name;
        std::vector<Record> records;
        const char *bytes;
    } cases[] = {
        {"the shortest stitch values", {stitch(tenths(63), tenths(64))}, "3F 40"},
        {"the longest short values, then long", {stitch(tenths(64), tenths(65))}, "80 40 8F BF"},
        {"a long value masked before it is marked", {stitch(tenths(-200), 0)}, "8F 38 00"},
        {"the longest stitch", {stitch(tenths(2047), tenths(2047))}, "87 FF 88 01"},
        {"a short move, long with the jump flag", {jump(tenths(5), 0)}, "90 05 90 00"},
        {"a move of -2 is not the end byte", {jump(tenths(-2), tenths(2))}, "9F FE 9F FE"},
        {"a move after a trim", {trim(), jump(tenths(-2), tenths(-1))}, "AF FE A0 01"},
        {"a trim before a stitch: a move of nothing",
         {trim(), stitch(tenths(1), 0)},
         "A0 00 A0 00 01 00"},
        {"trims in a row cut once", {trim(), trim(), jump(tenths(1), 0)}, "A0 01 A0 00"},
        {"a trim at the end", {stitch(tenths(1), 0), trim()}, "01 00 A0 00 A0 00"},
        {"colour changes tagged 2, 1, 2",
         {change(1), change(2), change(3)},
         "FE B0 02 FE B0 01 FE B0 02"},
        {"a longer stitch in steps", {stitch(tenths(3000), tenths(-10))}, "85 DC 05 85 DC 05"},
    };
    for (const Format &format : formats) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(format.name) + ": " + c.name);
            std::vector<Record> records = {jump(0, 0)};
            // The records of a case follow a move to the origin, so their coordinates are also the
            // distances written for the first of them.
            records.insert(records.end(), c.records.begin(), c.records.end());
            const std::string file =
                encode(format, facts_of(records, pec_blocks({5, 2, 13, 20})), records);
            // This first move is in the long form although it goes nowhere, and
            // list_after_first_move counts on its four bytes.
            EXPECT_EQ(file.substr(pec_start(file) + 0x210, 4), hex("90 00 90 00"));
            EXPECT_EQ(list_after_first_move(file), hex(c.bytes));
        }
    }
}

// The longest distance in one record is 2047 on either axis, the most that twelve signed bits
// hold. 4095 is one tenth more than two such records cover, so it takes three. For (-1234, -5000)
// the y axis decides, and x is divided into as many parts.
TEST(PecEncoder, LongMovesAndStitchesGoInEqualStepsWithinTheLimit) {
    const struct {
        RecordKind kind;
        std::int32_t dx, dy; // 0.1 mm
        std::size_t steps;
    } cases[] = {
        {RecordKind::jump, 2047, -2047, 1}, {RecordKind::jump, 4000, 10, 2},
        {RecordKind::jump, 4095, 0, 3},     {RecordKind::jump, -6000, 100, 3},
        {RecordKind::stitch, 4095, 0, 3},   {RecordKind::stitch, -1234, -5000, 3},
    };
    for (const Format &format : formats) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(format.name) + ": " + std::to_string(c.dx) + ", " +
                         std::to_string(c.dy));
            const std::vector<Record> records = {jump(0, 0),
                                                 Record{tenths(c.dx), tenths(c.dy), c.kind, 0, 0}};
            const encoded::ReadBack back = encoded::read_back(
                format.name, encode(format, facts_of(records, pec_blocks({5})), records));
            ASSERT_TRUE(back.read);
            // After the move to the origin.
            EXPECT_EQ(steps_fault(back, 1, c.kind, c.dx, c.dy, 2047, c.steps), "");
            // Looks from the end for the last record that moves the needle, passing over any
            // others the reader puts after it. Many rounded steps must still add up to the place
            // given, with no error gathered on the way.
            const auto last = std::find_if(back.records.rbegin(), back.records.rend(),
                                           [](const Record &r) { return moves_needle(r.kind); });
            ASSERT_NE(last, back.records.rend());
            EXPECT_TRUE(near(*last, records[1].x, records[1].y));
        }
    }
}

} // namespace
