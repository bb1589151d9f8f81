// Sewing a design larger than the hoop in several hoopings: where to cut it
// into a grid of parts, which stitches each part sews, and the crosses that
// line each hooping up with one sewn before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "design/pcs_format.h"
#include "plan/box.h"

// Neighbouring parts share a band this wide, where the crosses are sewn.
constexpr std::int32_t split_overlap = 5 * pcs::units_per_mm;
// The arms of an alignment cross, end to end.
constexpr std::int32_t mark_size = 5 * pcs::units_per_mm;
// How far back along a cut run its tie stitches go.
constexpr std::int32_t tie_length = pcs::units_per_mm;
// A colour change to this index is a change to the alignment marks' thread.
constexpr std::int32_t mark_thread = -1;

// Past this many parts along either side a design is not split: 16 hoops
// side by side are over 1.8 m of fabric in the large PCS field.
constexpr std::int64_t most_parts_along = 16;

struct SplitHoop {
    std::int64_t width = 0, height = 0;
};

// How many parts an axis of `length` needs in a hoop side of `side`, each
// pair of neighbours sharing the overlap band; 0 when no number will do
// (a side no wider than the band).
std::int64_t parts_along(std::int64_t length, std::int64_t side);
// The fewest hoopings any grid of such parts takes for the box, turned or
// not: the lower bound the line search is measured against.
std::int64_t fewest_grid_parts(const BoundingBox &box, const SplitHoop &hoop);

// The centre of an alignment cross.
struct Mark {
    std::int32_t x, y;
};

struct SplitPart {
    int column = 0, row = 0; // from the left, and from the top
    BoundingBox region;      // its cell of the grid
    // What the hoop holds: the cell and its half of each band it shares.
    BoundingBox window;
    // The part sewn before it whose crosses it starts on; -1 for the first
    // part, or one that touches no part sewn before.
    int parent = -1;
    std::vector<Mark> first_marks; // its first stop: the crosses it shares with its parent
    std::vector<Mark> last_marks;  // its last stop: those it shares with parts sewn after it
};

struct SplitPlan {
    BoundingBox box; // the design's, which the grid covers
    int columns = 1, rows = 1;
    std::vector<std::int64_t> x_cuts, y_cuts; // the grid's lines, in order
    std::vector<SplitPart> parts;             // the cells with stitches, in sewing order
    std::uint64_t stitches_cut = 0;           // sewn stitches that cross a line and are cut
};

// Plans the split of `records` (stitch records and colour changes, as the
// design sews them after turning) whose extent is `box`. `search`: each
// line put where it cuts the fewest stitches within the room the hoop
// leaves; else the lines are spread evenly. A plan with no parts: the hoop
// is too small to split into, or the design needs more than the most parts
// along a side.
SplitPlan plan_split(const std::vector<StitchRecord> &records, const BoundingBox &box,
                     const SplitHoop &hoop, bool search = true);

// The records part `k` sews: its first stop's crosses, in the marks' thread
// (a colour change to `mark_thread`); the design's runs it holds whole and
// the pieces of those cut, with tie stitches at each cut; its last stop's
// crosses. Colour changes are the design's own indices, written only where
// a stitch of the part follows, and a stop the design put in stays.
std::vector<StitchRecord> part_records(const std::vector<StitchRecord> &records,
                                       const SplitPlan &plan, std::size_t k);

// The records of one hooping broken into files of at most `limit` stitch
// records each, sewn one after another: at a colour change where one lies
// near the limit, else before a jump, else between two stitches with tie
// stitches on both sides. Each file after the first starts with a change to
// the colour in force.
std::vector<std::vector<StitchRecord>> break_into_files(const std::vector<StitchRecord> &records,
                                                        std::uint32_t limit);
