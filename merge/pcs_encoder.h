// A PCS hoop file: its header of 16 palette entries and a stitch count,
// records of 9 bytes, and the trailer. The records are the tool's own, and
// the writer writes them with every record it is given, so they are
// encoded here inline.
#pragma once

#include "merge/hoop_encoder.h"

class PcsEncoder final : public HoopEncoder {
  public:
    // The hoop byte: a machine with only the small hoop takes a design
    // marked for it.
    static unsigned char hoop_byte(std::int32_t width, std::int32_t height);

    EncodedBytes begin(const HoopStart &start) override;
    std::size_t record_size() const override { return pcs::record_size; }
    void record(const StitchRecord &r, unsigned char *out) override { encode_record(out, r); }
    StitchRecord read_record(const unsigned char *in) const override { return decode_record(in); }
    void shift(unsigned char *records, std::size_t n, Offsets by) const override;
    HoopEnd end(const HoopFacts &facts) override;

  private:
    static_assert(pcs::record_size <= record_room);
    unsigned char header_[pcs::merged_header_size] = {};
    unsigned char trailer_[pcs::trailer_size] = {};
    // The palette and the stitch count, which follows it.
    unsigned char filled_[pcs::palette_bytes + pcs::count_field_size] = {};
};
