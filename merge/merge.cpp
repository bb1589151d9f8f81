// Merging one design file: two passes over its records, whatever its
// format, the first for its extent and the second to place and copy it.
#include "merge/merge.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "design/design_reader.h"
#include "design/thread_colours.h"
#include "merge/design_palette.h"
#include "merge/split_design.h"

namespace {

// `whole`: read to the end whatever its length, as a design sewn in
// parts is.
FirstPass measure(Report &console, const Turn &turn, DesignFile &d, DesignReader &reader,
                  bool whole = false) {
    FirstPass result;
    const unsigned char *p, *end;
    // A design over the limit by itself is left out: the rest of it is not read.
    while (result.counted < d.stitches && (whole || result.stitch_records <= pcs::stitch_limit) &&
           reader.next_records(d, &p, &end)) {
        reader.used_up_to(d, scan_extent(console, turn, result, p, end, d.stitches));
    }
    d.past_limit = result.stitch_records > pcs::stitch_limit;
    return result;
}

// The jump that takes the needle from the design before into this one, when
// the design starts with a stitch somewhere else: without it the machine
// would sew a thread across the hoop.
struct EntryJump {
    bool needed = false;
    std::int32_t x = 0, y = 0;
};

EntryJump entry_jump(const HoopWriter &writer, const FirstPass &extent, Offsets offsets) {
    EntryJump jump;
    if (writer.stitch_count() == 0 || extent.stitch_records == 0 ||
        extent.first.command == pcs::command_jump) {
        return jump;
    }
    jump.x = static_cast<std::int32_t>(extent.first.x + offsets.dx);
    jump.y = static_cast<std::int32_t>(extent.first.y + offsets.dy);
    jump.needed = jump.x != writer.needle_x() || jump.y != writer.needle_y();
    return jump;
}

// A colour change takes effect at the design's next stitch or jump: before
// the first one only when it changes the colour in force, after it always,
// since a change to the same colour is a stop. Of several changes in a row
// only the last counts, and changes after the last stitch are not written.
void copy_records(HoopWriter &writer, const Turn &turn, DesignFile &d, DesignReader &reader,
                  DesignPalette &palette, Offsets offsets, const EntryJump &entry) {
    std::uint32_t counted = 0;
    int pending = -1; // the design palette entry due at the next stitch
    bool first = true;
    std::int32_t last_x = 0, last_y = 0;
    const unsigned char *p, *end;
    while (counted < d.stitches && reader.next_records(d, &p, &end)) {
        for (; p != end && counted < d.stitches; p += pcs::record_size) {
            if (p[pcs::record_command_offset] == pcs::command_colour_change) {
                const int i = p[pcs::record_x_offset]; // the low byte of x
                if (i < palette.count) {
                    pending = i;
                } else {
                    report(*d.console, "Color index is out of range: %d\n", i);
                }
                continue;
            }
            ++counted;
            StitchRecord r = decode_record(p);
            if (!pcs::is_stitch_command(r.command)) {
                report_bad_record(*d.console, r);
                continue;
            }
            // The first pass found every turned point in range.
            if (turn.active()) {
                turn_point(turn, r.x, r.y);
            }
            if (first) {
                first = false;
                if (palette.count > 0) {
                    select_design_colour(writer, palette, pending >= 0 ? pending : 0,
                                         Change::when_new);
                }
                if (entry.needed && !writer.failed()) {
                    writer.write_stitch_fast(entry.x, entry.y, pcs::command_jump);
                }
            } else if (pending >= 0) {
                select_design_colour(writer, palette, pending, Change::always);
            }
            pending = -1;
            // The placement check keeps every shifted point in range.
            last_x = static_cast<std::int32_t>(r.x + offsets.dx);
            last_y = static_cast<std::int32_t>(r.y + offsets.dy);
            writer.write_stitch_fast(last_x, last_y, r.command);
            if (writer.failed()) {
                return;
            }
        }
        reader.used_up_to(d, p);
    }
    if (!first) {
        writer.set_needle(last_x, last_y);
    }
}

// Finishes the merged file and starts the next hoop's, which the design
// about to be placed opens; false when the finished file could not be
// written.
bool start_new_hoop(Run &run, const Options &options, const char *design) {
    if (!next_hoop(run, options)) {
        return false;
    }
    report(run.console, "Hoop %d: %s begins with %s\n", run.writer.number(), run.writer.name(),
           design);
    return true;
}

// Tenths of a millimetre, rounded up for a design and down for a hoop, so that
// a design a hair too large never reads as the hoop's own size.
std::string millimetres_text(std::int64_t units, bool round_up) {
    const std::int64_t per = pcs::units_per_mm;
    const std::int64_t tenths = (units * 10 + (round_up ? per - 1 : 0)) / per;
    char text[48];
    std::snprintf(text, sizeof text, "%lld.%lld", static_cast<long long>(tenths / 10),
                  static_cast<long long>(tenths % 10));
    return text;
}

// A design left out: its size and the hoop's, and whether a quarter turn
// would make it fit.
// `hoopings`: how many --split would take, 0 when it cannot.
void report_too_large(Report &console, const Options &o, const char *path, const BoundingBox &box,
                      std::uint32_t copies, std::size_t hoopings) {
    const std::int64_t w = box_width(box);
    const std::int64_t h = box_height(box);
    const bool turned_fits = h <= o.hoop_width && w <= o.hoop_height;
    const std::string left_out =
        copies > 1 ? "; " + std::to_string(copies) + " copies left out" : std::string();
    const std::string split = hoopings == 1 ? std::string("; --split sews it in one hooping")
                              : hoopings > 1
                                  ? "; --split sews it in " + std::to_string(hoopings) + " hoopings"
                                  : std::string();
    report(console, "%s is larger than the hoop: %s x %s mm in a %s x %s mm hoop%s%s%s\n", path,
           millimetres_text(w, true).c_str(), millimetres_text(h, true).c_str(),
           millimetres_text(o.hoop_width, false).c_str(),
           millimetres_text(o.hoop_height, false).c_str(),
           turned_fits ? "; it fits turned by 90 degrees (--rotate=90)" : "", split.c_str(),
           left_out.c_str());
}

RowHoop row_hoop(const Options &o) {
    return RowHoop{o.hoop_width, o.hoop_height, o.design_space};
}

Turn turn_of(const Options &options, const DesignJob &job) {
    const Turn turn = turn_in_force(options);
    Turn turned = turn;
    for (int q = 0; job.place && q < job.place->quarters; ++q) {
        turned = quarter_more(turned);
    }
    return turned;
}

// Reads, checks, places and copies one opened design.
DesignOutcome merge_design(Run &run, const Options &options, const DesignJob &job, DesignFile &d,
                           DesignReader &reader) {
    if (!reader.read_header(d)) {
        return DesignOutcome::merged;
    }
    const Turn turn = turn_of(options, job);
    const FirstPass extent = measure(run.console, turn, d, reader, options.split);
    reader.report_first_pass(d, extent.counted);
    // A design without stitch records has no box and does not move the layout.
    const bool placed = extent.stitch_records > 0;
    const bool in_range = !d.out_of_range && !extent.out_of_range;
    const bool holds_designs = !run.writer.designs().empty();
    const RowHoop rows = row_hoop(options);
    const HoopFit fit = placed && in_range && !job.place
                            ? hoop_fit(run.layout, rows, extent.box, holds_designs)
                            : HoopFit::here;
    const bool too_long = extent.stitch_records > pcs::stitch_limit;
    const bool in_parts = options.split && in_range && (fit == HoopFit::too_large || too_long);
    if (fit == HoopFit::too_large && !in_parts) {
        report_too_large(run.console, options, d.path, extent.box, job.copies_left,
                         in_range ? split_hoopings(*run.storage, d.path, options) : 0);
        return DesignOutcome::too_large;
    }
    if (too_long && !in_parts) {
        report(run.console, "%s skipped: more than 65535 stitches by itself\n", d.path);
        return DesignOutcome::merged;
    }
    // A file holds designs of one hoop, and with a hoop height in force a
    // design that would take its file past the limit opens the next one.
    bool new_hoop = job.place
                        ? job.place->new_hoop && holds_designs
                        : fit == HoopFit::new_hoop || (placed && holds_designs && run.hoop_changed);
    // Where the box goes: where the arrangement put it (inside the hoop,
    // whose corner is at 0, 0), or next in the rows.
    const auto place_for = [&](bool in_new_hoop) {
        if (job.place) {
            return RowPlace{Offsets{std::int64_t{job.place->x} - extent.box.min_x,
                                    std::int64_t{job.place->y} - extent.box.min_y},
                            run.layout, true};
        }
        return place_in_rows(in_new_hoop ? RowLayout{} : run.layout, rows, extent.box);
    };
    RowPlace at = placed ? place_for(new_hoop) : RowPlace{{}, run.layout, true};
    EntryJump entry =
        placed && !new_hoop ? entry_jump(run.writer, extent, at.offsets) : EntryJump{};
    const auto over_limit = [&] {
        if (in_parts) {
            return false; // each part's files are kept within the limit
        }
        const std::uint64_t before = new_hoop ? 0 : run.writer.stitch_count();
        return before + extent.stitch_records + (entry.needed ? 1 : 0) > pcs::stitch_limit;
    };
    if (over_limit() && placed && holds_designs && options.hoop_height > 0) {
        new_hoop = true;
        at = place_for(true);
        entry = EntryJump{};
    }
    if (over_limit()) {
        report(run.console, "%s skipped: more than 65535 stitches in all\n", d.path);
        return DesignOutcome::merged;
    }
    if (!in_range) {
        report(run.console, "%s skipped: coordinates out of range\n", d.path);
        return DesignOutcome::merged;
    }
    const bool made_up = has_made_up_colours(d);
    const OwnColours own = made_up ? made_up_moved(run.made_up, *run.storage, run.chart, d,
                                                   design_shape(extent, d.palette_count))
                                   : OwnColours{};
    DesignPalette palette{made_up ? own.entries.data() : d.palette,
                          made_up ? own.threads.data() : d.threads,
                          d.palette_count,
                          nullptr,
                          {},
                          0};
    if (!reset_for_file(palette)) {
        report(run.console, "Cannot allocate %d bytesof memory for color array\n",
               palette.count * static_cast<int>(pcs::palette_entry_size));
        return DesignOutcome::merged;
    }
    if (in_parts) {
        const DesignOutcome outcome =
            sew_in_parts(run, options, job, d, reader, turn, palette, fit == HoopFit::too_large);
        if (outcome == DesignOutcome::too_large) {
            report_too_large(run.console, options, d.path, extent.box, job.copies_left, 0);
        }
        return outcome;
    }
    if (placed) {
        if (!at.in_range) {
            report(run.console, "%s skipped: coordinates out of range\n", d.path);
            return DesignOutcome::merged;
        }
        if (new_hoop && !start_new_hoop(run, options, d.path)) {
            return DesignOutcome::merged;
        }
        run.hoop_changed = false;
        if (!new_hoop && run.writer.designs().empty() && run.writer.number() > 1) {
            // The file a design sewn in parts left for the next.
            report(run.console, "Hoop %d: %s begins with %s\n", run.writer.number(),
                   run.writer.name(), d.path);
        }
        run.writer.offer(options.output_name, options.hoop_width, options.hoop_height);
        run.writer.fix_hoop();
        // A second design in the file is what sorting can gain by.
        if (!run.writer.designs().empty() && !run.writer.another_design_begins()) {
            return DesignOutcome::merged;
        }
        run.layout = at.after;
    }
    MergedDesign merged{d.path, placed, {}, run.writer.records(), 0, job.ordinal, 0};
    if (placed) {
        merged.box = shifted(extent.box, at.offsets);
    }
    if (reader.restart(d)) {
        copy_records(run.writer, turn, d, reader, palette, at.offsets, entry);
    }
    merged.end_record = run.writer.records();
    merged.colours = palette.colours;
    merged.turned = job.place && job.place->quarters != 0;
    if (job.place && job.place->labelled && placed) {
        merged.labelled = true;
        merged.label_x = static_cast<std::int32_t>(merged.box.min_x + job.place->label_x);
        merged.label_y = static_cast<std::int32_t>(merged.box.min_y + job.place->label_y);
    }
    merged.mirrored = turn.mirror;
    merged.quarters = turn.quarters;
    merged.colours_made_up = d.threads != nullptr && d.palette_count > 0;
    for (int i = 0; i < d.palette_count && merged.colours_made_up; ++i) {
        merged.colours_made_up = d.threads[i].made_up;
    }
    if (merged.end_record > merged.first_record) {
        run.writer.add_design(merged);
    }
    return DesignOutcome::merged;
}

} // namespace

