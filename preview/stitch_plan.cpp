#include "preview/stitch_plan.h"

#include "merge/layout.h"

namespace preview {

int changed_colour(const StitchRecord &r, int colour) {
    return (r.x >= 0 && r.x < pcs::palette_size) ? r.x : colour;
}

bool summarise(const HoopFile &hoop, InputStream &in, std::uint32_t stitches, Summary &s) {
    bool used[pcs::palette_size] = {};
    auto count_stop = [&](const Stop &stop) {
        s.changes += stop.changed;
        if (++s.stops <= listed_stops_limit && stop.wanted != nullptr) {
            ++s.listed_wanted;
        }
    };
    const bool ok =
        each_stop(hoop, in, stitches, count_stop, [&](const StitchRecord &r, int colour) {
            if (!s.have_stitch) {
                s.first_x = r.x;
                s.first_y = r.y;
                s.have_stitch = true;
            }
            s.last_x = r.x;
            s.last_y = r.y;
            if (r.command != pcs::command_jump && !used[colour]) {
                used[colour] = true;
                s.used_order[s.used++] = colour;
            }
        });
    if (!ok) {
        return false;
    }
    const LayoutExtent extent = layout_extent(hoop.designs);
    s.layout = extent.box;
    s.designs = extent.designs;
    return true;
}

} // namespace preview
