// The layout of a Tajima DST file as it is written: a 512-byte header of
// text fields of fixed widths, each ending in a carriage return, then
// 3-byte records of balanced-ternary displacements in 0.1 mm, y up.
#pragma once

#include <cstddef>

namespace dst_file {

constexpr std::size_t header_size = 512;
constexpr std::size_t record_size = 3;

// The header's fields, in this order, each its code, its value and a CR.
constexpr char field_end = '\r';
constexpr char header_end = 0x1A; // after the last field; spaces follow
constexpr char header_pad = ' ';
// The label field holds 16 characters, but machines keep no more than 8.
constexpr std::size_t label_field = 16;
constexpr std::size_t label_kept = 8;
// The digits of each number, right-aligned and padded with spaces; the
// end position's numbers have a sign before them.
constexpr int count_digits = 7;                    // ST: the records, the end's included
constexpr int changes_digits = 3;                  // CO: the colour changes
constexpr int extent_digits = 5;                   // +X -X +Y -Y: the extents, as magnitudes
constexpr int end_digits = 5;                      // AX AY: the end position; MX MY: 0
constexpr const char *no_previous_file = "******"; // PD: one file alone

// Each axis of a record is five balanced-ternary digits, one bit for +w and
// one for -w of each weight w, so a record moves at most 1 + 3 + 9 + 27 + 81.
constexpr int max_step = 121;
constexpr int digits = 5;
constexpr int weights[digits] = {1, 3, 9, 27, 81};
struct Digit {
    int byte, plus_bit, minus_bit;
};
constexpr Digit x_digits[digits] = {{0, 0, 1}, {1, 0, 1}, {0, 2, 3}, {1, 2, 3}, {2, 2, 3}};
constexpr Digit y_digits[digits] = {{0, 7, 6}, {1, 7, 6}, {0, 5, 4}, {1, 5, 4}, {2, 5, 4}};

// The third byte's kinds: its two low bits are set in every record.
constexpr unsigned char stitch_kind = 0x03;
constexpr unsigned char jump_kind = 0x83;
constexpr unsigned char colour_change_kind = 0xC3; // also a stop: DST tells them not apart
constexpr unsigned char end_kind = 0xF3;           // the last record: 00 00 F3

// DST has no trim: machines cut at three jumps in a row, so a cut is three
// jumps that end where they began.
constexpr int trim_jumps[3][2] = {{2, 2}, {-4, -4}, {2, 2}};

} // namespace dst_file
