#include "merge/split_design.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "design/text.h"
#include "merge/design_walk.h"
#include "plan/centre.h"
#include "plan/file_breaks.h"
#include "plan/split.h"
#include "plan/split_lines.h"

namespace {

// The box round the points themselves: a box's starting values would
// reach past a design that lies wholly beyond them.
void hold(BoundingBox &box, bool &any, std::int32_t x, std::int32_t y) {
    const BoundingBox point{x, y, x, y};
    if (!any) {
        box = point;
        any = true;
    }
    take_in(box, point);
}

// Colour changes are left out because their x is a palette entry, not a place: entry 5 would pull
// the box towards (5, 0).
BoundingBox extent_of(const std::vector<StitchRecord> &records) {
    BoundingBox box;
    bool any = false;
    for (const StitchRecord &r : records) {
        if (r.command != pcs::command_colour_change) {
            hold(box, any, r.x, r.y);
        }
    }
    return box;
}

// A design that fits, sewn as one part.
SplitPlan whole(const BoundingBox &box) {
    // Shaped like a split of one part, so that sew_in_parts needs no second path for a design that
    // fits.
    SplitPlan plan;
    plan.box = box;
    SplitPart part;
    part.region = part.window = box;
    plan.parts.push_back(part);
    return plan;
}

// Half a millimetre: a move that is a multiple of it reads exactly in mm.
constexpr std::int64_t shift_grid = pcs::units_per_mm / 2;

// Parts are cut a hair smaller than the hoop: room for a move on the grid.
SplitPlan plan_for(const std::vector<StitchRecord> &records, const BoundingBox &box,
                   const DesignSettings &o, bool too_large) {
    return too_large ? plan_split(records, box,
                                  Hoop{o.hoop_width - shift_grid, o.hoop_height - shift_grid})
                     : whole(box);
}

// The crosses' thread: of a few loud colours, the one farthest from every
// colour the design sews, so that it shows on them and is pulled out.
PaletteEntry contrasting(const DesignPalette &palette) {
    const PaletteEntry loud[] = {
        {{255, 0, 255, 0}}, {{0, 230, 0, 0}}, {{0, 200, 255, 0}}, {{255, 140, 0, 0}}};
    PaletteEntry best = loud[0];
    // Below any real gap, so that the first candidate is taken even when the design sews that very
    // colour.
    long best_gap = -1;
    for (const PaletteEntry &c : loud) {
        // The largest squared distance, black to white: with an empty palette all candidates tie
        // at it and the first is kept.
        long gap = 3 * 255 * 255;
        for (int i = 0; i < palette.count; ++i) {
            long d = 0;
            for (int b = 0; b < 3; ++b) {
                const long e = long{c.bytes[b]} - palette.entries[i].bytes[b];
                d += e * e;
            }
            gap = std::min(gap, d);
        }
        // The gap is the distance to the nearest colour sewn. For a design all in 255, 0, 255 the
        // four gaps are 0, 182950, 105025 and 84625, so the second candidate wins.
        if (gap > best_gap) {
            best_gap = gap;
            best = c;
        }
    }
    return best;
}

// A copy number is shown only when above 0: copy 2 of "rose" reads "rose (2)".
std::string shown(const DesignJob &job) {
    return job.copy > 0 ? std::string(job.path) + " (" + std::to_string(job.copy) + ")"
                        : std::string(job.path);
}

} // namespace

namespace {

// A design's records in memory, as the split plans them.
struct Held {
    std::vector<StitchRecord> &out;
    BoundingBox &box;
    std::vector<std::pair<std::int32_t, std::int32_t>> *cut_at;
    bool any = false;
    bool more() const { return true; }
    void colour(int i) { out.push_back(StitchRecord{i, 0, pcs::command_colour_change}); }
    // Where the needle stands, for the parts to cut there where the format
    // cuts; a PCS file cannot, and the report said so.
    void trim(const Record &) {
        if (cut_at != nullptr && any) {
            cut_at->emplace_back(last_x, last_y);
        }
    }
    void out_of_range() {}     // the first pass found every turned point in range
    std::uint32_t needles = 0; // colour changes are held too, but not counted
    std::int32_t last_x = 0, last_y = 0;
    bool needle(const Record &r) {
        out.push_back(StitchRecord{r.x, r.y, pcs::command_of(r)});
        hold(box, any, r.x, r.y);
        last_x = r.x;
        last_y = r.y;
        return ++needles <= most_split_stitches;
    }
};

} // namespace