void report_bad_record(Report &console, const StitchRecord &r) {
    report(console, "Bad pcs command: %ld, %ld, %d\n", static_cast<long>(r.x),
           static_cast<long>(r.y), static_cast<int>(static_cast<signed char>(r.command)));
}

const unsigned char *scan_extent(Report &console, const Turn &turn, FirstPass &scan,
                                 const unsigned char *p, const unsigned char *end,
                                 std::uint32_t stitches) {
    BoundingBox &box = scan.box;
    for (; p != end && scan.counted < stitches; p += pcs::record_size) {
        if (p[pcs::record_command_offset] == pcs::command_colour_change) {
            continue;
        }
        StitchRecord r = decode_record(p);
        ++scan.counted;
        if (!pcs::is_stitch_command(r.command)) {
            report_bad_record(console, r);
            continue;
        }
        if (turn.active() && !turn_point(turn, r.x, r.y)) {
            scan.out_of_range = true;
            continue;
        }
        if (scan.stitch_records++ == 0) {
            scan.first = r;
        }
        if (r.x < box.min_x) {
            box.min_x = r.x;
        }
        if (r.y < box.min_y) {
            box.min_y = r.y;
        }
        if (r.x > box.max_x) {
            box.max_x = r.x;
        }
        if (r.y > box.max_y) {
            box.max_y = r.y;
        }
    }
    return p;
}

