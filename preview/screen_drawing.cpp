/*
 * Gathers as plain numbers and text what a screen view needs to draw a hooping, taking the field,
 * labels, colour changes and trims from the preview functions so that both views follow one rule.
 * read_screen_drawing replaces its whole output, labels included, and does not fill the labels, so
 * text from screen_labels has to be stored after that call.
 */
#include "preview/screen_drawing.h"

#include "plan/jumps.h"
#include "preview/layout_drawing.h"
#include "preview/stitch_plan.h"

preview::HoopField screen_field(const HoopFile &hoop) {
    return preview::hoop_field(hoop, layout_extent(hoop.designs).box);
}

std::string screen_labels(const HoopFile &hoop) {
    std::string out;
    for (const preview::HoopLabel &l : preview::hoop_labels(hoop)) {
        // The words come last on the line and are not XML-escaped, unlike those draw_labels
        // writes.
        out += std::to_string(l.left) + "\t" + std::to_string(l.top) + "\t" +
               std::to_string(l.width) + "\t" + std::to_string(l.font) + "\t" +
               (l.backed ? "1" : "0") + "\t";
        // A name may hold a tab or a line break; the line may not.
        for (char c : l.text) {
            out += c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
        }
        out += "\n";
    }
    return out;
}

bool read_screen_drawing(Storage &storage, unsigned char *block, const char *name,
                         const std::vector<std::uint64_t> &trims, const preview::HoopField &field,
                         ScreenDrawing &out) {
    // Cleared before opening, so a failed open leaves nothing from an earlier drawing.
    out = ScreenDrawing{};
    int handle = -1;
    if (!storage.open_records(name, &handle)) {
        return false;
    }
    InputStream in{&storage, handle, block};
    preview::MergedHeader header;
    bool ok = preview::read_merged_header(in, header);
    if (ok) {
        for (const PaletteEntry &e : header.palette) {
            out.palette.insert(out.palette.end(), e.bytes, e.bytes + 3);
        }
        int colour = 0;
        JumpTally t;
        preview::TrimFinder cuts{trims};
        std::uint64_t record = 0;
        ok = preview::each_record(in, header.stitches, [&](const StitchRecord &r) {
            // Counted before colour changes are set aside, so that the number matches the
            // positions in trims.
            if (cuts.before(record++)) {
                t.trim();
            }
            if (r.command == pcs::command_colour_change) {
                colour = preview::changed_colour(r, colour);
                return;
            }
            const std::uint64_t before = t.count;
            const std::int32_t x = t.x, y = t.y;
            t.record(r);
            if (t.count != before) {
                out.cuts.insert(out.cuts.end(), {x, y, r.x, r.y});
            }
            // A stitch to (10, 20) under palette entry 2 adds 10, 20, 2; a jump there adds 10, 20,
            // -1.
            out.records.insert(out.records.end(),
                               {r.x, r.y, r.command == pcs::command_jump ? -1 : colour});
        });
    }
    // Reached whether or not reading succeeded, so the handle is released either way. After a
    // failure the records read so far remain in out, and the result tells the caller.
    storage.close_input(handle);
    // With no known field all five numbers stay 0, and the unset edges are not read.
    if (field.known) {
        out.field[0] = 1;
        out.field[1] = static_cast<double>(field.left);
        out.field[2] = static_cast<double>(field.bottom);
        out.field[3] = static_cast<double>(field.right);
        out.field[4] = static_cast<double>(field.top);
    }
    return ok;
}
