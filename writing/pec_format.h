// The byte layout of the Brother files as they are written: the PEC block
// (its header, stitch list and thumbnails), the stand-alone PEC file that
// holds it, and the version 1 PES file of one object that points to it.
// Every offset, size and limit of the writing lives here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pec {

constexpr char pec_signature[] = "#PEC0001";
constexpr char pes_signature[] = "#PES0001";
constexpr std::size_t signature_size = 8;

// The block's header, from the start of the block (its `LA:`).
constexpr char label_mark[] = "LA:";
constexpr std::size_t label_offset = 3;
constexpr std::size_t label_size = 16;
constexpr std::size_t label_end_offset = 0x13;
constexpr unsigned char label_end = 0x0D;
constexpr std::size_t fixed_mark_offset = 0x20;
constexpr unsigned char fixed_mark[] = {0xFF, 0x00};
constexpr std::size_t thumbnail_size_offset = 0x22;
constexpr std::size_t colour_count_offset = 0x30;
constexpr std::size_t colour_list_offset = 0x31;
constexpr std::size_t section_offset = 0x200;
constexpr std::size_t section_size_offset = 0x202; // u24, counted from the section
constexpr std::size_t section_mark_offset = 0x205;
constexpr unsigned char section_mark[] = {0x31, 0xFF, 0xF0};
constexpr std::size_t width_offset = 0x208;
constexpr std::size_t height_offset = 0x20A;
constexpr std::size_t constant_a_offset = 0x20C;
constexpr std::size_t constant_b_offset = 0x20E;
constexpr std::size_t stitch_list_offset = 0x210;
constexpr std::uint16_t constant_a = 0x01E0;
constexpr std::uint16_t constant_b = 0x01B0;
constexpr unsigned char header_fill = 0x20;

// The count byte holds the entries less one, 0xFF being none: at most 255
// colour blocks have an entry of their own.
constexpr unsigned char no_colours = 0xFF;
constexpr std::size_t most_colour_entries = 255;
// The palette the entries index, numbered from 1.
constexpr int palette_threads = 64;

// The stitch list: each axis 7 bits, or 12 bits two's complement with flags.
constexpr std::int64_t short_least = -64, short_most = 63;
constexpr std::int64_t record_limit = 2047;
constexpr std::uint32_t short_bits = 0x7F;
constexpr std::uint32_t long_bits = 0xFFF;
constexpr unsigned char long_form = 0x80;
constexpr unsigned char trim_flag = 0x20;
constexpr unsigned char jump_flag = 0x10;
constexpr unsigned char change_byte = 0xFE;
constexpr unsigned char change_second = 0xB0;
// The third byte of a colour change: 2, 1, 2, 1 ... from the first change.
constexpr unsigned char change_first_tag = 2, change_second_tag = 1;
constexpr unsigned char end_byte = 0xFF;

// Thumbnails: one bit a pixel, bit 0 the leftmost, rows top to bottom; the
// whole design first, then one per colour entry.
constexpr int thumbnail_width = 48, thumbnail_height = 38;
constexpr std::size_t thumbnail_row_bytes = thumbnail_width / 8;
constexpr std::size_t thumbnail_bytes = thumbnail_row_bytes * thumbnail_height;
// The frame's lines: the rows and columns they lie on and their extent,
// which is also the area the stitches are scaled into, clear of the frame.
constexpr int frame_top = 1, frame_bottom = 36, frame_left = 1, frame_right = 46;
constexpr int inner_left = 4, inner_right = 43, inner_top = 4, inner_bottom = 33;

// The version 1 PES file of one CEmbOne object with its CSewSeg.
constexpr std::size_t pec_offset_field = 8;
// The hoop at 12: 100 x 100 or 130 x 180 mm (width by height).
constexpr std::uint16_t hoop_100_by_100 = 0, hoop_130_by_180 = 1;
constexpr int small_hoop_mm_w = 100, small_hoop_mm_h = 100;
constexpr int large_hoop_mm_w = 130, large_hoop_mm_h = 180;
constexpr std::uint16_t settings = 1;
constexpr std::uint16_t object_count = 1;
constexpr unsigned char more_blocks[] = {0xFF, 0xFF, 0x00, 0x00};
constexpr char emb_one[] = "CEmbOne";
constexpr char sew_seg[] = "CSewSeg";
// The object's transform is a move by (tx, ty) of the centred coordinates.
constexpr std::int64_t transform_move = 1000;
constexpr std::uint16_t object_tag = 1;
constexpr std::size_t object_gap = 8;
constexpr std::uint16_t segment_stitches = 0, segment_jump = 1;
constexpr std::uint16_t segment_separator = 0x8003;
constexpr std::size_t most_segment_points = 0xFFFF;
constexpr std::size_t most_segments = 0xFFFF;
constexpr std::size_t no_more_blocks = 4;

} // namespace pec
