// Merging one design file: two passes over its records, whatever its
// format, the first for its extent and the second to place and copy it.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "design/design_reader.h"
#include "merge/layout.h"
#include "merge/merge.h"
#include "merge/plan.h"
#include "merge/writer.h"

namespace {

// For each entry of the design's palette, the merged index it was given once
// it found a place in the merged palette (-1 until then).
struct DesignPalette {
    const PaletteEntry *entries = nullptr;
    const DesignThread *threads = nullptr; // null: the design names none
    int count = 0;
    std::unique_ptr<signed char[]> merged;
    std::vector<bool> sewn; // the entries the design selected
    int colours = 0;
};

void select_design_color(Run &run, DesignPalette &palette, int i, Change change) {
    if (!palette.sewn[static_cast<std::size_t>(i)]) {
        palette.sewn[static_cast<std::size_t>(i)] = true;
        ++palette.colours;
    }
    if (palette.merged[i] >= 0) {
        use_color_fast(run, palette.merged[i], change);
        return;
    }
    // The "Too many colors" path returns -1 and so runs again next time.
    palette.merged[i] = static_cast<signed char>(
        select_color(run, palette.entries[i], change,
                     palette.threads != nullptr ? palette.threads[i] : DesignThread{}));
}

void report_bad_record(Run &run, const StitchRecord &r) {
    report(run.console, "Bad pcs command: %ld, %ld, %d\n", static_cast<long>(r.x),
           static_cast<long>(r.y), static_cast<int>(static_cast<signed char>(r.command)));
}

FirstPass measure(Run &run, DesignFile &d, DesignReader &reader) {
    FirstPass result;
    const unsigned char *p, *end;
    // A design over the limit by itself is left out: the rest of it is not read.
    while (result.counted < d.stitches && result.stitch_records <= pcs::stitch_limit &&
           reader.next_records(d, &p, &end)) {
        reader.used_up_to(d, scan_extent(run, result, p, end, d.stitches));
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

EntryJump entry_jump(const Run &run, const FirstPass &extent, Offsets offsets) {
    EntryJump jump;
    if (run.output.stitch_count == 0 || extent.stitch_records == 0 ||
        extent.first.command == pcs::command_jump) {
        return jump;
    }
    jump.x = static_cast<std::int32_t>(extent.first.x + offsets.dx);
    jump.y = static_cast<std::int32_t>(extent.first.y + offsets.dy);
    jump.needed = jump.x != run.output.needle_x || jump.y != run.output.needle_y;
    return jump;
}

// A colour change takes effect at the design's next stitch or jump: before
// the first one only when it changes the colour in force, after it always,
// since a change to the same colour is a stop. Of several changes in a row
// only the last counts, and changes after the last stitch are not written.
void copy_records(Run &run, DesignFile &d, DesignReader &reader, DesignPalette &palette,
                  Offsets offsets, const EntryJump &entry) {
    const Turn turn = turn_in_force(run.options);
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
                    report(run.console, "Color index is out of range: %d\n", i);
                }
                continue;
            }
            ++counted;
            StitchRecord r = decode_record(p);
            if (!pcs::is_stitch_command(r.command)) {
                report_bad_record(run, r);
                continue;
            }
            // The first pass found every turned point in range.
            if (turn.active()) {
                turn_point(turn, r.x, r.y);
            }
            if (first) {
                first = false;
                if (palette.count > 0) {
                    select_design_color(run, palette, pending >= 0 ? pending : 0, Change::when_new);
                }
                if (entry.needed && !run.output.failed) {
                    write_stitch_fast(run, entry.x, entry.y, pcs::command_jump);
                }
            } else if (pending >= 0) {
                select_design_color(run, palette, pending, Change::always);
            }
            pending = -1;
            // The placement check keeps every shifted point in range.
            last_x = static_cast<std::int32_t>(r.x + offsets.dx);
            last_y = static_cast<std::int32_t>(r.y + offsets.dy);
            write_stitch_fast(run, last_x, last_y, r.command);
            if (run.output.failed) {
                return;
            }
        }
        reader.used_up_to(d, p);
    }
    if (!first) {
        run.output.needle_x = last_x;
        run.output.needle_y = last_y;
    }
}

