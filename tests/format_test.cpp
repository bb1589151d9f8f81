/*
 * Pins down the byte-level helpers for design files: little-endian integers, whole stitch records
 * and the merged header's offsets. Records go through encode_record and back through
 * decode_record, and two raw bytes are checked in between, since a matching error in both
 * directions would survive the round trip.
 */
#include <gtest/gtest.h>

#include <climits>

#include "design/pcs_format.h"

namespace {

TEST(ByteOrder, FieldsAreLittleEndianWithTheTopBitAsSign) {
    const unsigned char bytes[] = {0x01, 0x80, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0x80};
    EXPECT_EQ(read_u16le(bytes), 0x8001);
    EXPECT_EQ(read_i16le(bytes), -32767);
    EXPECT_EQ(read_u32le(bytes), 0x7FFF8001u);
    EXPECT_EQ(read_i32le(bytes + 4), INT_MIN);
    EXPECT_EQ(read_i16le(bytes + 2), 0x7FFF);
}

TEST(Records, EncodeAndDecodeEveryField) {
    const StitchRecord cases[] = {
        {0, 0, 0}, {INT_MIN, INT_MAX, 4}, {-1, 1, 3}, {0x12345678, -0x12345678, 255}};
    for (const StitchRecord &r : cases) {
        unsigned char bytes[pcs::record_size];
        encode_record(bytes, r);
        EXPECT_EQ(bytes[0], static_cast<unsigned char>(r.x & 0xFF));
        EXPECT_EQ(bytes[7], static_cast<unsigned char>((static_cast<unsigned>(r.y) >> 24)));
        const StitchRecord back = decode_record(bytes);
        EXPECT_EQ(back.x, r.x);
        EXPECT_EQ(back.y, r.y);
        EXPECT_EQ(back.command, r.command);
    }
}

TEST(Layout, MergedHeaderOffsetsFollowFromSixteenEntries) {
    // 68 is 4 bytes plus sixteen entries of 4; the 2-byte count brings it to 70.
    EXPECT_EQ(pcs::merged_count_offset, 68u);
    EXPECT_EQ(pcs::merged_header_size, 70u);
    EXPECT_EQ(sizeof(PaletteEntry), pcs::palette_entry_size);
}

} // namespace
