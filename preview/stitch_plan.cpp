#include "preview/stitch_plan.h"

#include <algorithm>
#include <unordered_map>

#include "merge/layout.h"
#include "preview/svg_text.h"

namespace preview {

void number_copies(std::vector<HoopFile> &hoops) {
    std::unordered_map<std::string, std::uint32_t> seen;
    for (const HoopFile &hoop : hoops) {
        for (const MergedDesign &d : hoop.designs) {
            ++seen[base_name(d.path)];
        }
    }
    std::unordered_map<std::string, std::uint32_t> met;
    for (HoopFile &hoop : hoops) {
        for (MergedDesign &d : hoop.designs) {
            const std::string name = base_name(d.path);
            d.copy = seen[name] > 1 ? ++met[name] : 0;
        }
    }
}

std::string shown_name(const MergedDesign &d) {
    std::string name = base_name(d.path);
    if (d.copy > 0) {
        name += " (" + std::to_string(d.copy) + ")";
    }
    return name;
}

bool read_merged_header(InputStream &in, MergedHeader &header) {
    unsigned char bytes[pcs::merged_header_size];
    if (!read_exact(in, bytes, sizeof bytes)) {
        return false;
    }
    for (int i = 0; i < pcs::palette_size; ++i) {
        std::copy(bytes + pcs::palette_offset + i * pcs::palette_entry_size,
                  bytes + pcs::palette_offset + (i + 1) * pcs::palette_entry_size,
                  header.palette[i].bytes);
    }
    header.stitches = read_u16le(bytes + pcs::merged_count_offset);
    return true;
}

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
