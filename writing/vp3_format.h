// What only the writer of a Pfaff / Husqvarna Viking VP3 hoop file needs:
// the fields the reader passes over as the writer fills them, and its
// limits. What the reader shares is in design/vp3_format.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "design/vp3_format.h"

namespace vp3 {

constexpr char producer[] = "Produced by hoopjoin";

// The file holds one design. The colour blocks are a byte in the file
// data (the design block counts them in 16 bits).
constexpr std::uint32_t designs = 1;
constexpr std::uint32_t most_blocks_in_file_count = 0xFF;
constexpr std::uint32_t most_blocks = 0xFFFF;

// The design block's transform is the identity, in 1/4096 steps.
constexpr std::int32_t transform_one = 4096;

// A colour block's thread: a table of one colour (its RGB, then parts 0 and
// length 0), transition 0, thread type 5 and weight 40.
constexpr unsigned char colours_in_table = 1;
constexpr unsigned char transition = 0;
constexpr std::size_t table_entry_tail = 3; // parts (1 byte), length (2 bytes)
constexpr unsigned char thread_type = 5;
constexpr unsigned char thread_weight = 40;
// A narrow string's length is 16 bits.
constexpr std::size_t longest_string = 0xFFFF;

// A colour block ends with a zero byte after its stitch data.
constexpr unsigned char block_end = 0x00;

} // namespace vp3
