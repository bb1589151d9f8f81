// The byte layout of a Pfaff / Husqvarna Viking VP3 file that the reader
// and the writer share: its signature, its blocks' tags, the fixed fields
// the reader passes over, the stitch data's prefix and the records. All of
// it is big-endian; a block's length counts the bytes after its length
// field to the block's end.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vp3 {

constexpr unsigned char signature[] = {0x25, 0x76, 0x73, 0x6D, 0x25, 0x00}; // "%vsm%"

// The blocks: the file data holds the designs, a design its colour
// blocks, each colour block its stitch data. A tag is 00 tt 00.
constexpr unsigned char file_tag = 0x02;
constexpr unsigned char design_tag = 0x03;
constexpr unsigned char colour_tag = 0x05;
constexpr unsigned char stitch_tag = 0x01;

// Extents are four 32-bit fields, and so is a 2 x 2 transform.
constexpr std::size_t extents_size = 4 * 4;
constexpr std::size_t transform_size = 4 * 4;

// The file data after its notes: its extents and record count (32 bits);
// then 00, the colour blocks in a byte, 0C, 00, the designs in a byte.
constexpr unsigned char count_mark = 0x0C;
constexpr std::size_t counts_size = 5;
constexpr std::size_t file_data_to_design = extents_size + 4 + counts_size;

// A design block: its centre, three unknown bytes, its extents around the
// centre and its width and height; its notes; two marks, the transform
// and the marker "xxPP" 01 00; its producer; its colour blocks in 16 bits.
constexpr std::size_t design_unknown = 3;
constexpr unsigned char design_marks[] = {0x64, 0x64};
constexpr unsigned char design_marker[] = {0x78, 0x78, 0x50, 0x50, 0x01, 0x00};
constexpr std::size_t design_to_notes = design_unknown + extents_size + 2 * 4;
constexpr std::size_t design_to_producer =
    sizeof design_marks + transform_size + sizeof design_marker;

// The stitch data begins with these three bytes, which its length counts.
constexpr unsigned char stitch_prefix[] = {0x0A, 0xF6, 0x00};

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
