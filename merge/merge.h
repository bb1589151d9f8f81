// Reading design files, placing them and copying them into the merged
// output, hoop by hoop: the top of the merge, which the driver calls.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "design/design_reader.h"
#include "design/input_block.h"
#include "design/input_stream.h"
#include "design/pcs_format.h"
#include "design/report.h"
#include "design/storage.h"
#include "merge/guarded_names.h"
#include "merge/made_up_colours.h"
#include "merge/run.h"
#include "merge/small_designs.h"
#include "merge/sorted_writing.h"
#include "merge/thread_chart.h"
#include "merge/writer.h"
#include "plan/box.h"
#include "plan/row_layout.h"
#include "plan/turn.h"

// What holds for the designs after it on the command line, until an option
// changes it.
struct DesignSettings {
    std::int32_t hoop_width = 258048; // 168 mm
    // The hoop's sewing field height; 0 while none is given, and the hoop
    // is a width only.
    std::int32_t hoop_height = 0;
    std::int32_t design_space = 0;
    // How the designs that follow are turned: mirrored left to right first,
    // then turned this many quarters clockwise as seen on the hoop.
    bool mirror = false;
    int quarter_turns = 0;
    // The designs that follow are arranged into the fewest hoops, and may
    // be turned a quarter for it.
    bool arrange = false;
    bool arrange_turn = true;
    // A design that follows, larger than the hoop or with more stitches
    // than one file holds, is sewn in parts, a file for each.
    bool split = false;
};

inline Turn turn_in_force(const DesignSettings &design) {
    return Turn{design.mirror, design.quarter_turns};
}

// Where the arrangement put a design: the lower left corner of its box in
// the hoop, whether it begins a new hoop, and whether it is turned a
// quarter more than the options say.
struct ArrangedPlace {
    bool new_hoop = false;
    int quarters = 0; // turned so many quarters more, clockwise
    std::int32_t x = 0, y = 0;
    // Where its name can stand on its own stitches, from its box's lower
    // left corner; none where the arrangement did not look.
    bool labelled = false;
    std::int64_t label_x = 0, label_y = 0;
    // What the arrangement measured of the design, as the options turn it:
    // the place is for that design alone.
    std::int64_t measured_width = 0, measured_height = 0;
    std::uint32_t measured_stitch_records = 0;
};

// One design argument to merge.
struct DesignJob {
    const char *path = nullptr;
    // Which copy of a design given several times it is, from 1; 0 for a
    // design given once.
    std::uint32_t copy = 0;
    // Its place among the command line's design arguments, from 0: copies
    // share theirs, and arranged designs keep theirs though they are merged
    // hoop by hoop.
    std::uint32_t ordinal = 0;
    // None: the row layout places it.
    std::optional<ArrangedPlace> place;
    // The copies this one stands for where it is left out for its size: the
    // rest of them are not read again.
    std::uint32_t copies_left = 1;
};

// What became of a design: merged; left out for a fault the report names;
// not all written, as the hoop file could not be (the run ends); or left
// out as larger than the hoop, as its copies would be.
enum class DesignOutcome { merged, skipped, output_failed, too_large };

// Reads one design argument and merges it as its settings say: in rows,
// where an arrangement put it, or in parts.
DesignOutcome process_design(RunServices &services, HoopSequence &hoops, RunResults &results,
                             const DesignSettings &design, const DesignJob &job);

// "PATH skipped: changed while it was read": the design read again was not
// the file first read, and nothing of it is written.
void report_changed(Report &console, const char *path);

// What a design's first pass finds.
struct FirstPass {
    BoundingBox box;                  // after turning
    bool out_of_range = false;        // a turned point no record can hold
    std::uint32_t counted = 0;        // records but colour changes and trims
    std::uint32_t stitch_records = 0; // stitches and jumps
    Record first{};                   // the first of them
    std::uint32_t trims = 0;
    // Where the reading stood at its end: a second pass over the same file
    // ends there too.
    std::uint64_t end = 0;
    // The design's palette, which holds from here on.
    DesignColours colours;
};

// The first pass over a design whose header is read: its extent as `turn`
// turns it, its reader's report of it, and its palette. Past the most
// stitches a file holds the rest is not read, unless `whole` (a design to
// be sewn in parts).
FirstPass first_pass(DesignFile &d, DesignReader &reader, const Turn &turn, bool whole = false);

// What an arrangement needs of a design, found without a word in the
// report: its box as `turn` turns it, its stitch records and its colours.
// False when the design would not be placed at all.
struct MeasuredDesign {
    BoundingBox box;
    std::uint32_t stitch_records = 0;
    std::vector<std::uint32_t> colours;
    std::uint32_t made_up = 0; // colours its format does not name
    std::string shape;         // its stitch records, extent and colours, as text
};

// A design's shape as the made-up colours compare files: its stitch records,
// the sides of its extent whichever way it is turned, and its colour count.
std::string design_shape(const FirstPass &extent, int colours);

bool measure_design(Storage &storage, InputBlock &input, const char *path, const Turn &turn,
                    MeasuredDesign &out, SmallDesigns *held = nullptr);
// Opens the design at `path` without a word, reads it once as `turn` turns
// it and calls `use` with what was measured, and whether the design can be
// merged whole (stitches within the limit, every point in range); returns
// what `use` returns, false when the design cannot be read. With `held`,
// a design held there is read from it, and one small enough is held.
using MeasuredUse =
    std::function<bool(DesignFile &, DesignReader &, const FirstPass &, bool whole)>;
bool with_measured_design(Storage &storage, InputBlock &input, const char *path, const Turn &turn,
                          const MeasuredUse &use, SmallDesigns *held = nullptr);