// Finishes the merged file and starts the next hoop's, which the design
// about to be placed opens; false when the finished file could not be
// written.
bool start_new_hoop(Run &run, const char *design) {
    if (!sew_in_planned_order(run) || !finish_output(run)) {
        return false;
    }
    const HoopFile &first = run.hoops.front();
    const int number = run.output.hoop + 1;
    run.hoop_names.push_back(hoop_file_name(first.name, number));
    reset_output(run, number, run.hoop_names.back().c_str());
    run.layout = LayoutState{};
    report(run.console, "Hoop %d: %s begins with %s\n", number, run.output.name, design);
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
void report_too_large(Run &run, const char *path, const BoundingBox &box) {
    const std::int64_t w = std::int64_t{box.max_x} - box.min_x;
    const std::int64_t h = std::int64_t{box.max_y} - box.min_y;
    const Options &o = run.options;
    const bool turned_fits = h <= o.hoop_width && w <= o.hoop_height;
    report(run.console, "%s is larger than the hoop: %s x %s mm in a %s x %s mm hoop%s\n", path,
           millimetres_text(w, true).c_str(), millimetres_text(h, true).c_str(),
           millimetres_text(o.hoop_width, false).c_str(),
           millimetres_text(o.hoop_height, false).c_str(),
           turned_fits ? "; it fits turned by 90 degrees (--rotate=90)" : "");
}

// Reads, checks, places and copies one opened design.
void merge_design(Run &run, DesignFile &d, DesignReader &reader) {
    if (!reader.read_header(d)) {
        return;
    }
    const FirstPass extent = measure(run, d, reader);
    reader.report_first_pass(d, extent.counted);
    // A design without stitch records has no box and does not move the layout.
    const bool placed = extent.stitch_records > 0;
    const bool in_range = !d.out_of_range && !extent.out_of_range;
    const Run::ForcedPlace forced = run.forced;
    const HoopFit fit =
        placed && in_range && !forced.active ? hoop_fit(run, extent.box) : HoopFit::here;
    if (fit == HoopFit::too_large) {
        report_too_large(run, d.path, extent.box);
        return;
    }
    if (extent.stitch_records > pcs::stitch_limit) {
        report(run.console, "%s skipped: more than 65535 stitches by itself\n", d.path);
        return;
    }
    // A file holds designs of one hoop, and with a hoop height in force a
    // design that would take its file past the limit opens the next one.
    const bool holds_designs = !run.merged.empty();
    bool new_hoop = forced.active
                        ? forced.new_hoop && holds_designs
                        : fit == HoopFit::new_hoop || (placed && holds_designs && run.hoop_changed);
    const auto offsets_for = [&](bool in_new_hoop) {
        if (forced.active) {
            // Where the arrangement put the box.
            return Offsets{std::int64_t{forced.x} - extent.box.min_x,
                           std::int64_t{forced.y} - extent.box.min_y};
        }
        return planned_offsets(run, extent.box, in_new_hoop);
    };
    Offsets offsets = placed ? offsets_for(new_hoop) : Offsets{};
    EntryJump entry = placed && !new_hoop ? entry_jump(run, extent, offsets) : EntryJump{};
    const auto over_limit = [&] {
        const std::uint64_t before = new_hoop ? 0 : run.output.stitch_count;
        return before + extent.stitch_records + (entry.needed ? 1 : 0) > pcs::stitch_limit;
    };
    if (over_limit() && placed && holds_designs && run.options.hoop_height > 0) {
        new_hoop = true;
        offsets = offsets_for(true);
        entry = EntryJump{};
    }
    if (over_limit()) {
        report(run.console, "%s skipped: more than 65535 stitches in all\n", d.path);
        return;
    }
    if (!in_range) {
        report(run.console, "%s skipped: coordinates out of range\n", d.path);
        return;
    }
    DesignPalette palette{d.palette, d.threads, d.palette_count, nullptr, {}, 0};
    if (palette.count > 0) {
        palette.merged.reset(new (std::nothrow) signed char[palette.count]);
        if (palette.merged == nullptr) {
            report(run.console, "Cannot allocate %d bytesof memory for color array\n",
                   palette.count * static_cast<int>(pcs::palette_entry_size));
            return;
        }
        for (int i = 0; i < palette.count; ++i) {
            palette.merged[i] = -1;
        }
        palette.sewn.assign(static_cast<std::size_t>(palette.count), false);
    }
    if (placed) {
        // An arranged box lies inside the hoop, whose corner is at 0, 0.
        if (!forced.active && !placement_in_range(run, extent.box, new_hoop)) {
            report(run.console, "%s skipped: coordinates out of range\n", d.path);
            return;
        }
        if (new_hoop && !start_new_hoop(run, d.path)) {
            return;
        }
        run.hoop_changed = false;
        fix_hoop(run);
        if (!forced.active) {
            place_design(run, extent.box);
        }
    }
    MergedDesign merged{d.path, placed, {}, records_written(run.output), 0, run.ordinal, 0};
    if (placed) {
        merged.box = shifted(extent.box, offsets);
    }
    if (reader.restart(d)) {
        copy_records(run, d, reader, palette, offsets, entry);
    }
    merged.end_record = records_written(run.output);
    merged.colours = palette.colours;
    merged.turned = forced.active && forced.turned;
    merged.colours_made_up = d.threads != nullptr && d.palette_count > 0;
    for (int i = 0; i < d.palette_count && merged.colours_made_up; ++i) {
        merged.colours_made_up = d.threads[i].made_up;
    }
    if (merged.end_record > merged.first_record) {
        run.merged.push_back(merged);
    }
}

} // namespace

