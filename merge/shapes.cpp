/*
 * Draws a design's stitches onto a raster of cells and makes the footprint from it.
 * with_measured_design supplies the box from a first pass; the callback restarts the reader, goes
 * through the records again and marks points and segments measured from the box's corner.
 */
#include "merge/shapes.h"

#include <memory>

#include "design/decoder.h"
#include "design/design_reader.h"
#include "design/pcs_format.h"
#include "merge/merge.h"

bool read_footprint(Storage &storage, unsigned char *block, const char *path, const Turn &turn,
                    std::int64_t cell, std::int64_t space, std::int64_t apart,
                    shape::Footprint &out, SmallDesigns *held) {
    return with_measured_design(
        storage, block, path, turn,
        [&](DesignFile &d, DesignReader &reader, const FirstPass &extent, bool whole) {
            // The raster is sized by the measured box, so a pass that was not whole is no use
            // here. On either failure out is left as it was.
            if (!whole || !reader.restart(d)) {
                return false;
            }
            const BoundingBox &box = extent.box;
            shape::Raster raster(std::int64_t{box.max_x} - box.min_x,
                                 std::int64_t{box.max_y} - box.min_y, cell, apart);
            // A segment is sewn from one stitch to the next; a jump, or a
            // change of thread between them, sews nothing.
            bool have = false;
            std::int64_t last_x = 0, last_y = 0;
            std::uint32_t counted = 0;
            const unsigned char *p, *end;
            while (counted < d.stitches && reader.next_records(d, &p, &end)) {
                for (; p != end && counted < d.stitches; p += pcs::record_size) {
                    if (p[pcs::record_command_offset] == pcs::command_colour_change) {
                        have = false;
                        continue;
                    }
                    // Colour changes are not counted toward d.stitches, but the commands skipped
                    // just below are.
                    ++counted;
                    StitchRecord r = decode_record(p);
                    if (!pcs::is_stitch_command(r.command)) {
                        continue;
                    }
                    if (turn.active()) {
                        turn_point(turn, r.x, r.y);
                    }
                    // Taken after the turn, so these are offsets within the turned design.
                    const std::int64_t x = std::int64_t{r.x} - box.min_x;
                    const std::int64_t y = std::int64_t{r.y} - box.min_y;
                    if (r.command == pcs::command_jump) {
                        have = false;
                    } else if (have) {
                        raster.segment(last_x, last_y, x, y);
                    } else {
                        // The first stitch after a break marks its own place: a jump to 0, then
                        // stitches at 10 and 20, give a point at 10 and a segment from 10 to 20,
                        // with nothing between 0 and 10.
                        raster.point(x, y);
                    }
                    have = r.command != pcs::command_jump;
                    last_x = x;
                    last_y = y;
                }
                reader.used_up_to(d, p);
            }
            out = raster.finish(space);
            return true;
        },
        held);
}