bool with_measured_design(Storage &storage, unsigned char *block, const char *path,
                          const Turn &turn, const MeasuredUse &use, SmallDesigns *held) {
    const std::string *bytes = held != nullptr ? held->find(path) : nullptr;
    int handle = -1;
    if (bytes == nullptr && !storage.open_input(path, &handle)) {
        return false;
    }
    // Not a word: the design is read again, and reported, when it is merged.
    Report quiet{nullptr, true};
    DesignFile d{path, &quiet, InputStream{&storage, handle, block}};
    if (bytes != nullptr) {
        SmallDesigns::read_from(*bytes, d.in);
    }
    fill_to(d.in, design_head_size);
    const std::unique_ptr<DesignReader> reader = reader_for(path, d.in.buf, d.in.available());
    bool ok = reader != nullptr && reader->read_header(d);
    if (ok) {
        const FirstPass extent = measure(quiet, turn, d, *reader);
        reader->report_first_pass(d, extent.counted);
        ok = use(d, *reader, extent,
                 extent.stitch_records > 0 && extent.stitch_records <= pcs::stitch_limit &&
                     !d.out_of_range && !extent.out_of_range);
    }
    if (bytes == nullptr) {
        storage.close_input(handle);
        if (held != nullptr) {
            held->keep(path, d.in);
        }
    }
    return ok;
}

