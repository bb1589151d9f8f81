// The JEF encoder: its files read back by the tool's own JEF reader, its
// header against files built by hand as the format lays them out, its
// thread numbers, hoop codes and record limits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encoder_fixture.h"
#include "tools/format_writers.h"
#include "writing/jef_encoder.h"

using namespace encoded;
using writers::bytes;
using writers::u32le;

namespace {

// A block sewn in the exact chart colour of a Janome thread, so that the encoder's nearest-thread
// search gives the same number back and a test can expect it in the file. The pointer from
// jef_thread is followed unchecked, so the number must be one the chart holds.
EncodedThread janome(int number) {
    return EncodedThread{jef_thread(number)->colour, {}};
}

// For colours that are not the chart's own, where the test is about which thread the encoder
// picks. The fourth byte of the palette entry stays 0.
EncodedThread colour(unsigned char r, unsigned char g, unsigned char b) {
    return EncodedThread{PaletteEntry{{r, g, b, 0}}, {}};
}

// Chart numbers, used both to make the blocks and as the values expected in the file's thread
// table. ivory_white is the thread a nearly white block falls back to when white is already in the
// needle.
constexpr int red = 10, blue = 12, white = 2, ivory_white = 51;

// Red, blue, blue again (a stop), white.
const std::vector<EncodedThread> four_blocks = {janome(red), janome(blue), janome(blue),
                                                janome(white)};

// Facts and file come from the same records, so the extents in the header are those of what is
// encoded. The blocks given are what the thread table is made from. The default date is the
// encoder's own fixed one, which keeps files byte for byte comparable.
std::string jef_file(const std::vector<Record> &records,
                     const std::vector<EncodedThread> &blocks = four_blocks,
                     std::string_view date = jef::fixed_date) {
    const std::unique_ptr<FormatEncoder> encoder = make_jef_encoder(date);
    return encode(*encoder, facts_of(records, blocks), records);
}

// Reads the four bytes at a byte offset as an unsigned little-endian number. There is no bounds
// check, so the offset must lie at least four bytes before the end of the file. Fields that can be
// negative, such as the hoop rectangles, are cast to a signed type by the caller.
std::uint32_t field(const std::string &file, std::size_t at) {
    return read_u32le(reinterpret_cast<const unsigned char *>(file.data()) + at);
}

// What the reader finds of a block: the Janome thread of its colour, named
// as the chart names it.
BlockRead janome_read(int number) {
    // The reader is expected to give both colour and name, so a wrong thread number shows up even
    // where two colours would be hard to tell apart. The number must be on the chart, as the
    // pointer is followed at once.
    const ChartThread &t = *jef_thread(number);
    return BlockRead{t.colour, chart_name(t, "Janome")};
}

// Each case is encoded, read back and compared record by record and block by block. Trims are
// counted apart from that, because the reader infers them from the length of a move: a trim before
// a 2 mm move is not found again, while a 4 mm move without a trim is read as one.
TEST(JefEncoder, FilesReadBackAsTheRecordsGiven) {
    const struct {
        const char *name;
        std::vector<Record> records;
        // The trims the reader finds: it takes every move run of more than
        // 3 mm after a stitch for one, as machines cut there, and no other.
        int trims;
    } cases[] = {
        {"stitches off the grid", sequences::off_the_grid, 0},
        {"a jump sequence", sequences::jump_sequence, 0},
        {"a trim before a long move",
         {stitch(0, 0), stitch(tenths(20), 0), trim(), jump(tenths(250), tenths(-40)),
          stitch(tenths(250), tenths(-40))},
         1},
        // The cut is in the file (see the header fixture), but the reader
        // takes no move of 3 mm or less for one.
        {"a trim before a short move",
         {stitch(0, 0), stitch(tenths(20), 0), trim(), jump(tenths(40), 0), stitch(tenths(40), 0)},
         0},
        {"a long move without a trim",
         {stitch(0, 0), stitch(tenths(20), 0), jump(tenths(60), 0), stitch(tenths(60), 0)},
         1},
        {"colour changes, a stop between two blocks of one colour, a long move after a change",
         {stitch(0, 0), stitch(tenths(10), 0), change(1), stitch(tenths(10), tenths(10)), change(2),
          stitch(tenths(20), tenths(10)), change(3), jump(tenths(-300), tenths(200)),
          stitch(tenths(-300), tenths(201))},
         0},
        {"a 400-unit move and a 300-unit stitch", sequences::long_move_and_stitch, 0},
        {"negative moves and stitches", sequences::negative, 0},
        {"jumps that do not move the needle", sequences::standing_jumps, 0},
    };
    // Indexed by block, in the order of four_blocks, which every case here is encoded with. A case
    // may therefore hold three colour changes at most; a fourth would index past the end.
    const std::vector<int> numbers = {red, blue, blue, white};
    for (const auto &c : cases) {
        const ReadBack back = read_back("hoop.jef", jef_file(c.records));
        const std::vector<BlockRead> reads =
            block_reads(c.records, [&](std::size_t k) { return janome_read(numbers[k]); });
        EXPECT_EQ(first_mismatch(c.records, back, reads, false), "") << c.name;
        EXPECT_EQ(trims_read(back), c.trims) << c.name;
    }
}

// Files of a few records to nearly as many as a hoop file holds: the file
// is built in a buffer that grows on the way, and no record is lost or
// moved where it does.
TEST(JefEncoder, FilesOfEverySizeReadBackWhole) {
    // The sizes run from a single stitch to 65000, so both a file that hardly needs its buffer to
    // grow and one that makes it grow many times are covered.
    for (const int stitches : {1, 100, 10000, 40000, 65000}) {
        const std::vector<Record> records = sequences::rows(stitches);
        const ReadBack back = read_back("hoop.jef", jef_file(records));
        // The rows are one block, and the first of the default blocks is red, so red is the answer
        // whatever block is asked for.
        const std::vector<BlockRead> reads =
            block_reads(records, [](std::size_t) { return janome_read(red); });
        EXPECT_EQ(first_mismatch(records, back, reads, false), "") << stitches << " stitches";
    }
}

// Every field of a small file: a jump, a stitch, a trim before a move that
// takes two records, a colour change and a stop. Its extents are those
// from the origin (200 left, 30 right), not half its size.
TEST(JefEncoder, HeaderAndRecordsAreLaidOutAsTheFormatHasThem) {
    // Traced in tenths of a millimetre: the needle goes to (10, 20), then (30, -10), and the long
    // move to (-200, -10) is 230 to the left. The last three stitches end at (-200, 5), (-190, 5)
    // and (-190, 15).
    const std::vector<Record> records = {jump(tenths(10), tenths(20)),
                                         stitch(tenths(30), tenths(-10)),
                                         trim(),
                                         jump(tenths(-200), tenths(-10)),
                                         stitch(tenths(-200), tenths(5)),
                                         change(1),
                                         stitch(tenths(-190), tenths(5)),
                                         change(2),
                                         stitch(tenths(-190), tenths(15))};
    // The first field is where the stitches start: the fixed 0x74 bytes plus two tables of four
    // bytes for each of the 3 threads. The 17 counts byte pairs, the end mark included, as the
    // data below is 34 bytes long. Each rectangle is the hoop's reach less the extent on that
    // side: for hoop A, 550 - 200 = 350 on the left and 550 - 20 = 530 at the top. The second blue
    // block is a stop, so its thread entry is 0.
    const std::string header =
        u32le(0x74 + 8 * 3) + u32le(0x0A) + "20240102030405" + bytes({0, 0}) + u32le(3) +
        u32le(17) + u32le(0) +                              // threads, units, hoop A
        u32le(200) + u32le(20) + u32le(30) + u32le(10) +    // extents
        u32le(350) + u32le(530) + u32le(520) + u32le(540) + // hoop A
        u32le(50) + u32le(230) + u32le(220) + u32le(240) +  // hoop C
        u32le(500) + u32le(980) + u32le(670) + u32le(990) + // hoop B
        u32le(500) + u32le(980) + u32le(670) + u32le(990) + // the fourth
        u32le(red) + u32le(blue) + u32le(0) + u32le(13) + u32le(13) + u32le(13);
    // A plain stitch is two signed bytes, and 0x80 marks a record with a code after it. The stitch
    // from (10, 20) to (30, -10) is +20, -30, hence 14 E2. The move of -230 does not fit in a
    // signed byte and goes as two of -115, which is 8D. A change and a stop are written alike;
    // only the thread table tells them apart.
    const std::string data = bytes({0x80, 0x02, 0x0A, 0x14, // the jump
                                    0x14, 0xE2,             // the stitch
                                    0x80, 0x02, 0x00, 0x00, // the trim
                                    0x80, 0x02, 0x8D, 0x00, 0x80, 0x02, 0x8D, 0x00,
                                    0x00, 0x0F, 0x80, 0x01, 0x00, 0x00, 0x0A, 0x00, // change
                                    0x80, 0x01, 0x00, 0x00, 0x00, 0x0A,             // stop
                                    0x80, 0x10});
    EXPECT_EQ(jef_file(records, {janome(red), janome(blue), janome(blue)}, "20240102030405"),
              header + data);
}

// A date is taken only if it is exactly fourteen digits. One digit short, one too many or a letter
// at the end each give the fixed date, so the field keeps its width and the fields after it stay
// in place.
TEST(JefEncoder, TheDateIsWrittenAsGivenOrFixed) {
    const std::pair<const char *, const char *> cases[] = {
        {"20240102030405", "20240102030405"},
        {"2024010203040", jef::fixed_date},
        {"202401020304051", jef::fixed_date},
        {"2024010203040x", jef::fixed_date},
    };
    for (const auto &[given, written] : cases) {
        const std::string file = jef_file({stitch(0, 0)}, four_blocks, given);
        EXPECT_EQ(file.substr(jef::date_at, jef::date_size), written) << given;
    }
}

TEST(JefEncoder, TheHoopCodeAndRectanglesAreThoseOfTheHoopsTheExtentsFit) {
    // A hoop that the design does not fit on even one side has all four of its distances set to
    // -1, not just the side that is over. With 551 to the right, hoop A is out altogether, while
    // hoop B still has 700 - 551 = 149 there. A distance of 0 still fits.
    const std::int32_t out = -1;
    const struct {
        const char *name;
        std::int64_t left, top, right, bottom; // in 0.1 mm from the origin
        std::uint32_t code;
        bool held;
        std::vector<std::int32_t> rectangles; // A, C, B, the fourth
    } cases[] = {
        {"within hoop C: hoop A still",
         250,
         250,
         250,
         250,
         0,
         true,
         {300, 300, 300, 300, 0, 0, 0, 0, 450, 750, 450, 750, 450, 750, 450, 750}},
        {"to the edges of hoop A",
         550,
         550,
         550,
         550,
         0,
         true,
         {0, 0, 0, 0, out, out, out, out, 150, 450, 150, 450, 150, 450, 150, 450}},
        {"a unit past hoop A: hoop B",
         100,
         300,
         551,
         200,
         2,
         true,
         {out, out, out, out, out, out, out, out, 600, 700, 149, 800, 600, 700, 149, 800}},
        {"to the edges of hoop B",
         700,
         1000,
         700,
         1000,
         2,
         true,
         {out, out, out, out, out, out, out, out, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"a unit wider than hoop B: the 200 x 200 hoop", 701, 20, 10, 30, 4, true,
         std::vector<std::int32_t>(16, out)},
        {"larger than every hoop", 0, 0, 1001, 0, 0xFFFFFFFF, false,
         std::vector<std::int32_t>(16, out)},
    };
    for (const auto &c : cases) {
        // Two records are enough to span the wanted extents: the move goes to the lower left
        // corner and the stitch to the upper right. The y axis points up in the records, so the
        // bottom extent is the negative one.
        const std::vector<Record> records = {jump(tenths(-c.left), tenths(-c.bottom)),
                                             stitch(tenths(c.right), tenths(c.top))};
        const std::string file = jef_file(records);
        EXPECT_EQ(field(file, jef::hoop_code_at), c.code) << c.name;
        const std::vector<std::uint32_t> extents = {
            field(file, jef::extents_at), field(file, jef::extents_at + 4),
            field(file, jef::extents_at + 8), field(file, jef::extents_at + 12)};
        // The header keeps extents as distances from the origin in the order left, top, right,
        // bottom, all positive here, although the left and bottom coordinates themselves are
        // negative.
        EXPECT_EQ(extents, (std::vector<std::uint32_t>{static_cast<std::uint32_t>(c.left),
                                                       static_cast<std::uint32_t>(c.top),
                                                       static_cast<std::uint32_t>(c.right),
                                                       static_cast<std::uint32_t>(c.bottom)}))
            << c.name;
        std::vector<std::int32_t> rectangles;
        // Walks every field from the first rectangle to the end of the fixed header, so that
        // comparing the vectors also checks that there are exactly sixteen of them.
        for (std::size_t at = jef::rectangles_at; at < jef::header_size; at += 4) {
            rectangles.push_back(static_cast<std::int32_t>(field(file, at)));
        }
        EXPECT_EQ(rectangles, c.rectangles) << c.name;
        // What the caller is told is what the file holds.
        const JefHoop hoop = jef_hoop(facts_of(records, {}).extent);
        EXPECT_EQ(hoop.code, c.code) << c.name;
        EXPECT_EQ(hoop.held, c.held) << c.name;
    }
}

// Two neighbouring blocks of different colours must never share a number, since the operator would
// then see no change of thread. Two neighbouring blocks of the same colour are a stop and get
// entry 0, but the thread stays in the needle and still counts as the one before for the next
// block.
TEST(JefEncoder, EachBlockTakesItsNearestThreadButNeverTheOneBefore) {
    // Two different colours that are both nearest to white. They have to differ: the same colour
    // twice in a row would be taken for a stop and written as 0, and the case where white is taken
    // again after ivory white could not be shown.
    const PaletteEntry near_white{{255, 255, 250, 0}}, nearer_white{{255, 255, 252, 0}};
    const struct {
        const char *name;
        std::vector<EncodedThread> blocks;
        std::vector<std::int32_t> numbers;
    } cases[] = {
        {"the chart's own colours", {janome(red), janome(blue), janome(white)}, {red, blue, white}},
        {"a colour near one of the chart's", {colour(250, 5, 5)}, {red}},
        {"a stop is entry 0", {janome(red), janome(red), janome(blue)}, {red, 0, blue}},
        {"a colour whose nearest is the thread before takes its next nearest",
         {janome(white), EncodedThread{near_white, {}}},
         {white, ivory_white}},
        {"and the next block may take it again",
         {janome(white), EncodedThread{near_white, {}}, EncodedThread{nearer_white, {}}},
         {white, ivory_white, white}},
        {"a block after a stop never takes the thread in the needle",
         {janome(white), janome(white), EncodedThread{near_white, {}}},
         {white, 0, ivory_white}},
        {"blocks apart may share a thread",
         {janome(white), janome(red), EncodedThread{near_white, {}}},
         {white, red, white}},
    };
    for (const auto &c : cases) {
        // One stitch for each block with a change between, so the records hold as many blocks as
        // there are colours.
        std::vector<Record> records = {stitch(0, 0)};
        for (std::uint16_t k = 1; k < c.blocks.size(); ++k) {
            records.push_back(change(k));
            records.push_back(stitch(tenths(k), 0));
        }
        const std::string file = jef_file(records, c.blocks);
        const std::size_t n = c.numbers.size();
        // An assertion that stops the test, because the loop below uses this count to find its way
        // through the two tables.
        ASSERT_EQ(field(file, jef::thread_count_at), n) << c.name;
        EXPECT_EQ(field(file, jef::stitch_offset_at), jef::header_size + 8 * n) << c.name;
        std::vector<std::int32_t> numbers, types;
        // The tables stand one after the other, not interleaved: first all n thread numbers, then
        // all n thread types. With three threads the types start 12 bytes after the numbers.
        for (std::size_t k = 0; k < n; ++k) {
            numbers.push_back(static_cast<std::int32_t>(field(file, jef::header_size + 4 * k)));
            types.push_back(static_cast<std::int32_t>(field(file, jef::header_size + 4 * (n + k))));
        }
        EXPECT_EQ(numbers, c.numbers) << c.name;
        EXPECT_EQ(types, std::vector<std::int32_t>(n, 0x0D)) << c.name;
    }
}

// The number of steps follows from the longer axis and the limit of 127: 400 / 127 is a little
// over 3, so 4 steps of 100. For (-255, 254) the y axis alone would fit in 2, but x needs 3, and
// both axes are divided alike. -128 is the byte 0x80, which marks a record with a code, so it
// can't be a distance.
TEST(JefEncoder, NoRecordIsPastTheLimitAndTheStepsAreEqual) {
    const struct {
        const char *name;
        RecordKind kind;
        std::int64_t dx, dy; // in 0.1 mm, from the origin
        std::size_t steps;
    } cases[] = {
        {"a 400-unit move", RecordKind::jump, 400, 0, 4},
        {"a 300-unit stitch", RecordKind::stitch, 0, -300, 3},
        {"127 fits one record", RecordKind::stitch, 127, -127, 1},
        {"-128 would be the escape: two", RecordKind::stitch, -128, 0, 2},
        {"long on both axes", RecordKind::jump, -255, 254, 3},
    };
    for (const auto &c : cases) {
        // A single record from the origin, so its coordinates are also the distance that has to be
        // divided.
        const std::vector<Record> records = {Record{tenths(c.dx), tenths(c.dy), c.kind, 0, 0}};
        const ReadBack back = read_back("hoop.jef", jef_file(records));
        EXPECT_EQ(steps_fault(back, 0, c.kind, c.dx, c.dy, jef::step_limit, c.steps), "") << c.name;
    }
}

} // namespace
