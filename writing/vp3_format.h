// The byte layout of a Pfaff / Husqvarna Viking VP3 hoop file as the tool
// writes it: every tag, fixed field and limit of the format lives here. All
// of it is big-endian; a block's length counts the bytes after its length
// field to the block's end.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vp3 {

constexpr unsigned char signature[] = {0x25, 0x76, 0x73, 0x6D, 0x25, 0x00}; // "%vsm%"
constexpr char producer[] = "Produced by hoopjoin";

// The blocks: the file data holds the design, the design its colour
// blocks, each colour block its stitch data. A tag is 00 tt 00.
constexpr unsigned char file_tag = 0x02;
constexpr unsigned char design_tag = 0x03;
constexpr unsigned char colour_tag = 0x05;
constexpr unsigned char stitch_tag = 0x01;

// After the file's extents and record count: 00, the colour blocks, 0C,
// 00, the designs. The colour blocks are a byte there (the design block
// counts them in 16 bits).
constexpr unsigned char count_mark = 0x0C;
constexpr std::uint32_t designs = 1;
constexpr std::uint32_t most_blocks_in_file_count = 0xFF;
constexpr std::uint32_t most_blocks = 0xFFFF;

// The design block's fixed fields: three unknown bytes after its centre,
// and between its notes and its producer two marks, the identity as a 2 x 2
// transform in 1/4096 steps, and the marker "xxPP" 01 00.
constexpr std::size_t design_unknown = 3;
constexpr unsigned char design_marks[] = {0x64, 0x64};
constexpr std::int32_t transform_one = 4096;
constexpr unsigned char design_marker[] = {0x78, 0x78, 0x50, 0x50, 0x01, 0x00};

// A colour block's thread: a table of one colour (its RGB, then parts 0 and
// length 0), transition 0, thread type 5 and weight 40.
constexpr unsigned char colours_in_table = 1;
constexpr unsigned char transition = 0;
constexpr std::size_t table_entry_tail = 3; // parts (1 byte), length (2 bytes)
constexpr unsigned char thread_type = 5;
constexpr unsigned char thread_weight = 40;
// A narrow string's length is 16 bits.
constexpr std::size_t longest_string = 0xFFFF;

// The stitch data begins with these three bytes, which its length counts.
constexpr unsigned char stitch_prefix[] = {0x0A, 0xF6, 0x00};
// A colour block ends with a zero byte after its stitch data.
constexpr unsigned char block_end = 0x00;

// Records: a stitch is two signed bytes, dx and dy (y down); a move is
// 80 01, 16-bit dx and dy (y down), 80 02; a trim is 80 03.
constexpr unsigned char escape = 0x80;
constexpr unsigned char long_start = 0x01;
constexpr unsigned char long_end = 0x02;
constexpr unsigned char trim = 0x03;
// -128 would be the escape byte.
constexpr std::int64_t stitch_limit = 127;
constexpr std::int64_t move_limit = 32767;

// The headers are in micrometres, the records in 0.1 mm.
constexpr std::int64_t micrometres_per_unit = 100;

} // namespace vp3
