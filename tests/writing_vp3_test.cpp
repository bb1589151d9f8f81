// The VP3 encoder: its files read back by the tool's own VP3 reader, its
// blocks and their lengths against a file built by hand as the format lays
// it out, and its record limits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encoder_fixture.h"
#include "tools/format_writers.h"
#include "writing/vp3_encoder.h"

using namespace encoded;
using writers::bytes;
using writers::u16be;
using writers::u32be;
using writers::vp3_narrow;
using writers::vp3_wide;

namespace {

EncodedThread thread(unsigned char r, unsigned char g, unsigned char b, ThreadName name = {}) {
    return EncodedThread{PaletteEntry{{r, g, b, 0}}, named_thread(std::move(name))};
}

// A named blue, an unnamed red, the red again (a stop), a green named in
// part.
const std::vector<EncodedThread> four_blocks = {
    thread(0x0A, 0x55, 0xA3, {"Madeira", "1000", "Blue"}), thread(0xED, 0x17, 0x1F),
    thread(0xED, 0x17, 0x1F), thread(0x20, 0xA0, 0x40, {"", "", "Grass"})};

std::string vp3_file(const std::vector<Record> &records,
                     const std::vector<EncodedThread> &blocks = four_blocks) {
    const std::unique_ptr<FormatEncoder> encoder = make_vp3_encoder();
    return encode(*encoder, facts_of(records, blocks), records);
}

std::string s32(std::int32_t v) {
    return u32be(static_cast<std::uint32_t>(v));
}

TEST(Vp3Encoder, FilesReadBackAsTheRecordsGiven) {
    const struct {
        const char *name;
        std::vector<Record> records;
        // The trims given, and the cut at the end after a stitch.
        int trims;
    } cases[] = {
        {"stitches off the grid", sequences::off_the_grid, 1},
        {"a jump sequence", sequences::jump_sequence, 1},
        {"trims before a long and a short move",
         {stitch(0, 0), stitch(tenths(20), 0), trim(), jump(tenths(250), tenths(-40)),
          stitch(tenths(250), tenths(-40)), trim(), jump(tenths(260), tenths(-40)),
          stitch(tenths(260), tenths(-41))},
         3},
        {"colour changes, a stop between two blocks of one colour, a trim before a change",
         {stitch(0, 0), stitch(tenths(10), 0), change(1), stitch(tenths(10), tenths(10)), change(2),
          stitch(tenths(20), tenths(10)), trim(), change(3), jump(tenths(-300), tenths(200)),
          stitch(tenths(-300), tenths(201))},
         2},
        {"a 400-unit move and a 300-unit stitch", sequences::long_move_and_stitch, 1},
        {"negative moves and stitches", sequences::negative, 1},
        {"a move longer than a move record holds",
         {stitch(0, 0), jump(tenths(-40000), tenths(35000)),
          stitch(tenths(-40000) - 100, tenths(35000))},
         1},
        {"a design that ends on a trim is not cut again",
         {stitch(0, 0), stitch(tenths(20), tenths(-20)), trim()},
         1},
        {"a design that ends on a jump is still cut",
         {stitch(0, 0), stitch(tenths(20), tenths(-20)), jump(tenths(40), 0)},
         1},
        {"jumps that do not move the needle", sequences::standing_jumps, 1},
    };
    for (const auto &c : cases) {
        const ReadBack back = read_back("hoop.vp3", vp3_file(c.records));
        const std::vector<BlockRead> reads = block_reads(c.records, [](std::size_t k) {
            return BlockRead{four_blocks[k].colour, four_blocks[k].thread.name};
        });
        EXPECT_EQ(first_mismatch(c.records, back, reads, true), "") << c.name;
        EXPECT_EQ(trims_read(back), c.trims) << c.name;
    }
}

// Files of a few records to nearly as many as a hoop file holds: the file
// is built in a buffer that grows on the way, and no record is lost or
// moved where it does, nor any length that holds them wrong.
TEST(Vp3Encoder, FilesOfEverySizeReadBackWhole) {
    for (const int stitches : {1, 100, 10000, 40000, 65000}) {
        const std::vector<Record> records = sequences::rows(stitches);
        const ReadBack back = read_back("hoop.vp3", vp3_file(records));
        const std::vector<BlockRead> reads = block_reads(records, [](std::size_t) {
            return BlockRead{four_blocks[0].colour, four_blocks[0].thread.name};
        });
        EXPECT_EQ(first_mismatch(records, back, reads, true), "") << stitches << " stitches";
    }
}

// Every block and field of a small file of two colour blocks: a move and
// two stitches in a named blue, then in an unnamed red a stitch, a trim, a
// move and a stitch, and the cut at the end. The stitches reach x -20 to 50
// and y -20 to 30 (0.1 mm, y up): the design's centre is at 1500, 500 um.
TEST(Vp3Encoder, TheBlocksAndTheirLengthsAreLaidOutAsTheFormatHasThem) {
    const std::vector<Record> records = {
        jump(tenths(-20), tenths(30)),   stitch(tenths(10), tenths(30)),
        stitch(tenths(10), tenths(-20)), change(1),
        stitch(tenths(40), tenths(-20)), trim(),
        jump(tenths(40), tenths(10)),    stitch(tenths(50), tenths(10))};
    const std::string producer = vp3_wide("Produced by hoopjoin");
    const std::string blue =
        bytes({0, 5, 0}) + u32be(70) + s32(-1500) + s32(-500) + // starts at the origin
        bytes({1, 0, 0x0A, 0x55, 0xA3, 0, 0, 0, 5, 40}) + vp3_narrow("1000") + vp3_narrow("Blue") +
        vp3_narrow("Madeira") + s32(1000) + s32(-2000) + // to its end
        bytes({0, 1, 0}) + u32be(15) + bytes({0x0A, 0xF6, 0x00}) +
        bytes({0x80, 0x01, 0xFF, 0xEC, 0xFF, 0xE2, 0x80, 0x02, 0x1E, 0x00, 0x00, 0x32}) +
        bytes({0});
    const std::string red = bytes({0, 5, 0}) + u32be(59) + s32(-500) +
                            s32(-2500) + // where the blue ended
                            bytes({1, 0, 0xED, 0x17, 0x1F, 0, 0, 0, 5, 40}) + vp3_narrow("") +
                            vp3_narrow("") + vp3_narrow("") + s32(4000) + s32(3000) +
                            bytes({0, 1, 0}) + u32be(19) + bytes({0x0A, 0xF6, 0x00}) +
                            bytes({0x1E, 0x00, 0x80, 0x03, 0x80, 0x01, 0x00, 0x00, 0xFF, 0xE2, 0x80,
                                   0x02, 0x0A, 0x00, 0x80, 0x03}) +
                            bytes({0});
    const std::string design =
        bytes({0, 3, 0}) + u32be(248) + s32(1500) + s32(500) + bytes({0, 0, 0}) + s32(-3500) +
        s32(3500) + s32(-2500) + s32(2500) + s32(7000) + s32(5000) + vp3_wide("") +
        bytes({0x64, 0x64}) + s32(4096) + s32(0) + s32(0) + s32(4096) +
        bytes({0x78, 0x78, 0x50, 0x50, 0x01, 0x00}) + producer + u16be(2) + blue + red;
    const std::string file = bytes({0x25, 0x76, 0x73, 0x6D, 0x25, 0x00}) + producer +
                             bytes({0, 2, 0}) + u32be(282) + vp3_wide("") + s32(5000) + s32(3000) +
                             s32(-2000) + s32(-2000) + // right, top, left, bottom
                             u32be(8) + bytes({0, 2, 0x0C, 0, 1}) + design;
    EXPECT_EQ(vp3_file(records, {four_blocks[0], four_blocks[1]}), file);
}

TEST(Vp3Encoder, TheFileCountsItsBlocksInAByteAndTheDesignInSixteenBits) {
    // The file's count byte after the producer (42 bytes), the file
    // block's tag and length, its notes, extents and record count; the
    // design's count after its own fixed fields and producer.
    constexpr std::size_t file_count_at = 6 + 42 + 7 + 2 + 16 + 4 + 1;
    constexpr std::size_t design_count_at =
        file_count_at + 4 + 7 + 8 + 3 + 16 + 8 + 2 + 2 + 16 + 6 + 42;
    const struct {
        std::uint16_t blocks;
        unsigned char in_the_file; // none past 255: 0 would say there are none
    } cases[] = {{1, 1}, {2, 2}, {255, 255}, {256, 255}, {300, 255}};
    for (const auto &c : cases) {
        std::vector<Record> records = {stitch(0, 0)};
        for (std::uint16_t k = 1; k < c.blocks; ++k) {
            records.push_back(change(k));
            records.push_back(stitch(tenths(k % 2), 0));
        }
        std::vector<EncodedThread> blocks;
        for (std::uint16_t k = 0; k < c.blocks; ++k) {
            blocks.push_back(thread(static_cast<unsigned char>(k), 0, 0));
        }
        const std::string file = vp3_file(records, blocks);
        const auto *p = reinterpret_cast<const unsigned char *>(file.data());
        EXPECT_EQ(p[file_count_at], c.in_the_file) << c.blocks;
        EXPECT_EQ(read_u16be(p + design_count_at), c.blocks) << c.blocks;
    }
}

TEST(Vp3Encoder, NoRecordIsPastTheLimitAndTheStepsAreEqual) {
    const struct {
        const char *name;
        RecordKind kind;
        std::int64_t dx, dy; // in 0.1 mm, from the origin
        std::int64_t limit;
        std::size_t steps;
    } cases[] = {
        {"a 400-unit move is one move record", RecordKind::jump, 400, 0, 32767, 1},
        {"a 300-unit stitch", RecordKind::stitch, 0, -300, 127, 3},
        {"127 fits one stitch record", RecordKind::stitch, 127, -127, 127, 1},
        {"-128 would be the escape: two", RecordKind::stitch, 0, 128, 127, 2},
        {"a move past a move record", RecordKind::jump, -40000, 32767, 32767, 2},
    };
    for (const auto &c : cases) {
        const std::vector<Record> records = {Record{tenths(c.dx), tenths(c.dy), c.kind, 0, 0}};
        const ReadBack back = read_back("hoop.vp3", vp3_file(records));
        EXPECT_EQ(steps_fault(back, 0, c.kind, c.dx, c.dy, c.limit, c.steps), "") << c.name;
    }
}

} // namespace
