// A design's records in the tool's own terms, whatever format they were read
// from: absolute positions in 1536 units to the millimetre, y up.
#pragma once

#include <cstddef>
#include <cstdint>

// The two that move the needle first, so that one comparison finds them.
enum class RecordKind : std::uint8_t {
    stitch,        // the needle sews to the position
    jump,          // the needle moves to the position without sewing
    trim,          // the thread is cut where the needle stands
    colour_change, // the next stitches sew in another of the design's threads
    unknown,       // a record no format defines: reported, never sewn
};

// Plain data, so that a block of them is made without writing each
// (new Record[n] leaves them unset).
struct Record {
    std::int32_t x, y;
    RecordKind kind;
    // A colour change's entry of the design's palette.
    std::uint16_t colour;
    // The command byte of a record read from a PCS design, which a PCS file
    // keeps (a stitch is 0 or 2) and an unknown record is reported by; 0
    // for the other formats.
    std::uint8_t code;
};

// The records a reader has ready: decoded already, or, for a PCS design,
// its records as the file packs them, each decoded as it is walked, since
// they hold the tool's records nearly as they are.
struct RecordBlock {
    const Record *records = nullptr;
    const unsigned char *packed = nullptr; // 9 bytes a record
    std::size_t count = 0;
};

// Whether the needle goes to the record's position.
constexpr bool moves_needle(RecordKind kind) {
    return kind <= RecordKind::jump;
}