bool measure_design(Storage &storage, unsigned char *block, const char *path, const Turn &turn,
                    MeasuredDesign &out, SmallDesigns *held) {
    return with_measured_design(
        storage, block, path, turn,
        [&](DesignFile &d, DesignReader &, const FirstPass &extent, bool whole) {
            out.box = extent.box;
            out.stitch_records = extent.stitch_records;
            for (int i = 0; d.threads != nullptr && i < d.palette_count; ++i) {
                out.made_up += d.threads[i].made_up;
            }
            out.shape = design_shape(extent, d.palette_count);
            for (int i = 0; i < d.palette_count; ++i) {
                out.colours.push_back(rgb_key(d.palette[i]));
            }
            return whole;
        },
        held);
}

std::string design_shape(const FirstPass &extent, int colours) {
    // The sides in order, so that a turn does not change it.
    const std::int64_t w = box_width(extent.box), h = box_height(extent.box);
    return std::to_string(extent.stitch_records) + " " + std::to_string(extent.counted) + " " +
           std::to_string(std::min(w, h)) + "x" + std::to_string(std::max(w, h)) + " " +
           std::to_string(colours);
}

DesignOutcome process_design(Run &run, const Options &options, const DesignJob &job) {
    const char *path = job.path;
    if (run.progress != nullptr) {
        run.progress(run.progress_context, job.ordinal + 1, path);
    }
    if (job.copy > 0) {
        report(run.console, "Read file %s (%u)\n", path, static_cast<unsigned>(job.copy));
    } else {
        report(run.console, "Read file %s\n", path);
    }
    const bool held = !run.held_design.empty() && run.held_design == path;
    run.held_design.clear();
    const std::string *measured = held ? nullptr : run.small_designs.find(path);
    // Read from memory, with no file open.
    const bool in_memory = held || measured != nullptr;
    int handle = -1;
    if (!in_memory && !run.storage->open_input(path, &handle)) {
        report(run.console, "Cannot open %s\n", path);
        return DesignOutcome::merged;
    }
    InputStream in{run.storage, handle, run.input_buffer.get()};
    if (held) {
        in.len = run.held_length;
        in.at_end = true;
    } else if (measured != nullptr) {
        SmallDesigns::read_from(*measured, in);
        run.small_designs.drop(path);
    }
    DesignFile d{path, &run.console, in};
    fill_to(d.in, design_head_size);
    const std::unique_ptr<DesignReader> reader = reader_for(path, d.in.buf, d.in.available());
    const auto done_reading = [&] {
        if (!in_memory) {
            run.storage->close_input(handle);
        }
        // A short first read held the whole file.
        if (d.in.buf_start == 0 && d.in.len > 0 && d.in.len < io_block_size) {
            run.held_design = path;
            run.held_length = d.in.len;
        }
    };
    if (reader == nullptr) {
        report(run.console, "%s is not an embroidery design\n", path);
        done_reading();
        return DesignOutcome::merged;
    }
    ++run.files_opened;
    if (run.designs.names.count(path) == 0) {
        guard_name(run.designs, *run.storage, path);
    }
    const DesignOutcome outcome = merge_design(run, options, job, d, *reader);
    done_reading();
    return outcome;
}