bool read_records(DesignFile &d, DesignReader &reader, const Turn &turn, int colours,
                  std::vector<StitchRecord> &out, BoundingBox &box,
                  std::vector<std::pair<std::int32_t, std::int32_t>> *cut_at,
                  std::uint32_t *counted) {
    Held held{out, box, cut_at};
    const std::uint32_t read = walk_records(d, reader, turn, colours, held);
    if (counted != nullptr) {
        *counted = read;
    }
    return read <= most_split_stitches;
}

std::size_t split_hoopings(Storage &storage, const char *path, const DesignSettings &design) {
    int handle = -1;
    if (!storage.open_input(path, &handle)) {
        return 0;
    }
    std::unique_ptr<unsigned char[]> block(new unsigned char[io_block_size]);
    Report quiet{nullptr, true};
    DesignFile d{path, &quiet, InputStream{&storage, handle, block.get()}};
    fill_to(d.in, design_head_size);
    const std::unique_ptr<DesignReader> reader = reader_for(path, d.in.buf, d.in.available());
    std::size_t hoopings = 0;
    if (reader != nullptr && reader->read_header(d)) {
        std::vector<StitchRecord> records;
        BoundingBox box;
        // The palette from a first pass, so that the parts are counted from
        // the colour changes the split itself keeps.
        const Turn turn = turn_in_force(design);
        const FirstPass extent = first_pass(d, *reader, turn, true);
        if (reader->restart(d) &&
            read_records(d, *reader, turn, extent.colours.count, records, box)) {
            hoopings = plan_for(records, box, design, true).parts.size();
        }
    }
    storage.close_input(handle);
    return hoopings;
}

namespace {

// The thread of the alignment crosses, once it has an entry in the file.
struct Marks {
    PaletteEntry colour;
    DesignThread thread;
    int index = -1;
    // The file's 16 colours were taken: the crosses went in an entry it had.
    bool in_a_thread_of_the_file = false;
};

// Where a full palette leaves the crosses no thread of their own, the entry
// of the file farthest in colour from the one in force, so that they show.
int farthest_entry(const MergedPalette &palette, int in_force) {
    const PaletteEntry &from = palette.entries()[in_force >= 0 ? in_force : 0];
    int best = 0;
    long far = -1;
    for (int k = 0; k < palette.count(); ++k) {
        const PaletteEntry &e = palette.entries()[k];
        long d = 0;
        for (int c = 0; c < 3; ++c) {
            const long v = long{e.bytes[c]} - long{from.bytes[c]};
            d += v * v;
        }
        if (d > far) {
            far = d;
            best = k;
        }
    }
    return best;
}

// Where a part's thread is cut, in the design's own coordinates: where the
// design cut it, and around the moves the split makes of its own, from or to
// a piece cut at a line of the grid, and to each cross.
struct PartCuts {
    const SplitPlan &plan;
    // Where the needle stood at each of the design's trims, in order.
    std::vector<std::pair<std::int32_t, std::int32_t>> design_trims;

