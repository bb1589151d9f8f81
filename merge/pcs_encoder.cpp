/*
 * Builds the fixed parts of a PCS hoop file in the object's own buffers and moves records already
 * encoded. The header goes out first with a provisional palette; the end supplies the trailer,
 * plus the final palette and stitch count as one patch at the palette's offset.
 */
#include "merge/pcs_encoder.h"

#include <cstring>

namespace {

void encode_palette(unsigned char *p, const MergedPalette &palette) {
    for (int i = 0; i < MergedPalette::capacity; ++i) {
        std::memcpy(p, palette.entries()[i].bytes, pcs::palette_entry_size);
        p += pcs::palette_entry_size;
    }
}

} // namespace

unsigned char PcsEncoder::hoop_byte(std::int32_t width, std::int32_t height) {
    constexpr std::int32_t small_field = 80 * pcs::units_per_mm;
    // A side of exactly 80 mm still counts as small; a height of zero or less gives the large
    // hoop.
    return height > 0 && height <= small_field && width <= small_field ? pcs::hoop_small
                                                                       : pcs::hoop_large;
}

// The palette so far and no count: both are filled in again at the end.
EncodedBytes PcsEncoder::begin(const HoopStart &start) {
    std::memset(header_, 0, sizeof header_);
    header_[pcs::kind_offset] = pcs::kind_byte;
    header_[pcs::hoop_offset] = hoop_byte(start.hoop_width, start.hoop_height);
    write_u16le(header_ + pcs::palette_count_offset, pcs::palette_size);
    encode_palette(header_ + pcs::palette_offset, start.palette);
    return header_;
}

void PcsEncoder::shift(unsigned char *records, std::size_t n, Offsets by) const {
    for (unsigned char *p = records; p != records + n * pcs::record_size; p += pcs::record_size) {
        StitchRecord r = decode_record(p);
        // A colour change holds a palette index in x, so an offset added there would select
        // another thread.
        if (r.command != pcs::command_colour_change) {
            r.x = static_cast<std::int32_t>(r.x + by.dx);
            r.y = static_cast<std::int32_t>(r.y + by.dy);
            encode_record(p, r);
        }
    }
}

HoopEnd PcsEncoder::end(const HoopFacts &facts) {
    std::memset(trailer_, 0, sizeof trailer_);
    // One less than the array's size leaves out the terminating null.
    std::memcpy(trailer_, pcs::trailer_name, sizeof pcs::trailer_name - 1);
    std::memcpy(trailer_ + pcs::trailer_field_size, pcs::trailer_name,
                sizeof pcs::trailer_name - 1);
    encode_palette(filled_, facts.palette);
    // The field has 16 bits: a count above 65535 would wrap in the cast.
    write_u16le(filled_ + pcs::palette_bytes, static_cast<std::uint16_t>(facts.stitches));
    return HoopEnd{trailer_, pcs::palette_offset, filled_};
}
