// Sewing a design larger than the hoop in several hoopings: where to cut it
// into a grid of parts, which stitches each part sews, and the crosses that
// line each hooping up with one sewn before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "design/pcs_format.h"
#include "plan/box.h"
#include "plan/hoop.h"
#include "plan/split_lines.h"
#include "plan/ties.h"

// The arms of an alignment cross, end to end.
constexpr std::int32_t mark_size = 5 * pcs::units_per_mm;
// How far past a line of the grid each part sews a run it cuts, so that
// the two parts' stitches overlap and a hooping a millimetre off opens no
// gap at the seam.
constexpr std::int32_t seam_overlap = pcs::units_per_mm;
// The longest stitch a part sews along a line of the grid, where a run
// that left it there comes back: twice as far is the most it goes on
// along the line rather than tie off and jump.
constexpr std::int32_t longest_seam_step = 3 * pcs::units_per_mm / 2;
// How near a stitch of the design may come to a cross's arms: where the
// band has room, a cross is on bare fabric, seen and pulled out easily.
constexpr std::int32_t mark_clearance = 2 * pcs::units_per_mm;
// A colour change to this index is a change to the alignment marks' thread.
constexpr std::int32_t mark_thread = -1;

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
    // The runs of the design cut at each of its edges (left, right, top,
    // bottom): where many are, a fill is cut, and its seam is to be lined
    // up with care.
    std::uint32_t cut_at[4] = {0, 0, 0, 0};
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
                     const Hoop &hoop, bool search = true);

// The records part `k` sews: its first stop's crosses, in the marks' thread
// (a colour change to `mark_thread`); the design's runs it holds whole and
// the pieces of those cut, with tie stitches at each cut; its last stop's
// crosses. Colour changes are the design's own indices, written only where
// a stitch of the part follows, and a stop the design put in stays.
std::vector<StitchRecord> part_records(const std::vector<StitchRecord> &records,
                                       const SplitPlan &plan, std::size_t k);
