/*
 * Draws a design's stitches on a raster of cells and finishes it as a footprint. The design is
 * measured first, since its box gives the raster's size and origin. The reader is then restarted
 * and the records are walked again, under the same turn, into an Outline that makes each a point,
 * a segment or a break.
 */
#include "merge/shapes.h"

#include <memory>

#include "design/decoder.h"
#include "design/design_reader.h"
#include "design/pcs_format.h"
#include "merge/design_walk.h"
#include "merge/merge.h"

namespace {

// A segment is sewn from one stitch to the next; a jump, or a change of
// thread between them, sews nothing. A trim cuts nothing a PCS file keeps.
struct Outline {
    shape::Raster &raster;
    const BoundingBox &box;
    bool have = false;
    std::int64_t last_x = 0, last_y = 0;
    bool more() const { return true; }
    void colour(int) { have = false; }
    void trim(const Record &) {}
    void out_of_range() {}
    bool needle(const Record &r) {
        // Taken from the box's corner, so that the raster starts at 0: with min_x -300, x -100
        // becomes 200. Widened first, as the difference can overflow 32 bits.
        const std::int64_t x = std::int64_t{r.x} - box.min_x;
        const std::int64_t y = std::int64_t{r.y} - box.min_y;
        const bool jump = r.kind == RecordKind::jump;
        if (jump) {
            have = false;
        } else if (have) {
            raster.segment(last_x, last_y, x, y);
        } else {
            raster.point(x, y);
        }
        have = !jump;
        last_x = x;
        last_y = y;
        return true;
    }
};

} // namespace

bool read_footprint(Storage &storage, InputBlock &input, const char *path, const Turn &turn,
                    std::int64_t cell, std::int64_t space, std::int64_t apart,
                    shape::Footprint &out, SmallDesigns *held) {
    return with_measured_design(
        storage, input, path, turn,
        [&](DesignFile &d, DesignReader &reader, const FirstPass &extent, bool whole) {
            // Without a whole measure the box cannot be relied on; out is then left untouched.
            if (!whole || !reader.restart(d)) {
                return false;
            }
            const BoundingBox &box = extent.box;
            shape::Raster raster(std::int64_t{box.max_x} - box.min_x,
                                 std::int64_t{box.max_y} - box.min_y, cell, apart);
            Outline outline{raster, box};
            walk_records(d, reader, turn, extent.colours.count, outline);
            out = raster.finish(space);
            return true;
        },
        held);
}
