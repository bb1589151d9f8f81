// The byte layout of a Tajima DST file that the reader and the writer
// share: a 512-byte header of text fields, each ending in a carriage
// return, then 3-byte records of balanced-ternary displacements in 0.1 mm,
// y up.
#pragma once

#include <cstddef>

namespace dst {

constexpr std::size_t header_size = 512;
constexpr std::size_t record_size = 3;

// The header's fields, each its code, its value and a CR; the last is
// followed by this byte.
constexpr char field_end = '\r';
constexpr char header_end = 0x1A;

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

// The third byte's kinds: its two low bits are set in every record, and
// `kind_mask` tells the kinds apart.
constexpr unsigned char stitch_kind = 0x03;
constexpr unsigned char jump_kind = 0x83;
constexpr unsigned char colour_change_kind = 0xC3; // also a stop: DST tells them not apart
constexpr unsigned char sequin_toggle_kind = 0x43;
constexpr unsigned char kind_mask = 0xC3;
// The last record, 00 00 F3: a record with all of these bits set ends the
// design.
constexpr unsigned char end_kind = 0xF3;

// DST has no trim: machines cut the thread at this many jumps in a row.
constexpr int jumps_for_trim = 3;

} // namespace dst
