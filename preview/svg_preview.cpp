// The sheet: its frame, and the parts drawn in order, from the hoop under
// the stitches to the thread order below them.
#include "preview/svg_preview.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <string>

#include "merge/writer.h"
#include "preview/layout_drawing.h"
#include "preview/stitch_plan.h"
#include "preview/svg_text.h"
#include "preview/thread_order.h"

namespace preview {
namespace {

bool write_svg(SvgOut &svg, InputStream &in, const HoopFile &hoop, int hoops,
               const std::vector<Spool> &spools) {
    MergedHeader header;
    if (!read_merged_header(in, header)) {
        return false;
    }
    const PaletteEntry *palette = header.palette;
    const std::uint32_t stitches = header.stitches;
    Summary s;
    if (!summarise(hoop, in, stitches, s)) {
        return false;
    }
    const HoopField field = hoop_field(hoop, s.layout);
    // The layout's frame in file units, y up: the designs and the hoop.
    std::int64_t x0 = std::min<std::int64_t>(0, s.layout.min_x);
    std::int64_t x1 = std::max<std::int64_t>(std::max(hoop.hoop_width, 0), s.layout.max_x);
    std::int64_t y0 = std::min<std::int64_t>(0, s.layout.min_y);
    std::int64_t y1 = std::max<std::int64_t>(0, s.layout.max_y);
    if (field.known) {
        x0 = std::min<std::int64_t>(field.left, s.layout.min_x);
        x1 = std::max<std::int64_t>(field.right, s.layout.max_x);
        y0 = std::min<std::int64_t>(field.bottom, s.layout.min_y);
        y1 = std::max<std::int64_t>(field.top, s.layout.max_y);
    }
    const std::int64_t left = x0 - margin;
    const std::int64_t top = -y1 - margin - label_line;
    const std::int64_t width = std::max(x1 - x0, panel_width) + 2 * margin;
    const std::int64_t panel_top = -y0 + margin;
    const std::int64_t height = panel_top + panel_height(s, spools) + margin - top;

    svg.text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    svg.format("<svg xmlns=\"http://www.w3.org/2000/svg\" "
               "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"%.3fmm\" height=\"%.3fmm\" "
               "viewBox=\"%" PRId64 " %" PRId64 " %" PRId64 " %" PRId64 "\">\n",
               static_cast<double>(width) / mm, static_cast<double>(height) / mm, left, top, width,
               height);
    svg.text("<title>hoopjoin preview</title>\n");
    svg.format("<rect x=\"%" PRId64 "\" y=\"%" PRId64 "\" width=\"%" PRId64 "\" height=\"%" PRId64
               "\" fill=\"#ffffff\"/>\n",
               left, top, width, height);
    draw_hoop(svg, hoop, field, y0, y1);
    draw_designs(hoop, svg);
    svg.format("<g class=\"stitches\" fill=\"none\" stroke-width=\"%" PRId64
               "\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n",
               stitch_width);
    if (!draw_stitches(svg, in, palette, stitches)) {
        return false;
    }
    svg.text("</g>\n");
    if (!draw_jumps(svg, in, stitches)) {
        return false;
    }
    draw_marks(svg, s);
    draw_centre(svg, field);
    draw_labels(hoop, svg);
    if (!draw_panel(svg, in, hoop, hoops, spools, palette, stitches, s, field, left + margin,
                    panel_top)) {
        return false;
    }
    svg.text("</svg>\n");
    svg.flush();
    return svg.ok;
}

// A picture never takes the place of a merged file, nor of a design the run
// read (either would be lost), nor of anything but a regular file. Empty
// when it may be written; else why not.
std::string refusal(const PictureFiles &files, const char *path) {
    const std::string hoop = guarded_by(files.outputs, files.storage, path);
    if (!hoop.empty()) {
        return "it is the hoop file " + hoop + " of this run";
    }
    const std::string design = guarded_by(files.designs, files.storage, path);
    if (!design.empty()) {
        return refusal_for_design(design.c_str());
    }
    return files.storage.is_special(path) ? "not a regular file" : "";
}

bool write_preview(const PictureFiles &files, const HoopFile &hoop, const char *path, int hoops,
                   const std::vector<Spool> &spools) {
    Storage &storage = files.storage;
    const std::string why = refusal(files, path);
    if (!why.empty()) {
        report(files.console, "Cannot create file: %s: %s\n", path, why.c_str());
        return false;
    }
    int handle = -1;
    if (!storage.open_input(hoop.name, &handle)) {
        report(files.console, "Cannot create file: %s\n", path);
        return false;
    }
    bool ok = storage.create_output(path);
    if (ok) {
        SvgOut svg{storage, {}};
        InputStream in{&storage, handle, files.block};
        ok = write_svg(svg, in, hoop, hoops, spools) && storage.commit_output();
        if (!ok) {
            storage.discard_output();
        }
    }
    storage.close_input(handle);
    if (!ok) {
        const std::string why = storage.last_failure();
        report(files.console, "Cannot create file: %s%s%s\n", path, why.empty() ? "" : ": ",
               why.c_str());
    }
    return ok;
}

} // namespace
} // namespace preview

bool write_previews(const PictureFiles &files, std::vector<HoopFile> &hoops, const char *path) {
    const int count = static_cast<int>(hoops.size());
    preview::number_copies(hoops);
    const std::vector<preview::Spool> spools = preview::spools_of(hoops);
    for (const HoopFile &hoop : hoops) {
        const std::string name =
            hoop.number == 1 ? std::string(path) : numbered_name(path, hoop.number, ".svg");
        if (!preview::write_preview(files, hoop, name.c_str(), count, spools)) {
            return false;
        }
    }
    return true;
}

bool list_stops(Storage &storage, unsigned char *block, const HoopFile &hoop,
                std::vector<StopRow> &rows, JumpTally &jumps) {
    int handle = -1;
    if (!storage.open_input(hoop.name, &handle)) {
        return false;
    }
    InputStream in{&storage, handle, block};
    preview::MergedHeader header;
    bool ok = preview::read_merged_header(in, header);
    if (ok) {
        ok = preview::each_stop(
            hoop, in, header.stitches,
            [&](const preview::Stop &s) {
                rows.push_back(StopRow{s.colour, header.palette[s.colour], s.wanted, s.design,
                                       s.other_designs, s.stitches});
            },
            [&](const StitchRecord &r, int) { jumps.record(r); });
    }
    storage.close_input(handle);
    return ok;
}
