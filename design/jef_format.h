// The byte layout of a Janome JEF file that the reader and the writer
// share: the header's fields they both use, the thread table and the
// records.
#pragma once

#include <cstddef>
#include <cstdint>

namespace jef {

// The header, little-endian: the offset of the stitch data first, the
// thread count at 24; after it the thread table, a 4-byte entry for each
// colour block.
constexpr std::size_t stitch_offset_at = 0;
constexpr std::size_t thread_count_at = 24;
constexpr std::size_t header_size = 0x74;
constexpr std::size_t table_entry_size = 4;

// The thread table holds a Janome chart number; 0 is no thread but a pause
// with the thread in the needle.
constexpr std::int32_t stop_thread = 0;

// Records: a stitch is two signed bytes, dx and dy (y up); a command is the
// escape byte, its code and, but for the end, two bytes of displacement.
constexpr unsigned char escape = 0x80;
constexpr unsigned char colour_change = 0x01;
constexpr unsigned char move = 0x02;
constexpr unsigned char end = 0x10;
// -128 would be the escape byte.
constexpr std::int64_t step_limit = 127;

} // namespace jef
