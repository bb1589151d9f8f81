// A design the hoop cannot take whole, sewn in parts: larger than the
// hoop, in a hooping for each part of its grid; with more stitches than one
// file counts, in files sewn one after another in the same hooping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "design/design_reader.h"
#include "merge/design_palette.h"
#include "merge/merge.h"

// The thread the alignment crosses are sewn in, as the sheet names it.
constexpr const char *marks_thread_name =
    "alignment marks: any contrasting thread, pulled out afterwards";

// A design sewn in parts is held in memory: past this many stitch records
// (61 full files) it is left out instead.
constexpr std::uint32_t most_split_stitches = 4000000;

// Reads the rest of a design's records, from where the reader stands, into
// memory as it sews them: turned, with its colour changes to entries of the
// `colours` it has (any, where -1). The box is theirs. False, having
// stopped, past the most stitches a split takes. Where `cut_at` is given,
// it gets where the needle stood at each of the design's trims; where
// `counted` is, the records read but colour changes and trims.
bool read_records(DesignFile &d, DesignReader &reader, const Turn &turn, int colours,
                  std::vector<StitchRecord> &out, BoundingBox &box,
                  std::vector<std::pair<std::int32_t, std::int32_t>> *cut_at = nullptr,
                  std::uint32_t *counted = nullptr);

// How many hoopings the design at `path` takes sewn in parts in the hoop
// in force; 0 when the hoop is too small for parts. Read without a word.
std::size_t split_hoopings(Storage &storage, const char *path, const DesignSettings &design);

// Sews the design, turned by `turn`, whose first pass found `extent` and
// whose reader stands at its first record again, in parts, each in files
// of its own that no other design shares; `too_large`: it is cut into a
// grid, else it fits and is only broken into files. Returns too_large,
// having written nothing, where the hoop is too small for parts; skipped,
// having said so and written nothing, where the second reading is not the
// first's.
DesignOutcome sew_in_parts(Report &console, HoopSequence &hoops, const DesignSettings &design,
                           const DesignJob &job, DesignFile &d, DesignReader &reader,
                           const Turn &turn, DesignPalette &palette, bool too_large,
                           const FirstPass &extent);