    bool on_a_line(std::int32_t x, std::int32_t y) const {
        // A piece ends past the line by the parts' overlap, rounded to a unit.
        const auto near = [](std::int64_t a, std::int64_t b) {
            return a - b <= seam_overlap + 1 && b - a <= seam_overlap + 1;
        };
        return std::any_of(plan.x_cuts.begin(), plan.x_cuts.end(),
                           [&](std::int64_t c) { return near(x, c); }) ||
               std::any_of(plan.y_cuts.begin(), plan.y_cuts.end(),
                           [&](std::int64_t c) { return near(y, c); });
    }
    bool design_cut_at(std::int32_t x, std::int32_t y) const {
        return std::binary_search(design_trims.begin(), design_trims.end(), std::pair{x, y});
    }
    // Whether the move from (fx, fy) to (tx, ty) is cut before it starts.
    bool before_move(std::int32_t fx, std::int32_t fy, std::int32_t tx, std::int32_t ty,
                     bool in_marks) const {
        return in_marks || design_cut_at(fx, fy) || on_a_line(fx, fy) || on_a_line(tx, ty);
    }
};

// Writes one file's records, moved by `shift`; false when the file could not
// be written.
bool write_part_file(HoopWriter &writer, const std::vector<StitchRecord> &file,
                     DesignPalette &palette, Marks &marks, Offsets shift, const PartCuts &cuts) {
    bool first = true, sewn = false, moving = false, in_marks = false;
    std::int32_t at_x = 0, at_y = 0; // the needle, in the design's coordinates
    std::int32_t last_x = 0, last_y = 0;
    // A file that sews as many of the design's colors as it holds has no
    // room for the crosses' own: they take one the file sews.
    std::vector<std::int32_t> design_colours;
    for (const StitchRecord &r : file) {
        if (r.command == pcs::command_colour_change && r.x != mark_thread &&
            std::find(design_colours.begin(), design_colours.end(), r.x) == design_colours.end()) {
            design_colours.push_back(r.x);
        }
    }
    const bool no_room_for_marks = !writer.holds_every_colour() &&
                                   design_colours.size() >= std::size_t{MergedPalette::capacity};
    for (const StitchRecord &r : file) {
        if (r.command == pcs::command_colour_change) {
            const Change change = first ? Change::when_new : Change::always;
            first = false;
            in_marks = r.x == mark_thread;
            if (r.x != mark_thread) {
                select_design_colour(writer, palette, r.x, change);
            } else if (marks.index >= 0) {
                writer.use_colour_fast(marks.index, change);
            } else if (no_room_for_marks) {
                // The design's color sewn last in the file, sewn early here.
                select_design_colour(writer, palette, design_colours.back(), change);
                marks.index = writer.colour_in_force();
                marks.in_a_thread_of_the_file = true;
            } else if (!writer.has_room_for(marks.colour)) {
                // No 17th thread for the crosses: one the file already sews.
                marks.index = farthest_entry(writer.palette(), writer.colour_in_force());
                marks.in_a_thread_of_the_file = true;
                writer.use_colour_fast(marks.index, change);
            } else {
                marks.index = writer.select_colour(marks.colour, change, marks.thread);
            }
            continue;
        }
        if (r.command == pcs::command_jump) {
            if (sewn && !moving && cuts.before_move(at_x, at_y, r.x, r.y, in_marks)) {
                writer.note_trim();
            }
            moving = true;
        } else {
            sewn = true;
            moving = false;
        }
        at_x = r.x;
        at_y = r.y;
        last_x = static_cast<std::int32_t>(r.x + shift.dx);
        last_y = static_cast<std::int32_t>(r.y + shift.dy);
        writer.write_stitch_fast(last_x, last_y, r.command);
        if (writer.failed()) {
            return false;
        }
    }
    writer.set_needle(last_x, last_y);
    return true;
}

// "Hoop file N: NAME holds part K of M of PATH, shifted by ..." or its like.
void report_part_file(Report &console, const HoopSequence &hoops, const DesignJob &job, int part,
                      int parts, bool goes_on, Offsets shift) {
    const int number = hoops.writer.number();
    const std::string name =
        hoops.writer.name() != nullptr ? hoops.writer.name() : hoops.settings().output_name;
    const std::string dx = millimetres_text(shift.dx, 1), dy = millimetres_text(shift.dy, 1);
    if (goes_on) {
        report(console, "Hoop file %d: %s goes on in the same hooping as %s\n", number,
               name.c_str(), hoops.finished().back().name);
    } else if (parts > 1) {
        report(console, "Hoop file %d: %s holds part %d of %d of %s, shifted by %s, %s mm\n",
               number, name.c_str(), part, parts, shown(job).c_str(), dx.c_str(), dy.c_str());
    } else {
        report(console, "Hoop file %d: %s holds %s, shifted by %s, %s mm\n", number, name.c_str(),
               shown(job).c_str(), dx.c_str(), dy.c_str());
    }
}

} // namespace

