// One design file read in the tool's terms, whatever its format: a palette
// and a stream of records (design/record.h), read in passes, the first for
// the extent and the others to copy. The merge knows nothing else of a
// design's format.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>

#include "design/input_stream.h"
#include "design/pcs_format.h"
#include "design/record.h"
#include "design/report.h"
#include "design/thread_colours.h"

// A design's palette, as its reader holds it once the first pass is done:
// the colour-change records index it.
struct DesignColours {
    const PaletteEntry *entries = nullptr;
    // What the design says of each entry's thread; null when it says
    // nothing (a PCS design's colours are its own, unnamed).
    const DesignThread *threads = nullptr;
    int count = 0;
};

// What the merge and a reader share about the design being read.
struct DesignFile {
    const char *path;
    Report *console;
    InputStream in;
    // Records other than colour changes and trims each pass reads: the count in a PCS header,
    // unlimited for a format that declares none.
    std::uint32_t stitches = std::numeric_limits<std::uint32_t>::max();
    // A position that no PCS record can hold: the design is skipped.
    bool out_of_range = false;
    // The first pass stopped past the most stitches a merged file holds:
    // the design is skipped, and the rest of it is not read.
    bool past_limit = false;
};

struct DesignReader {
    virtual ~DesignReader() = default;
    // Reads and reports the header up to the first record; false when the
    // design is skipped.
    virtual bool read_header(DesignFile &d) = 0;
    // Makes the next records available; false at the end of the design's
    // records.
    virtual bool next_records(DesignFile &d, RecordBlock &block) = 0;
    // The first `used` records of the block are used.
    virtual void used_up_to(DesignFile &d, std::size_t used) = 0;
    // Reports what the first pass found (`counted` records that are neither
    // colour changes nor trims) and gives the palette, which holds from
    // here on.
    virtual DesignColours report_first_pass(DesignFile &d, std::uint32_t counted) = 0;
    // Goes back to the first record for the second pass.
    virtual bool restart(DesignFile &d) = 0;
};

// The bytes reader_for looks at first.
constexpr std::size_t design_head_size = 16;

// The reader for a design file, chosen by the end of its name (PCS for every
// name that is not one of the other formats) and by its first bytes: a
// format's own signature overrides a name that has none. Null for a file
// named as a format without a signature that begins as a picture, a
// document, an archive or a web page: it is no design.
std::unique_ptr<DesignReader> reader_for(const char *path, const unsigned char *head,
                                         std::size_t n);
