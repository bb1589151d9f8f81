// The bytes of the hoop file the writer streams: every run's files are made
// in PCS this way, and writing/ writes them again in the other formats once
// they are complete (merge/format_files). The writer
// keeps the file's life (its creation, the block its bytes go through, the
// scratch file that keeps it aside for sorting, the move to its name) and
// asks the encoder what to write: a file is begun with what is known when
// it is created, given its records one at a time, and ended with what is
// known only then, its totals, designs and colours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "design/pcs_format.h"
#include "merge/hoop_file.h"
#include "plan/box.h"
#include "plan/merged_palette.h"

// Bytes an encoder hands the writer; they stay good until its next call.
using EncodedBytes = std::span<const unsigned char>;

// What is known of a file when it is created, at its first record: the
// hoop it is filled for and the colours met so far.
struct HoopStart {
    std::int32_t hoop_width, hoop_height; // height 0: the hoop is a width only
    const MergedPalette &palette;
};

// What is known of a file once its last record is written.
struct HoopFacts {
    std::int32_t hoop_width, hoop_height;
    const MergedPalette &palette;
    std::uint32_t stitches;       // the records that place the needle
    std::uint64_t colour_changes; // the colour-change records
    std::uint64_t thread_changes; // of them, those that stop the machine for a thread
    // Its designs and where each lies, centred where asked.
    const std::vector<MergedDesign> &designs;
};

// What the end of a file writes: the bytes after its last record, and the
// fields of its beginning that only the end can fill (counts, the palette),
// written over what begin() wrote, `header_at` bytes from the start.
struct HoopEnd {
    EncodedBytes trailer;
    std::uint64_t header_at = 0;
    EncodedBytes header;
};

class HoopEncoder {
  public:
    // Room for a record of any format outside the writer's block.
    static constexpr std::size_t record_room = 16;

    virtual ~HoopEncoder() = default;

    // The bytes the file begins with, written when it is created; its
    // records follow them.
    virtual EncodedBytes begin(const HoopStart &start) = 0;

    // Each record takes this many bytes, which the writer reads back in
    // whole records to keep a file aside, count its jumps or centre it.
    virtual std::size_t record_size() const = 0;
    // A stitch, jump or colour change, record_size() bytes at `out`.
    virtual void record(const StitchRecord &r, unsigned char *out) = 0;
    // A record read back from the file.
    virtual StitchRecord read_record(const unsigned char *in) const = 0;
    // Centring: the `n` records at `records`, read back from the file,
    // moved by `by` where they place the needle.
    virtual void shift(unsigned char *records, std::size_t n, Offsets by) const = 0;

    // The file's end, once its last record is written.
    virtual HoopEnd end(const HoopFacts &facts) = 0;
};
