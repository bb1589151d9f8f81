// The byte layout of a PCS design file: every offset, size and limit of the
// format lives here so that the reader and the writer cannot disagree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "design/byte_order.h"
#include "design/record.h"

namespace pcs {

// Header: kind byte, hoop byte, palette entry count, palette, stitch count.
constexpr unsigned char kind_byte = 0x32;
constexpr unsigned char hoop_small = 2;
constexpr unsigned char hoop_large = 3;
constexpr std::size_t kind_offset = 0;
constexpr std::size_t hoop_offset = 1;
constexpr std::size_t palette_count_offset = 2;
constexpr std::size_t palette_offset = 4;
constexpr std::size_t count_field_size = 2;

constexpr std::size_t palette_entry_size = 4;
// Two entries are the same colour when these many leading bytes match.
constexpr std::size_t palette_compared_bytes = 3;
// The merged output always carries exactly this many entries.
constexpr int palette_size = 16;
constexpr std::size_t palette_bytes = palette_size * palette_entry_size;

// The merged output's layout, which follows from its 16 palette entries.
constexpr std::size_t merged_count_offset = palette_offset + palette_bytes;
constexpr std::size_t merged_header_size = merged_count_offset + count_field_size;

// Records: x (4 bytes), y (4 bytes), command (1 byte).
constexpr std::size_t record_size = 9;
constexpr std::size_t record_x_offset = 0;
constexpr std::size_t record_y_offset = 4;
constexpr std::size_t record_command_offset = 8;

constexpr unsigned char command_stitch = 0;
constexpr unsigned char command_colour_change = 3;
constexpr unsigned char command_jump = 4;

// A count field is 16 bits wide, so no file can describe more stitch records.
constexpr std::uint32_t stitch_limit = 65535;

// The trailer of the merged output: two fields, each the name and zero padding.
constexpr char trailer_name[] = "unknown.bmp";
constexpr std::size_t trailer_field_size = 13;
constexpr std::size_t trailer_size = 2 * trailer_field_size;

constexpr int units_per_mm = 1536;

// Commands 0, 2 and 4 place the needle; 3 changes colour; anything else is bad.
constexpr bool is_stitch_command(unsigned char command) {
    return command == 0 || command == 2 || command == 4;
}

} // namespace pcs

struct PaletteEntry {
    unsigned char bytes[pcs::palette_entry_size];
};

// A colour as one number, 0xRRGGBB, to look it up or sort by.
inline std::uint32_t rgb_key(const PaletteEntry &e) {
    return (std::uint32_t{e.bytes[0]} << 16) | (std::uint32_t{e.bytes[1]} << 8) | e.bytes[2];
}

inline bool same_colour(const PaletteEntry &a, const PaletteEntry &b) {
    return a.bytes[0] == b.bytes[0] && a.bytes[1] == b.bytes[1] && a.bytes[2] == b.bytes[2];
}

struct StitchRecord {
    std::int32_t x;
    std::int32_t y;
    unsigned char command;
};

inline StitchRecord decode_record(const unsigned char *p) {
    return StitchRecord{read_i32le(p + pcs::record_x_offset), read_i32le(p + pcs::record_y_offset),
                        p[pcs::record_command_offset]};
}

inline void encode_record(unsigned char *p, const StitchRecord &r) {
    // Built in a local first: stores through the destination could alias
    // anything, which would keep the compiler from merging them.
    unsigned char bytes[pcs::record_size];
    write_i32le(bytes + pcs::record_x_offset, r.x);
    write_i32le(bytes + pcs::record_y_offset, r.y);
    bytes[pcs::record_command_offset] = r.command;
    std::memcpy(p, bytes, pcs::record_size);
}

namespace pcs {

// The command a PCS file gives a stitch or jump: a stitch read from a PCS
// design keeps its own (0 or 2).
inline unsigned char command_of(const Record &r) {
    return r.kind == RecordKind::jump ? command_jump : r.code == 2 ? 2 : command_stitch;
}

} // namespace pcs

namespace pcs {

// A record of a PCS file in the tool's terms: a colour change names its
// entry in the low byte of x; commands 0 and 2 are stitches, 4 a jump.
inline Record read_record(const unsigned char *p) {
    const unsigned char command = p[record_command_offset];
    if (command == command_colour_change) {
        return Record{0, 0, RecordKind::colour_change, p[record_x_offset], command};
    }
    const RecordKind kind = command == command_jump      ? RecordKind::jump
                            : is_stitch_command(command) ? RecordKind::stitch
                                                         : RecordKind::unknown;
    return Record{read_i32le(p + record_x_offset), read_i32le(p + record_y_offset), kind, 0,
                  command};
}

} // namespace pcs
