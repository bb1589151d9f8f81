// The DST encoder: what its files mean to the tool's own DST reader, the
// header a machine may check, and the records' limit.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "encoder_fixture.h"
#include "tools/format_writers.h"
#include "writing/dst_encoder.h"

using namespace encoded;
using writers::bytes;

namespace {

std::vector<RoundTrip> round_trips() {
    return plain_round_trips({
        // The reader keeps the cut's three jumps as jumps, though they come
        // back to where they began, and cuts at the third.
        trim_kept({stitch(0, 0), stitch(2 * mm, 0), jump(tenths(22), tenths(2)),
                   jump(tenths(18), tenths(-2)), trim(), jump(2 * mm, 0), jump(tenths(110), 0),
                   jump(20 * mm, 0), stitch(20 * mm, 0)}),
        trim_left_out(),
        // Three jumps in a row are a cut, to the reader as to machines.
        {"a 400-unit move is four equal jumps, and cuts",
         {stitch(0, 0), stitch(mm, 0), jump(41 * mm, 0), stitch(41 * mm, 0)},
         {stitch(0, 0), stitch(mm, 0), jump(tenths(110), 0), jump(tenths(210), 0), trim(),
          jump(tenths(310), 0), jump(41 * mm, 0), stitch(41 * mm, 0)}},
        {"three short jumps in a row cut too",
         {stitch(0, 0), jump(mm, 0), jump(2 * mm, 0), jump(3 * mm, mm), stitch(3 * mm, mm)},
         {stitch(0, 0), jump(mm, 0), jump(2 * mm, 0), trim(), jump(3 * mm, mm),
          stitch(3 * mm, mm)}},
        {"a long first move from the origin cuts nothing",
         {jump(30 * mm, 20 * mm), stitch(30 * mm, 20 * mm)},
         {jump(tenths(100), tenths(67)), jump(tenths(200), tenths(133)), jump(30 * mm, 20 * mm),
          stitch(30 * mm, 20 * mm)}},
    });
}

std::string encoded_dst(const RoundTrip &c) {
    const std::unique_ptr<FormatEncoder> encoder = make_dst_encoder(c.trims);
    return encoded::encode(*encoder, facts_of(c.given, blocks_for(c.given, c.colours)), c.given);
}

TEST(DstEncoder, TheFileMeansWhatTheRecordsSaid) {
    for (const RoundTrip &c : round_trips()) {
        const encoded::ReadBack got = encoded::read_back("hoop.dst", encoded_dst(c));
        expect_read(got, c.read, c.name);
        expect_placeholder_blocks(got, c);
    }
}

// Files of a few records to nearly as many as a hoop file holds: the file
// is built in a buffer that grows on the way, and no record is lost or
// moved where it does.
TEST(DstEncoder, FilesOfEverySizeReadBackWhole) {
    for (const int stitches : {1, 100, 5000, 30000, 65000}) {
        const RoundTrip c{"rows", sequences::rows(stitches), sequences::rows(stitches)};
        const std::vector<BlockRead> reads = block_reads(c.given, placeholder_read);
        EXPECT_EQ(
            first_mismatch(c.given, encoded::read_back("hoop.dst", encoded_dst(c)), reads, true),
            "")
            << stitches << " stitches";
    }
}

// The header's fields by their codes, each value as written.
std::map<std::string, std::string> header_fields(const std::string &bytes) {
    std::map<std::string, std::string> fields;
    const std::string text = bytes.substr(0, bytes.find('\x1a'));
    std::size_t at = 0;
    for (std::size_t end; (end = text.find('\r', at)) != std::string::npos; at = end + 1) {
        fields[text.substr(at, 3)] = text.substr(at + 3, end - at - 3);
    }
    return fields;
}

// "+  250", "-   20".
std::int64_t signed_value(const std::string &field) {
    return (field[0] == '-' ? -1 : 1) * std::stoll(field.substr(1));
}

// What a reader may check: the layout, and a header that agrees with the
// records.
TEST(DstEncoder, TheHeaderAgreesWithTheRecords) {
    for (const RoundTrip &c : round_trips()) {
        const std::string bytes = encoded_dst(c);
        ASSERT_GE(bytes.size(), 515u) << c.name;
        ASSERT_EQ((bytes.size() - 512) % 3, 0u) << c.name;
        EXPECT_EQ(bytes[124], '\x1a') << c.name;
        EXPECT_EQ(bytes.find_first_not_of(' ', 125), 512u) << c.name;
        EXPECT_EQ(bytes.substr(bytes.size() - 3), std::string("\0\0\xf3", 3)) << c.name;
        std::int64_t changes = 0;
        for (std::size_t at = 512; at < bytes.size(); at += 3) {
            EXPECT_EQ(bytes[at + 2] & 3, 3) << c.name << " at " << at;
            changes += bytes.compare(at, 3, std::string("\0\0\xc3", 3)) == 0;
        }
        // Every place the needle reaches, the start included, in 0.1 mm.
        std::int64_t x = 0, y = 0, min_x = 0, max_x = 0, min_y = 0, max_y = 0;
        for (const Record &r : encoded::read_back("hoop.dst", bytes).records) {
            if (moves_needle(r.kind)) {
                x = tenths_of_mm(r.x);
                y = tenths_of_mm(r.y);
                min_x = std::min(min_x, x), max_x = std::max(max_x, x);
                min_y = std::min(min_y, y), max_y = std::max(max_y, y);
            }
        }
        std::map<std::string, std::string> f = header_fields(bytes);
        EXPECT_EQ(std::stoll(f["ST:"]), static_cast<long long>((bytes.size() - 512) / 3)) << c.name;
        EXPECT_EQ(std::stoll(f["CO:"]), changes) << c.name;
        EXPECT_EQ(std::stoll(f["+X:"]), max_x) << c.name;
        EXPECT_EQ(std::stoll(f["-X:"]), -min_x) << c.name;
        EXPECT_EQ(std::stoll(f["+Y:"]), max_y) << c.name;
        EXPECT_EQ(std::stoll(f["-Y:"]), -min_y) << c.name;
        EXPECT_EQ(signed_value(f["AX:"]), x) << c.name;
        EXPECT_EQ(signed_value(f["AY:"]), y) << c.name;
    }
}

// Small files laid out by hand: the header's text, then the records.
TEST(DstEncoder, SmallFilesByteForByte) {
    const struct {
        const char *name, *label;
        std::vector<Record> given;
        std::string header, records;
    } cases[] = {
        {"two colours, +Y the top",
         "demo",
         {stitch(0, 0), stitch(tenths(30), tenths(10)), stitch(tenths(-20), tenths(50)), change(1),
          stitch(tenths(-20), tenths(50)), stitch(0, tenths(60))},
         "LA:demo            \r" // 0: the label, 16 characters
         "ST:      7\r"          // 20: the records, the end's included
         "CO:  1\r"              // 31: the colour changes
         "+X:   30\r"            // 38
         "-X:   20\r"            // 47: a magnitude
         "+Y:   60\r"            // 56: the top, y up
         "-Y:    0\r"            // 65: no record below the start
         "AX:+    0\r"           // 74: the end position
         "AY:+   60\r"           // 84
         "MX:+    0\r"           // 94
         "MY:+    0\r"           // 104
         "PD:******\r"           // 114
         "\x1a",                 // 124
         bytes({0x00, 0x00, 0x03, 0xa0, 0x05, 0x03, 0xa1, 0xa5, 0x0b, 0x00, 0x00,
                0xc3, 0x00, 0x00, 0x03, 0xaa, 0x05, 0x03, 0x00, 0x00, 0xf3})},
        {"a cut, then a move that ends left of and below the start",
         "cut",
         {stitch(tenths(-10), tenths(-5)), trim(), jump(tenths(-250), tenths(-5)),
          stitch(tenths(-250), tenths(-5))},
         "LA:cut             \r"
         "ST:      8\r"
         "CO:  0\r"
         "+X:    0\r"
         "-X:  250\r"
         "+Y:    0\r"
         "-Y:    7\r" // the cut's jumps reach 2 below
         "AX:-  250\r"
         "AY:-    5\r"
         "MX:+    0\r"
         "MY:+    0\r"
         "PD:******\r"
         "\x1a",
         bytes({0x9a, 0x80, 0x03,                                     // (-10, -5)
                0x42, 0x81, 0x83, 0x42, 0x42, 0x83, 0x42, 0x81, 0x83, // (2, 2) (-4, -4) (2, 2)
                0x08, 0x0a, 0x8b, 0x08, 0x0a, 0x8b,                   // (-120, 0) twice
                0x00, 0x00, 0x03, 0x00, 0x00, 0xf3})},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(c.header.size(), 125u) << c.name;
        EncodeFacts facts = facts_of(c.given);
        facts.label = c.label;
        const std::unique_ptr<FormatEncoder> encoder = make_dst_encoder();
        const std::string got = encoded::encode(*encoder, facts, c.given);
        EXPECT_EQ(got, c.header + std::string(512 - 125, ' ') + c.records) << c.name;
    }
}

std::vector<Record> changes(int n) {
    std::vector<Record> r = {stitch(0, 0)};
    for (int k = 1; k <= n; ++k) {
        r.push_back(change(k));
        r.push_back(stitch(0, 0));
    }
    return r;
}

// Fields a machine may read and no reader checks, where the records do not
// set them alone: each in its place, whatever it holds.
TEST(DstEncoder, HeaderFieldsKeepTheirPlaces) {
    const struct {
        const char *name, *label;
        std::vector<Record> given;
        std::size_t offset;
        std::string field;
    } cases[] = {
        {"a name past 8 characters keeps 8",
         "hoops for sale",
         {stitch(0, 0)},
         0,
         "LA:hoops fo        \r"},
        {"characters a machine may not take become _",
         "a:b\rc.\xc3\xa9",
         {stitch(0, 0)},
         0,
         "LA:a_b_c___        \r"},
        {"no name", "", {stitch(0, 0)}, 0, "LA:                \r"},
        {"a count past the field's digits is the most it holds", "", changes(1000), 31, "CO:999\r"},
        {"and the fields after it stay in place", "", changes(1000), 38, "+X:    0\r"},
        {"an extent of the most a field holds",
         "",
         {jump(tenths(99999), 0), stitch(tenths(99999), tenths(-99999))},
         38,
         "+X:99999\r-X:    0\r+Y:    0\r-Y:99999\rAX:+99999\rAY:-99999\r"},
    };
    for (const auto &c : cases) {
        EncodeFacts facts = facts_of(c.given);
        facts.label = c.label;
        const std::unique_ptr<FormatEncoder> encoder = make_dst_encoder();
        const std::string got = encoded::encode(*encoder, facts, c.given);
        EXPECT_EQ(got.substr(c.offset, c.field.size()), c.field) << c.name;
    }
}

// Each of the 243 values of a digit run, on either axis, reads back.
TEST(DstEncoder, EveryStepOfARecordReadsBack) {
    std::vector<Record> given;
    std::int32_t x = 0, y = 0;
    for (std::int32_t v = -121; v <= 121; ++v) {
        x += v;
        y += (v + 121 + 100) % 243 - 121;
        given.push_back(stitch(tenths(x), tenths(y)));
    }
    const std::unique_ptr<FormatEncoder> encoder = make_dst_encoder();
    const std::string bytes = encoded::encode(*encoder, facts_of(given), given);
    EXPECT_EQ(bytes.size(), 512 + 3 * (given.size() + 1));
    expect_read(encoded::read_back("hoop.dst", bytes), given, "every step");
}

// No record past the limit, long moves in equal steps.
TEST(DstEncoder, LongMovesAreEqualStepsWithinTheLimit) {
    expect_long_moves(
        long_moves(121), [] { return make_dst_encoder(); }, "hoop.dst", 121);
}

// One encoder for one file after another: each as a new encoder makes it.
TEST(DstEncoder, EachFileBeginsAfresh) {
    const std::unique_ptr<FormatEncoder> encoder = make_dst_encoder();
    for (const RoundTrip &c : round_trips()) {
        if (c.trims) {
            EXPECT_EQ(encoded::encode(*encoder, facts_of(c.given), c.given), encoded_dst(c))
                << c.name;
        }
    }
}

} // namespace