DesignOutcome sew_in_parts(Report &console, HoopSequence &hoops, const DesignSettings &design,
                           const DesignJob &job, DesignFile &d, DesignReader &reader,
                           const Turn &turn, DesignPalette &palette, bool too_large,
                           const FirstPass &extent) {
    std::vector<StitchRecord> records;
    BoundingBox box;
    std::vector<std::pair<std::int32_t, std::int32_t>> design_trims;
    std::uint32_t counted = 0;
    if (!read_records(d, reader, turn, palette.count, records, box, &design_trims, &counted)) {
        report(console, "%s skipped: more than %s stitches to sew in parts\n", d.path,
               grouped(most_split_stitches).c_str());
        return DesignOutcome::skipped;
    }
    // Held whole before any is written: a file changed since its first
    // pass is left out as it is found.
    if (counted != extent.counted || d.in.position() != extent.end ||
        (!records.empty() && !inside_box(box, extent.box))) {
        report_changed(console, d.path);
        return DesignOutcome::skipped;
    }
    const SplitPlan plan = plan_for(records, box, design, too_large);
    if (plan.parts.empty()) {
        // Why no grid serves, where the hoop is what stops it.
        const std::int64_t w = design.hoop_width - shift_grid, h = design.hoop_height - shift_grid;
        if (std::min(w, h) <= split_overlap) {
            report(console,
                   "%s cannot be sewn in parts: the hoop is no wider than the %s mm band "
                   "two parts share\n",
                   d.path, millimetres_text(split_overlap, 0).c_str());
        } else if (parts_along(box_width(box), w) > most_parts_along ||
                   parts_along(box_height(box), h) > most_parts_along) {
            report(console,
                   "%s cannot be sewn in parts: it takes more than %d parts a side in "
                   "this hoop\n",
                   d.path, static_cast<int>(most_parts_along));
        }
        return DesignOutcome::too_large;
    }
    std::sort(design_trims.begin(), design_trims.end());
    const PartCuts cuts{plan, std::move(design_trims)};
    const std::uint32_t split_number = ++hoops.split_designs;
    Marks marks{contrasting(palette), named_thread(ThreadName{"", "", marks_thread_name})};
    marks.thread.any_thread = true;
    const int parts = static_cast<int>(plan.parts.size());
    for (int k = 0; k < parts; ++k) {
        const std::vector<StitchRecord> sewn =
            part_records(records, plan, static_cast<std::size_t>(k));
        // Each hooping's files centred in the hoop as one, by a move the
        // report gives exactly in tenths of a millimetre.
        const Offsets shift = centre_on_grid(
            extent_of(sewn), Hoop{design.hoop_width, design.hoop_height}, shift_grid);
        int first_of_hooping = 0;
        for (const std::vector<StitchRecord> &file : break_into_files(sewn, pcs::stitch_limit)) {
            if (!hoops.fresh() || !reset_for_file(palette)) {
                return DesignOutcome::output_failed;
            }
            marks.index = -1;
            marks.in_a_thread_of_the_file = false;
            hoops.writer.offer(hoops.settings().output_name, design.hoop_width, design.hoop_height);
            hoops.writer.fix_hoop();
            const int number = hoops.writer.number();
            report_part_file(console, hoops, job, k + 1, parts, first_of_hooping > 0, shift);
            if (first_of_hooping == 0) {
                // Where the lines cut the design's runs, where a fill's seam may show.
                const char *edges[] = {"left", "right", "top", "bottom"};
                std::string cuts;
                for (std::size_t e = 0; e < 4; ++e) {
                    const std::uint32_t n = plan.parts[static_cast<std::size_t>(k)].cut_at[e];
                    if (n > 0) {
                        cuts += std::string(cuts.empty() ? "" : ", ") + grouped(n) + " at its " +
                                edges[e] + " edge";
                    }
                }
                if (!cuts.empty()) {
                    report(console, "Hoop file %d: the lines cut runs of %s: %s\n",
                           hoops.writer.number(), shown(job).c_str(), cuts.c_str());
                }
            }
            MergedDesign merged{
                d.path,      true, shifted(extent_of(file), shift), hoops.writer.records(), 0,
                job.ordinal, 0};
            if (!write_part_file(hoops.writer, file, palette, marks, shift, cuts)) {
                return DesignOutcome::output_failed;
            }
            if (marks.in_a_thread_of_the_file) {
                const PaletteEntry &e =
                    hoops.writer.palette().entries()[static_cast<std::size_t>(marks.index)];
                report(console,
                       "Hoop file %d: its 16 colors are taken: the crosses are sewn in color %d "
                       "(#%02x%02x%02x), a thread it sews already; pull them out all the same\n",
                       number, marks.index, e.bytes[0], e.bytes[1], e.bytes[2]);
            }
            merged.end_record = hoops.writer.records();
            merged.colours = palette.colours;
            merged.mirrored = turn.mirror;
            merged.quarters = turn.quarters;
            merged.part = parts > 1 ? k + 1 : 0;
            merged.parts = parts > 1 ? parts : 0;
            hoops.writer.add_design(merged);
            // The file before goes on in the same hooping, where it is not the first.
            HoopPart part{split_number, k + 1, parts, shift, first_of_hooping > 0 ? number - 1 : 0};
            part.lines_up_with = plan.parts[static_cast<std::size_t>(k)].parent + 1;
            for (std::size_t e = 0; e < 4; ++e) {
                part.cut_at[e] = plan.parts[static_cast<std::size_t>(k)].cut_at[e];
            }
            for (int j = k + 1; j < parts; ++j) {
                if (plan.parts[static_cast<std::size_t>(j)].parent == k) {
                    part.crosses_until = j + 1;
                }
            }
            // Each part is centred on its grid already.
            if (!hoops.sort_open() || !hoops.finish_open(false, part)) {
                return DesignOutcome::output_failed;
            }
            first_of_hooping = first_of_hooping > 0 ? first_of_hooping : number;
            hoops.begin_next();
        }
    }
    hoops.layout = RowLayout{};
    return DesignOutcome::merged;
}
