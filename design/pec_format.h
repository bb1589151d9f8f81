// The byte layout of the Brother PEC block, which a stand-alone PEC file and
// a PES file both hold, and of the start of those files: every offset, code
// and limit that the reader and the writer share lives here, so that they
// cannot disagree.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pec {

// A PEC file is its signature, then the block. A PES file begins with
// "#PES" and its version in four digits, then the offset of its block.
constexpr char pec_signature[] = "#PEC0001";
constexpr std::size_t signature_size = 8;
constexpr char pes_mark[] = "#PES";
constexpr std::size_t pes_mark_size = 4;
constexpr std::size_t pec_offset_field = 8;

// The block's header, from the start of the block: its mark, then the
// count byte of the colour entries (less one, 0xFF being none) and the
// entries, each a PEC thread's number, which run up to the section.
constexpr char label_mark[] = "LA:";
constexpr std::size_t label_mark_size = 3;
constexpr std::size_t colour_count_offset = 0x30;
constexpr std::size_t colour_list_offset = 0x31;
constexpr unsigned char no_colours = 0xFF;
constexpr std::size_t section_offset = 0x200;
constexpr std::size_t section_size_offset = 0x202; // u24, counted from the section
constexpr std::size_t stitch_list_offset = 0x210;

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

} // namespace pec