const unsigned char *scan_extent(Run &run, FirstPass &scan, const unsigned char *p,
                                 const unsigned char *end, std::uint32_t stitches) {
    BoundingBox &box = scan.box;
    const Turn turn = turn_in_force(run.options);
    for (; p != end && scan.counted < stitches; p += pcs::record_size) {
        if (p[pcs::record_command_offset] == pcs::command_colour_change) {
            continue;
        }
        StitchRecord r = decode_record(p);
        ++scan.counted;
        if (!pcs::is_stitch_command(r.command)) {
            report_bad_record(run, r);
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

bool measure_design(Run &run, const char *path, MeasuredDesign &out) {
    int handle = -1;
    if (!run.storage->open_input(path, &handle)) {
        return false;
    }
    // Not a word: the design is read again, and reported, when it is merged.
    std::string *console = run.console.capture;
    std::string silent;
    run.console.capture = &silent;
    DesignFile d{path, &run.console, InputStream{run.storage, handle, run.input_buffer.get()}};
    fill_to(d.in, design_head_size);
    const std::unique_ptr<DesignReader> reader = reader_for(path, d.in.buf, d.in.available());
    bool ok = reader != nullptr && reader->read_header(d);
    if (ok) {
        const FirstPass extent = measure(run, d, *reader);
        reader->report_first_pass(d, extent.counted);
        ok = extent.stitch_records > 0 && extent.stitch_records <= pcs::stitch_limit &&
             !d.out_of_range && !extent.out_of_range;
        out.box = extent.box;
        out.stitch_records = extent.stitch_records;
        for (int i = 0; i < d.palette_count; ++i) {
            out.colours.push_back(rgb_key(d.palette[i]));
        }
    }
    run.console.capture = console;
    run.storage->close_input(handle);
    return ok;
}

void process_design(Run &run, const char *path, std::uint32_t copy) {
    ++run.designs_met;
    if (run.progress != nullptr) {
        run.progress(run.progress_context, run.ordinal + 1, path);
    }
    if (copy > 0) {
        report(run.console, "Read file %s (%u)\n", path, static_cast<unsigned>(copy));
    } else {
        report(run.console, "Read file %s\n", path);
    }
    int handle = -1;
    if (!run.storage->open_input(path, &handle)) {
        report(run.console, "Cannot open %s\n", path);
        return;
    }
    DesignFile d{path, &run.console, InputStream{run.storage, handle, run.input_buffer.get()}};
    fill_to(d.in, design_head_size);
    const std::unique_ptr<DesignReader> reader = reader_for(path, d.in.buf, d.in.available());
    if (reader == nullptr) {
        report(run.console, "%s is not an embroidery design\n", path);
        run.storage->close_input(handle);
        return;
    }
    ++run.files_opened;
    if (run.designs.names.count(path) == 0) {
        guard_name(run.designs, *run.storage, path);
    }
    merge_design(run, d, *reader);
    run.storage->close_input(handle);
}

bool names_a_design_of_the_run(Run &run, const char *path) {
    return is_guarded(run.designs, *run.storage, path);
}
