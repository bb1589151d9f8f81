// What only the writer of the Brother files needs: the PEC header's fixed
// fields and its thumbnails, and the version 1 PES file of one object that
// points to the block. What the reader shares is in design/pec_format.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "design/pec_format.h"

namespace pec {

// The version 1 signature the writer gives a PES file.
constexpr char pes_signature[] = "#PES0001";

// The block's header, from the start of the block: the label after its
// mark, and the fields the reader passes over.
constexpr std::size_t label_offset = 3;
constexpr std::size_t label_size = 16;
constexpr std::size_t label_end_offset = 0x13;
constexpr unsigned char label_end = 0x0D;
constexpr std::size_t fixed_mark_offset = 0x20;
constexpr unsigned char fixed_mark[] = {0xFF, 0x00};
constexpr std::size_t thumbnail_size_offset = 0x22;
constexpr std::size_t section_mark_offset = 0x205;
constexpr unsigned char section_mark[] = {0x31, 0xFF, 0xF0};
constexpr std::size_t width_offset = 0x208;
constexpr std::size_t height_offset = 0x20A;
constexpr std::size_t constant_a_offset = 0x20C;
constexpr std::size_t constant_b_offset = 0x20E;
constexpr std::uint16_t constant_a = 0x01E0;
constexpr std::uint16_t constant_b = 0x01B0;
constexpr unsigned char header_fill = 0x20;

// The count byte holds the entries less one: at most 255 colour blocks
// have an entry of their own.
constexpr std::size_t most_colour_entries = 255;
// The palette the entries index, numbered from 1.
constexpr int palette_threads = 64;

// Thumbnails: one bit a pixel, bit 0 the leftmost, rows top to bottom; the
// whole design first, then one per colour entry.
constexpr int thumbnail_width = 48, thumbnail_height = 38;
constexpr std::size_t thumbnail_row_bytes = thumbnail_width / 8;
constexpr std::size_t thumbnail_bytes = thumbnail_row_bytes * thumbnail_height;
// The frame's lines: the rows and columns they lie on and their extent,
// which is also the area the stitches are scaled into, clear of the frame.
constexpr int frame_top = 1, frame_bottom = 36, frame_left = 1, frame_right = 46;
constexpr int inner_left = 4, inner_right = 43, inner_top = 4, inner_bottom = 33;

// The version 1 PES file of one CEmbOne object with its CSewSeg, after
// the offset of its block. The hoop at 12: 100 x 100 or 130 x 180 mm (width by height).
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
