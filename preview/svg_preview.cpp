// The sheet: its frame, and the parts drawn in order, from the hoop under
// the stitches to the thread order below them.
#include "preview/svg_preview.h"

#include <algorithm>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "merge/hoop_file.h"
#include "preview/layout_drawing.h"
#include "preview/stitch_plan.h"
#include "preview/svg_text.h"
#include "preview/thread_order.h"

namespace preview {
namespace {

// Another file of the same design sewn in parts, as this file's picture
// shows it: moved from its hooping into this one.
struct RestFile {
    const HoopFile *hoop;
    Offsets move;
};

// The files of the design sewn in parts that `hoop` is one of: written one
// after another, they stand together among the run's hoops, so they are
// found beside it whatever the run's length.
std::pair<const HoopFile *, const HoopFile *> files_of_design(const std::vector<HoopFile> &all,
                                                              const HoopFile &hoop) {
    const HoopFile *begin = all.data(), *stop = all.data() + all.size();
    // A hoop that is not an element of `all` has no neighbours to walk, so the whole run is
    // returned; that is why callers test part.design again.
    if (&hoop < begin || &hoop >= stop) {
        return {begin, stop};
    }
    const HoopFile *first = &hoop, *end = &hoop + 1;
    // With designs 0, 5, 5, 5, 7 and `hoop` the third file, this steps back to the second, and the
    // next loop stops before the fifth.
    while (first > begin && (first - 1)->part.design == hoop.part.design) {
        --first;
    }
    while (end < stop && end->part.design == hoop.part.design) {
        ++end;
    }
    return {first, end};
}

std::vector<RestFile> rest_of(const std::vector<HoopFile> &all, const HoopFile &hoop) {
    std::vector<RestFile> rest;
    // Zero marks a file that is not part of a split design. Without this test, other files that
    // also have zero would count as its parts.
    if (hoop.part.design == 0) {
        return rest;
    }
    const auto [first, end] = files_of_design(all, hoop);
    for (const HoopFile *other = first; other != end; ++other) {
        if (other != &hoop && other->part.design == hoop.part.design) {
            // A fabric point lies at its own place plus the shift, so the difference carries it
            // over: a shift of 300 here and 100 there moves the other file by 200.
            rest.push_back(RestFile{other, Offsets{hoop.part.shift.dx - other->part.shift.dx,
                                                   hoop.part.shift.dy - other->part.shift.dy}});
        }
    }
    return rest;
}

// Measures the whole sheet before writing any of it, because the opening tag states the size. The
// header must be read first, as it gives the stitch count for every later pass over `in`. A false
// return may leave a partly written picture, which the caller discards.
bool write_svg(SvgOut &svg, InputStream &in, const HoopFile &hoop, int hoops,
               const std::vector<Spool> &run_spools, const std::vector<RestFile> &rest,
               const std::vector<std::string> &notes, Storage &storage) {
    // A sheet lists the threads of its own hooping: printed, each hooping's
    // sheet is its own.
    std::vector<Spool> spools;
    for (const Spool &spool : run_spools) {
        // In hoop order: found without reading a run's every hoop.
        if (std::binary_search(spool.hoops.begin(), spool.hoops.end(), hoop.number)) {
            // Its words, not the run's whole list of hoops, which only grows;
            // its distance from this hooping's colours, not another's.
            spools.push_back(spool_in_hooping(spool, hoop.number));
        }
    }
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
    // The rest of a design sewn in parts shows round this part.
    BoundingBox drawn = s.layout;
    for (const RestFile &r : rest) {
        for (const MergedDesign &d : r.hoop->designs) {
            take_in(drawn, shifted(d.box, r.move));
        }
    }
    // The layout's frame in file units, y up: the designs and the hoop.
    std::int64_t x0 = std::min<std::int64_t>(0, drawn.min_x);
    std::int64_t x1 = std::max<std::int64_t>(std::max(hoop.hoop_width, 0), drawn.max_x);
    std::int64_t y0 = std::min<std::int64_t>(0, drawn.min_y);
    std::int64_t y1 = std::max<std::int64_t>(0, drawn.max_y);
    if (field.known) {
        x0 = std::min<std::int64_t>(field.left, drawn.min_x);
        x1 = std::max<std::int64_t>(field.right, drawn.max_x);
        y0 = std::min<std::int64_t>(field.bottom, drawn.min_y);
        y1 = std::max<std::int64_t>(field.top, drawn.max_y);
    }
    const std::int64_t left = x0 - margin;
    // File y runs up and SVG y runs down, so the highest point y1 sets the top edge as -y1, and
    // the lowest, y0, sets where the panel starts. With y0 = -200 and y1 = 900, the drawing lies
    // from -900 to 200 before margins.
    const std::int64_t top = -y1 - margin - label_line;
    const std::int64_t width = std::max(x1 - x0, panel_width) + 2 * margin;
    const std::int64_t panel_top = -y0 + margin;
    const std::size_t heading = heading_lines(hoop, hoops, stitches, s).size();
    // The panel's height is worked out from `s`, `spools`, `notes` and the heading, so draw_panel
    // below must be given the same ones, or it may not fit the sheet.
    const std::int64_t height = panel_top + panel_height(s, spools, notes, heading) + margin - top;

    svg.text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    // The viewBox is in file units, and width and height are the same lengths in millimetres, so
    // the sheet prints at real size.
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
    if (!rest.empty()) {
        // `in` still works through its own buffer, so the other files need a separate one. One is
        // enough, as they are opened one at a time.
        std::unique_ptr<unsigned char[]> block(new unsigned char[io_block_size]);
        for (const RestFile &r : rest) {
            int handle = -1;
            if (!storage.open_records(r.hoop->name, &handle)) {
                return false;
            }
            InputStream other{&storage, handle, block.get()};
            MergedHeader h;
            const bool drew =
                read_merged_header(other, h) && draw_faint(svg, other, h.stitches, r.move);
            storage.close_input(handle);
            if (!drew) {
                return false;
            }
        }
    }
    draw_designs(hoop, svg);
    svg.format("<g class=\"stitches\" fill=\"none\" stroke-width=\"%" PRId64
               "\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n",
               stitch_width);
    if (!draw_stitches(svg, in, palette, stitches)) {
        return false;
    }
    svg.text("</g>\n");
    if (!draw_jumps(svg, in, stitches, hoop.trims)) {
        return false;
    }
    draw_marks(svg, s);
    draw_centre(svg, field);
    draw_labels(hoop, svg);
    if (!draw_panel(svg, in, hoop, hoops, spools, palette, stitches, s, field, notes, left + margin,
                    panel_top)) {
        return false;
    }
    svg.text("</svg>\n");
    // The last buffered text goes out here, so `ok` is only final after it.
    svg.flush();
    return svg.ok;
}

// A picture never takes the place of a merged file, nor of a design the run
// read (either would be lost), nor of anything but a regular file. Empty
// when it may be written; else why not.
std::string refusal(const PictureFiles &files, const GuardedNames &pictures, const char *path,
                    FileIdentity &id) {
    id = files.storage.identify(path);
    const std::string hoop = guarded_by(files.outputs, files.storage, path, id);
    if (!hoop.empty()) {
        return "it is the hoop file " + hoop + " of this run";
    }
    const std::string design = guarded_by(files.designs, files.storage, path, id);
    if (!design.empty()) {
        return refusal_for(files.designs, design);
    }
    // Through a link, or another spelling: two pictures would be one file.
    const std::string picture = guarded_by(pictures, files.storage, path, id);
    if (!picture.empty()) {
        return "it is the picture " + picture + " of this run";
    }
    return id.special ? "not a regular file" : "";
}

bool write_preview(const PictureFiles &files, GuardedNames &pictures,
                   const std::vector<HoopFile> &all, const HoopFile &hoop, const char *path,
                   const std::vector<Spool> &spools) {
    const int hoops = static_cast<int>(all.size());
    Storage &storage = files.storage;
    FileIdentity id;
    // Checked before anything is created. The name is guarded only afterwards, since a picture
    // guarded first would be refused as itself.
    const std::string why = refusal(files, pictures, path, id);
    if (!why.empty()) {
        report(files.console, "Cannot create file: %s: %s\n", path, why.c_str());
        return false;
    }
    guard_name(pictures, path, id);
    int handle = -1;
    // Opened before the output is created, so a hoop file that cannot be opened leaves no picture
    // begun.
    if (!storage.open_records(hoop.name, &handle)) {
        report(files.console, "Cannot create file: %s\n", path);
        return false;
    }
    bool ok = storage.create_output(path);
    if (ok) {
        SvgOut svg{storage, {}};
        InputStream in{&storage, handle, files.block};
        // The commit is reached only when the whole sheet was written. If either step fails, the
        // output that was begun is discarded.
        ok = write_svg(svg, in, hoop, hoops, spools, rest_of(all, hoop), hooping_words(all, hoop),
                       storage) &&
             storage.commit_output();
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

namespace {

std::string mm_text(std::int64_t units) {
    return plain_millimetres(units < 0 ? -units : units) + " mm";
}

} // namespace

// Builds the sheet's notes in the order a person needs them: how to hoop this file, which edges to
// watch, which crosses can come out, and last what comes next. A file outside a split design gets
// an empty list.
std::vector<std::string> hooping_words(const std::vector<HoopFile> &all, const HoopFile &hoop) {
    std::vector<std::string> words;
    const HoopPart &part = hoop.part;
    if (part.design == 0) {
        return words;
    }
    const HoopFile *next = nullptr, *goes_on = nullptr;
    const auto [first, end] = files_of_design(all, hoop);
    const std::span<const HoopFile> files(first, end);
    // The first file of part `k` of this design: its hooping.
    const auto hooping_of = [&](int k) -> const HoopFile * {
        // A part can take several files in one hooping; the one with goes_on_from zero begins it.
        for (const HoopFile &other : files) {
            if (other.part.design == part.design && other.part.part == k &&
                other.part.goes_on_from == 0) {
                return &other;
            }
        }
        return nullptr;
    };
    // Gives "part 2 (hoop file 5, name)", or plain "part 2" when no file begins that part.
    const auto named = [&](int k) {
        const HoopFile *h = hooping_of(k);
        return "part " + std::to_string(k) +
               (h != nullptr
                    ? " (hoop file " + std::to_string(h->number) + ", " + base_name(h->name) + ")"
                    : std::string());
    };
    for (const HoopFile &other : files) {
        if (other.part.design != part.design) {
            continue;
        }
        // goes_on is the file that continues this hooping, next the one that begins the following
        // part. Both can be found: with part 1 in files 1 and 2 and part 2 in file 3, file 1 has
        // file 2 as goes_on and file 3 as next.
        if (other.part.goes_on_from == hoop.number) {
            goes_on = &other;
        }
        if (next == nullptr && other.part.part == part.part + 1 && other.part.goes_on_from == 0) {
            next = &other;
        }
    }
    const std::string design = base_name(hoop.designs.empty() ? "" : hoop.designs.front().path);
    // The fabric is still hooped, so the words on lining up, cut edges and crosses are left to the
    // file that began the hooping.
    if (part.goes_on_from > 0) {
        words.push_back("Goes on in the same hooping after hoop file " +
                        std::to_string(part.goes_on_from) + ": leave the fabric in the hoop.");
    } else if (part.parts > 1) {
        std::string line = "Part " + std::to_string(part.part) + " of " +
                           std::to_string(part.parts) + " of " + design + ".";
        // Part 1 has nothing sewn before it, so it gets neither sentence. lines_up_with at zero
        // means there are no crosses to meet.
        if (part.part > 1 && part.lines_up_with > 0) {
            line += " It lines up with " + named(part.lines_up_with) +
                    ": hoop the fabric so that the crosses this file sews first fall on the "
                    "crosses that part sewed. The machine first stops with the needle over the "
                    "middle of the first cross: lower it by hand, move the hoop until it meets "
                    "the cross on the fabric, then go on.";
        } else if (part.part > 1) {
            line += " It touches no part sewn before, and sews no crosses to line up with: "
                    "hoop it by the middle of the hoop and the printed sheet.";
        }
        words.push_back(line);
        // Where the design had to be cut across its runs (a fill's rows, most
        // often): the seam shows there unless the hooping is true.
        const char *edges[] = {"left", "right", "top", "bottom"};
        // The edge names stand in the order of cut_at: counts of 0, 12, 0 and 3 give "12 at its
        // right edge, 3 at its bottom edge".
        std::string cuts;
        for (std::size_t e = 0; e < 4; ++e) {
            if (part.cut_at[e] > 0) {
                cuts += std::string(cuts.empty() ? "" : ", ") + grouped(part.cut_at[e]) +
                        " at its " + edges[e] + " edge";
            }
        }
        if (!cuts.empty()) {
            words.push_back("The lines of the parts cut runs of the design's stitches: " + cuts +
                            ". Line those edges up with care: a fill cut there shows its seam "
                            "where the hoopings differ.");
        }
        // The crosses of parts whose last user this part is may come out now.
        for (const HoopFile &other : files) {
            // crosses_until is the last part that needs a part's crosses. If part 1 has it at 3,
            // the sheet of part 2 says nothing of them, and that of part 3, where it lines up with
            // a part, says to pull them out.
            if (other.part.design == part.design && other.part.goes_on_from == 0 &&
                other.part.crosses_until == part.part && part.lines_up_with > 0) {
                words.push_back("Once this part has lined up, pull out the crosses of " +
                                named(other.part.part) + ": no part after it needs them.");
            }
        }
    }
    // Going on in the same hooping comes first; the move to the next part is told only on the file
    // that ends this one.
    if (goes_on != nullptr) {
        words.push_back("Then, without moving the fabric, hoop file " +
                        std::to_string(goes_on->number) + " (" + base_name(goes_on->name) +
                        ") goes on where this one ends.");
    } else if (next != nullptr) {
        // A fabric point sits at its own place plus each hooping's shift.
        const std::int64_t dx = next->part.shift.dx - part.shift.dx;
        const std::int64_t dy = next->part.shift.dy - part.shift.dy;
        std::string moves;
        // Positive dx is a move to the right and positive dy a move up. A zero move is not
        // mentioned, so dx = 0 and dy = -400 give only a move down.
        if (dx != 0) {
            moves += mm_text(dx) + (dx < 0 ? " to the left" : " to the right");
        }
        if (dy != 0) {
            moves += (moves.empty() ? "" : " and ") + mm_text(dy) + (dy < 0 ? " down" : " up");
        }
        // The larger move picks the edge, opposite to the way the fabric goes: dx = -1000 and dy =
        // 200 take it mainly left, so its right edge is hooped next. Equal moves count as
        // sideways.
        const char *edge = std::llabs(dx) >= std::llabs(dy) ? (dx < 0 ? "right" : "left")
                                                            : (dy < 0 ? "top" : "bottom");
        std::string line = "Next, hoop file " + std::to_string(next->number) + " (" +
                           base_name(next->name) + "): hoop the " + edge +
                           " edge next; the fabric moves " + moves + " in the hoop.";
        // This part's own crosses, as the file of its last stitches says.
        const HoopFile *own = hooping_of(part.part);
        // This file may itself be a continuation, so the value is read from the file that began
        // the hooping. Zero, also used when there is no such file, adds no sentence.
        const int until = own != nullptr ? own->part.crosses_until : 0;
        if (until > 0) {
            line += " Leave this part's last crosses in until " + named(until) +
                    " has lined up with them.";
        }
        words.push_back(line);
    }
    return words;
}

} // namespace preview

bool write_previews(const PictureFiles &files, const std::vector<HoopFile> &hoops,
                    const char *path) {
    const std::vector<preview::Spool> spools = preview::spools_of(hoops);
    GuardedNames pictures;
    // `pictures` is shared by all hoops, so each new picture is checked against those before it.
    // The first failure ends the loop, and pictures already committed are not taken back.
    for (const HoopFile &hoop : hoops) {
        const std::string name =
            hoop.number == 1 ? std::string(path) : numbered_name(path, hoop.number, ".svg");
        if (!preview::write_preview(files, pictures, hoops, hoop, name.c_str(), spools)) {
            return false;
        }
    }
    return true;
}

// Appends to `rows` and adds to `jumps` without clearing them, and a false return may leave both
// partly filled.
bool list_stops(Storage &storage, unsigned char *block, const HoopFile &hoop,
                std::vector<StopRow> &rows, JumpTally &jumps) {
    int handle = -1;
    if (!storage.open_records(hoop.name, &handle)) {
        return false;
    }
    InputStream in{&storage, handle, block};
    preview::MergedHeader header;
    bool ok = preview::read_merged_header(in, header);
    if (ok) {
        ok = preview::each_stop(
            hoop, in, header.stitches,
            [&](const preview::Stop &s) {
                // s.colour stays within the palette because each_stop changes it only through
                // changed_colour. s.wanted and s.design point into `hoop`, so it must outlive any
                // use of them.
                rows.push_back(StopRow{s.colour, header.palette[s.colour], s.wanted, s.design,
                                       s.other_designs, s.stitches, machine_shows(hoop, s)});
            },
            [&](const StitchRecord &r, int, bool cut) {
                // Same order as in summarise, the cut before its record, so that both tallies
                // agree.
                if (cut) {
                    jumps.trim();
                }
                jumps.record(r);
            });
    }
    storage.close_input(handle);
    return ok;
}
