// The EXP encoder: what its files mean to the tool's own EXP reader, their
// bytes, and the records' limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encoder_fixture.h"
#include "tools/format_writers.h"
#include "writing/exp_encoder.h"

using namespace encoded;
using writers::bytes;

namespace {

std::vector<RoundTrip> round_trips() {
    return plain_round_trips({
        trim_kept({stitch(0, 0), stitch(2 * mm, 0), trim(), jump(tenths(110), 0), jump(20 * mm, 0),
                   stitch(20 * mm, 0)}),
        trim_left_out(),
        {"a 400-unit move is four equal jumps",
         {stitch(0, 0), stitch(mm, 0), jump(41 * mm, -2 * mm), stitch(41 * mm, -2 * mm)},
         {stitch(0, 0), stitch(mm, 0), jump(tenths(110), tenths(-5)),
          jump(tenths(210), tenths(-10)), jump(tenths(310), tenths(-15)), jump(41 * mm, -2 * mm),
          stitch(41 * mm, -2 * mm)}},
        // The stitch of nothing moves nothing after it.
        {"after jumps the needle first goes down where they landed",
         {stitch(0, 0), jump(5 * mm, 0), jump(5 * mm + 70, -mm), stitch(6 * mm, mm),
          stitch(7 * mm, mm)},
         {stitch(0, 0), jump(5 * mm, 0), jump(5 * mm + 70, -mm), stitch(5 * mm + 70, -mm),
          stitch(6 * mm, mm), stitch(7 * mm, mm)}},
        {"and after a colour change that follows them",
         {stitch(0, 0), jump(5 * mm, 0), change(1), stitch(6 * mm, 0)},
         {stitch(0, 0), jump(5 * mm, 0), change(1), stitch(5 * mm, 0), stitch(6 * mm, 0)}},
    });
}

std::string encoded_exp(const std::vector<Record> &given, bool trims = true,
                        const std::vector<PaletteEntry> &colours = {}) {
    const std::unique_ptr<FormatEncoder> encoder = make_exp_encoder(trims);
    return encoded::encode(*encoder, facts_of(given, blocks_for(given, colours)), given);
}

TEST(ExpEncoder, TheFileMeansWhatTheRecordsSaid) {
    for (const RoundTrip &c : round_trips()) {
        const encoded::ReadBack got =
            encoded::read_back("hoop.exp", encoded_exp(c.given, c.trims, c.colours));
        expect_read(got, c.read, c.name);
        expect_placeholder_blocks(got, c);
    }
}

// Files of a few records to nearly as many as a hoop file holds: the file
// is built in a buffer that grows on the way, and no record is lost or
// moved where it does.
TEST(ExpEncoder, FilesOfEverySizeReadBackWhole) {
    for (const int stitches : {1, 100, 5000, 30000, 65000}) {
        const std::vector<Record> records = sequences::rows(stitches);
        const std::vector<BlockRead> reads = block_reads(records, placeholder_read);
        EXPECT_EQ(first_mismatch(records, encoded::read_back("hoop.exp", encoded_exp(records)),
                                 reads, true),
                  "")
            << stitches << " stitches";
    }
}

// What a reader may check: records of two bytes, or four behind 80 and a
// command machines know, a trim's last two being 07 00.
TEST(ExpEncoder, EveryCommandIsOneMachinesKnow) {
    for (const RoundTrip &c : round_trips()) {
        const std::string bytes = encoded_exp(c.given, c.trims);
        EXPECT_EQ(bytes.size() % 2, 0u) << c.name;
        for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
            if (bytes[at] != '\x80') {
                continue;
            }
            const char code = bytes[at + 1];
            EXPECT_TRUE(code == '\x01' || code == '\x04' || code == '\x80')
                << c.name << " at " << at;
            ASSERT_LE(at + 4, bytes.size()) << c.name;
            if (code == '\x80') {
                EXPECT_EQ(bytes.substr(at + 2, 2), std::string("\x07\x00", 2)) << c.name;
            }
            at += 2;
        }
    }
}

// Small files laid out by hand.
TEST(ExpEncoder, SmallFilesByteForByte) {
    const struct {
        const char *name;
        std::vector<Record> given;
        bool trims;
        std::string bytes;
    } cases[] = {
        {"stitches, a trim, jumps and a colour change",
         {stitch(0, 0), stitch(tenths(30), tenths(10)), trim(), jump(tenths(130), tenths(10)),
          stitch(tenths(135), tenths(-20)), change(1), jump(tenths(140), tenths(-20)),
          stitch(tenths(140), tenths(-20))},
         true,
         bytes({0x00, 0x00, 0x1e, 0x0a,             // (0, 0), (30, 10)
                0x80, 0x80, 0x07, 0x00,             // the trim
                0x80, 0x04, 0x64, 0x00, 0x00, 0x00, // a jump, and down where it landed
                0x05, 0xe2,                         // (+5, -30)
                0x80, 0x01, 0x00, 0x00,             // the colour change
                0x80, 0x04, 0x05, 0x00,             // a jump
                0x00, 0x00})},                      // the stitch there
        {"a step of -128 is two, a trim left out",
         {stitch(tenths(-127), tenths(127)), stitch(tenths(-255), tenths(-1)), trim(),
          jump(tenths(-255), tenths(-301)), stitch(tenths(-250), tenths(-301))},
         false,
         bytes({0x81, 0x7f,                                     // (-127, 127)
                0xc0, 0xc0, 0xc0, 0xc0,                         // (-64, -64) twice
                0x80, 0x04, 0x00, 0x9c, 0x80, 0x04, 0x00, 0x9c, // (0, -100) three times
                0x80, 0x04, 0x00, 0x9c, 0x00, 0x00,             // and down where they landed
                0x05, 0x00})},
        {"no records, no bytes", {}, true, ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(encoded_exp(c.given, c.trims), c.bytes) << c.name;
    }
}

// No record past the limit, long moves in equal steps.
TEST(ExpEncoder, LongMovesAreEqualStepsWithinTheLimit) {
    std::vector<LongMove> moves = long_moves(127);
    // -128 would be the escape; as a jump it would be no harm, but the
    // limit is one for both.
    moves.push_back({"a stitch of -128", stitch(5 * mm - tenths(128), 5 * mm)});
    moves.push_back({"a jump of -128", jump(5 * mm, 5 * mm - tenths(128))});
    expect_long_moves(
        moves, [] { return make_exp_encoder(); }, "hoop.exp", 127);
}

// One encoder for one file after another: each as a new encoder makes it.
TEST(ExpEncoder, EachFileBeginsAfresh) {
    const std::unique_ptr<FormatEncoder> encoder = make_exp_encoder();
    for (const RoundTrip &c : round_trips()) {
        if (c.trims) {
            EXPECT_EQ(encoded::encode(*encoder, facts_of(c.given), c.given),
                      encoded_exp(c.given, c.trims))
                << c.name;
        }
    }
}

} // namespace
