#include "merge/split_design.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "plan/centre.h"
#include "plan/file_breaks.h"
#include "plan/split.h"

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
                   const Options &o, bool too_large) {
    return too_large ? plan_split(records, box,
                                  SplitHoop{o.hoop_width - shift_grid, o.hoop_height - shift_grid})
                     : whole(box);
}

// The crosses' thread: of a few loud colours, the one farthest from every
// colour the design sews, so that it shows on them and is pulled out.
PaletteEntry contrasting(const DesignPalette &palette) {
    const PaletteEntry loud[] = {
        {{255, 0, 255, 0}}, {{0, 230, 0, 0}}, {{0, 200, 255, 0}}, {{255, 140, 0, 0}}};
    PaletteEntry best = loud[0];
    long best_gap = -1;
    for (const PaletteEntry &c : loud) {
        long gap = 3 * 255 * 255;
        for (int i = 0; i < palette.count; ++i) {
            long d = 0;
            for (int b = 0; b < 3; ++b) {
                const long e = long{c.bytes[b]} - palette.entries[i].bytes[b];
                d += e * e;
            }
            gap = std::min(gap, d);
        }
        if (gap > best_gap) {
            best_gap = gap;
            best = c;
        }
    }
    return best;
}

std::string millimetres(std::int64_t units) {
    char text[48];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(units) / pcs::units_per_mm);
    return text;
}

std::string shown(const DesignJob &job) {
    return job.copy > 0 ? std::string(job.path) + " (" + std::to_string(job.copy) + ")"
                        : std::string(job.path);
}

// Makes the writer's file a new one for the part: the open file, holding
// other designs, is finished first.
bool fresh_file(Run &run, const Options &options) {
    if (run.writer.designs().empty() && !run.writer.open()) {
        return true;
    }
    return next_hoop(run, options);
}

} // namespace

bool read_records(Report &console, DesignFile &d, DesignReader &reader, const Turn &turn,
                  std::vector<StitchRecord> &out, BoundingBox &box) {
    std::uint32_t counted = 0;
    bool any = false;
    const unsigned char *p, *end;
    while (counted < d.stitches && reader.next_records(d, &p, &end)) {
        for (; p != end && counted < d.stitches; p += pcs::record_size) {
            StitchRecord r = decode_record(p);
            if (r.command == pcs::command_colour_change) {
                const int i = p[pcs::record_x_offset]; // the low byte of x
                if (i < d.palette_count) {
                    out.push_back(StitchRecord{i, 0, pcs::command_colour_change});
                } else {
                    report(console, "Color index is out of range: %d\n", i);
                }
                continue;
            }
            if (++counted > most_split_stitches) {
                return false;
            }
            if (!pcs::is_stitch_command(r.command)) {
                report_bad_record(console, r);
                continue;
            }
            // The first pass found every turned point in range.
            if (turn.active()) {
                turn_point(turn, r.x, r.y);
            }
            out.push_back(r);
            hold(box, any, r.x, r.y);
        }
        reader.used_up_to(d, p);
    }
    return true;
}

std::size_t split_hoopings(Storage &storage, const char *path, const Options &options) {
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
        if (read_records(quiet, d, *reader, turn_in_force(options), records, box)) {
            hoopings = plan_for(records, box, options, true).parts.size();
        }
    }
    storage.close_input(handle);
    return hoopings;
}

