// Merging one design file: two passes over its records, whatever its
// format, the first for its extent and the second to place and copy it.
#include <new>

#include "design/design_reader.h"
#include "merge/layout.h"
#include "merge/merge.h"
#include "merge/writer.h"

namespace {

// For each entry of the design's palette, the merged index it was given once
// it found a place in the merged palette (-1 until then).
struct DesignPalette {
    const PaletteEntry *entries = nullptr;
    int count = 0;
    std::unique_ptr<signed char[]> merged;
};

void select_design_color(Run &run, DesignPalette &palette, int i) {
    if (palette.merged[i] >= 0) {
        use_color_fast(run, palette.merged[i]);
        return;
    }
    // The "Too many colors" path returns -1 and so runs again next time.
    palette.merged[i] = static_cast<signed char>(select_color(run, palette.entries[i]));
}

void report_bad_record(Run &run, const StitchRecord &r) {
    report(run.console, "Bad pcs command: %ld, %ld, %d\n", static_cast<long>(r.x),
           static_cast<long>(r.y), static_cast<int>(static_cast<signed char>(r.command)));
}

FirstPass measure(Run &run, DesignFile &d, DesignReader &reader) {
    FirstPass result;
    const unsigned char *p, *end;
    while (result.counted < d.stitches && reader.next_records(d, &p, &end)) {
        reader.used_up_to(d, scan_extent(run, result, p, end, d.stitches));
    }
    return result;
}

void copy_records(Run &run, DesignFile &d, DesignReader &reader, DesignPalette &palette,
                  Offsets offsets) {
    std::uint32_t counted = 0;
    const unsigned char *p, *end;
    while (counted < d.stitches && reader.next_records(d, &p, &end)) {
        for (; p != end && counted < d.stitches; p += pcs::record_size) {
            if (p[pcs::record_command_offset] == pcs::command_colour_change) {
                const int i = p[pcs::record_x_offset]; // the low byte of x
                if (i < palette.count) {
                    select_design_color(run, palette, i);
                } else {
                    report(run.console, "Color index is out of range: %d\n", i);
                }
            } else {
                ++counted;
                const StitchRecord r = decode_record(p);
                if (pcs::is_stitch_command(r.command)) {
                    // The placement check keeps every shifted point in range.
                    write_stitch_fast(run, static_cast<std::int32_t>(r.x + offsets.dx),
                                      static_cast<std::int32_t>(r.y + offsets.dy), r.command);
                } else {
                    report_bad_record(run, r);
                }
            }
            if (run.output.failed) {
                return;
            }
        }
        reader.used_up_to(d, p);
    }
}

// Reads, checks, places and copies one opened design.
void merge_design(Run &run, DesignFile &d, DesignReader &reader) {
    if (!reader.read_header(d)) {
        return;
    }
    const FirstPass extent = measure(run, d, reader);
    reader.report_first_pass(d, extent.counted);
    if (static_cast<std::uint64_t>(run.output.stitch_count) + extent.stitch_records >
        pcs::stitch_limit) {
        report(run.console, "%s skipped: more than 65535 stitches in all\n", d.path);
        return;
    }
    if (d.out_of_range) {
        report(run.console, "%s skipped: coordinates out of range\n", d.path);
        return;
    }
    DesignPalette palette{d.palette, d.palette_count, nullptr};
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
    }
    Offsets offsets;
    MergedDesign merged{d.path, extent.stitch_records > 0, {}, records_written(run.output), 0};
    if (merged.placed) {
        if (!placement_in_range(run, extent.box)) {
            report(run.console, "%s skipped: coordinates out of range\n", d.path);
            return;
        }
        offsets = place_design(run, extent.box);
        merged.box = BoundingBox{static_cast<std::int32_t>(extent.box.min_x + offsets.dx),
                                 static_cast<std::int32_t>(extent.box.min_y + offsets.dy),
                                 static_cast<std::int32_t>(extent.box.max_x + offsets.dx),
                                 static_cast<std::int32_t>(extent.box.max_y + offsets.dy)};
    }
    if (run.output.stitch_count > 0 && palette.count > 0) {
        select_design_color(run, palette, 0);
        if (run.output.failed) {
            return;
        }
    }
    if (reader.restart(d)) {
        copy_records(run, d, reader, palette, offsets);
    }
    merged.end_record = records_written(run.output);
    if (merged.end_record > merged.first_record) {
        run.merged.push_back(merged);
    }
}

} // namespace

const unsigned char *scan_extent(Run &run, FirstPass &scan, const unsigned char *p,
                                 const unsigned char *end, std::uint32_t stitches) {
    BoundingBox &box = scan.box;
    for (; p != end && scan.counted < stitches; p += pcs::record_size) {
        if (p[pcs::record_command_offset] == pcs::command_colour_change) {
            continue;
        }
        const StitchRecord r = decode_record(p);
        ++scan.counted;
        if (!pcs::is_stitch_command(r.command)) {
            report_bad_record(run, r);
            continue;
        }
        ++scan.stitch_records;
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

void process_design(Run &run, const char *path) {
    report(run.console, "Read file %s\n", path);
    int handle = -1;
    if (!run.storage->open_input(path, &handle)) {
        report(run.console, "Cannot open %s\n", path);
        return;
    }
    ++run.files_opened;
    run.designs_read.push_back(path);
    DesignFile d{path, &run.console, InputStream{run.storage, handle, run.input_buffer.get()}};
    merge_design(run, d, *reader_for(path));
    run.storage->close_input(handle);
}