void note_hoop_given(Run &run, const Options &options) {
    const HoopWriter &w = run.writer;
    run.hoop_changed = w.hoop_fixed() && (options.hoop_width != w.hoop_width() ||
                                          options.hoop_height != w.hoop_height());
}

bool sort_open_hoop(Run &run) {
    SortCount count{};
    bool sorted = false;
    if (!sew_in_planned_order(run.writer, count, sorted)) {
        return false;
    }
    if (sorted) {
        run.sort_counts.push_back(count);
    }
    return true;
}

bool next_hoop(Run &run, const Options &options) {
    if (!sort_open_hoop(run) || !finish_hoop(run, options.center)) {
        return false;
    }
    begin_next_file(run);
    return true;
}

void begin_next_file(Run &run) {
    const int number = run.writer.number() + 1;
    run.hoop_names.push_back(hoop_file_name(run.hoops.front().name, number));
    run.writer.begin_file(number, run.hoop_names.back().c_str());
    run.layout = RowLayout{};
}

bool finish_hoop(Run &run, bool center) {
    HoopFile done{};
    bool finished = false;
    if (!run.writer.finish(center, done, finished)) {
        return false;
    }
    if (finished) {
        guard_name(run.outputs, done.name, run.writer.checked_identity());
        // Colours no design named, by the user's chart.
        for (std::size_t k = 0; k < done.threads.size(); ++k) {
            name_by_chart(run.chart, done.palette[k], done.threads[k]);
        }
        for (WantedColour &w : done.wanted) {
            name_by_chart(run.chart, w.entry, w.thread);
        }
        run.hoops.push_back(std::move(done));
    }
    return true;
}