DesignOutcome sew_in_parts(Run &run, const Options &options, const DesignJob &job, DesignFile &d,
                           DesignReader &reader, const Turn &turn, DesignPalette &palette,
                           bool too_large) {
    std::vector<StitchRecord> records;
    BoundingBox box;
    if (reader.restart(d) && !read_records(*d.console, d, reader, turn, records, box)) {
        report(run.console, "%s skipped: more than %u stitches to sew in parts\n", d.path,
               static_cast<unsigned>(most_split_stitches));
        return DesignOutcome::merged;
    }
    const SplitPlan plan = plan_for(records, box, options, too_large);
    if (plan.parts.empty()) {
        return DesignOutcome::too_large;
    }
    const std::uint32_t design = ++run.split_designs;
    const PaletteEntry marks_colour = contrasting(palette);
    const DesignThread marks_thread = named_thread(ThreadName{"", "", marks_thread_name});
    const int parts = static_cast<int>(plan.parts.size());
    for (int k = 0; k < parts; ++k) {
        const std::vector<StitchRecord> sewn =
            part_records(records, plan, static_cast<std::size_t>(k));
        const BoundingBox extent = extent_of(sewn);
        // Each hooping's files centred in the hoop as one, by a move the
        // report gives exactly in tenths of a millimetre.
        const Offsets shift =
            centre_on_grid(extent, options.hoop_width, options.hoop_height, shift_grid);
        const std::vector<std::vector<StitchRecord>> files =
            break_into_files(sewn, pcs::stitch_limit);
        int first_of_hooping = 0;
        for (const std::vector<StitchRecord> &file : files) {
            if (!fresh_file(run, options) || !reset_for_file(palette)) {
                return DesignOutcome::merged;
            }
            run.writer.offer(options.output_name, options.hoop_width, options.hoop_height);
            run.writer.fix_hoop();
            const int number = run.writer.number();
            const std::string name =
                run.writer.name() != nullptr ? run.writer.name() : options.output_name;
            if (first_of_hooping > 0) {
                report(run.console, "Hoop %d: %s goes on in the same hooping as %s\n", number,
                       name.c_str(), run.hoops.back().name);
            } else if (parts > 1) {
                report(run.console, "Hoop %d: %s holds part %d of %d of %s, shifted by %s, %s mm\n",
                       number, name.c_str(), k + 1, parts, shown(job).c_str(),
                       millimetres(shift.dx).c_str(), millimetres(shift.dy).c_str());
            } else {
                report(run.console, "Hoop %d: %s holds %s, shifted by %s, %s mm\n", number,
                       name.c_str(), shown(job).c_str(), millimetres(shift.dx).c_str(),
                       millimetres(shift.dy).c_str());
            }
            MergedDesign merged{
                d.path,      true, shifted(extent_of(file), shift), run.writer.records(), 0,
                job.ordinal, 0};
            bool first = true;
            int marks_index = -1;
            std::int32_t last_x = 0, last_y = 0;
            for (const StitchRecord &r : file) {
                if (r.command == pcs::command_colour_change) {
                    const Change change = first ? Change::when_new : Change::always;
                    first = false;
                    if (r.x != mark_thread) {
                        select_design_colour(run.writer, palette, r.x, change);
                    } else if (marks_index >= 0) {
                        run.writer.use_colour_fast(marks_index, change);
                    } else {
                        marks_index = run.writer.select_colour(marks_colour, change, marks_thread);
                    }
                    continue;
                }
                last_x = static_cast<std::int32_t>(r.x + shift.dx);
                last_y = static_cast<std::int32_t>(r.y + shift.dy);
                run.writer.write_stitch_fast(last_x, last_y, r.command);
                if (run.writer.failed()) {
                    return DesignOutcome::merged;
                }
            }
            run.writer.set_needle(last_x, last_y);
            merged.end_record = run.writer.records();
            merged.colours = palette.colours;
            merged.mirrored = turn.mirror;
            merged.quarters = turn.quarters;
            merged.part = parts > 1 ? k + 1 : 0;
            merged.parts = parts > 1 ? parts : 0;
            run.writer.add_design(merged);
            if (!sort_open_hoop(run) || !finish_hoop(run, false)) {
                return DesignOutcome::merged;
            }
            HoopPart &part = run.hoops.back().part;
            part = HoopPart{design, k + 1, parts, shift, first_of_hooping};
            first_of_hooping = first_of_hooping > 0 ? first_of_hooping : number;
            part.goes_on_from = part.goes_on_from > 0 ? number - 1 : 0;
            begin_next_file(run);
        }
    }
    run.layout = RowLayout{};
    return DesignOutcome::merged;
}
