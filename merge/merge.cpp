// Reading one design file in two passes and placing it in the rows of the
// merged design.
#include <new>

#include "design/input_stream.h"
#include "merge/layout.h"
#include "merge/merge.h"
#include "merge/writer.h"

namespace {

// The design's own palette, and for each entry the merged index it was given
// once it found a place in the merged palette (-1 until then).
struct DesignPalette {
    int count = 0;
    std::unique_ptr<PaletteEntry[]> entries;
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

FirstPass measure(Run &run, InputStream &in, std::uint32_t stitches) {
    FirstPass result;
    while (result.counted < stitches && have_record(in)) {
        // Every whole record in the buffer, without going back to the stream
        // for each one.
        const unsigned char *p = in.buf + in.pos;
        const unsigned char *end = p + (in.available() / pcs::record_size) * pcs::record_size;
        p = scan_extent(run, result, p, end, stitches);
        in.pos = static_cast<std::size_t>(p - in.buf);
    }
    return result;
}

void copy_records(Run &run, InputStream &in, std::uint32_t stitches, DesignPalette &palette,
                  Offsets offsets) {
    std::uint32_t counted = 0;
    while (counted < stitches && have_record(in)) {
        const unsigned char *p = in.buf + in.pos;
        const unsigned char *end = p + (in.available() / pcs::record_size) * pcs::record_size;
        for (; p != end && counted < stitches; p += pcs::record_size) {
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
        in.pos = static_cast<std::size_t>(p - in.buf);
    }
}

// Reads, checks, places and copies one opened design.
void merge_design(Run &run, const char *path, InputStream &in) {
    unsigned char bytes[2];
    if (!read_exact(in, bytes, 1) || bytes[0] != pcs::kind_byte) {
        report(run.console, "%s is not a valid .pcs file\n", path);
        return;
    }
    if (!read_exact(in, bytes, 1)) {
        report(run.console, "%s is not a valid .pcs file\n", path);
        return;
    }
    report(run.console, "hoop=%d\n", static_cast<int>(static_cast<signed char>(bytes[0])));
    if (bytes[0] == pcs::hoop_small) {
        report(run.console, "Small hoop\n");
    } else if (bytes[0] == pcs::hoop_large) {
        report(run.console, "Large hoop\n");
    } else {
        report(run.console, "Illegal hoop size\n");
        return;
    }
    if (!read_exact(in, bytes, pcs::count_field_size)) {
        report(run.console, "%s is not a valid .pcs file\n", path);
        return;
    }
    const int colors = read_i16le(bytes);
    if (colors != pcs::palette_size) {
        report(run.console, "Must have 16 colors, not %d\n", colors);
    }
    if (colors <= 0) {
        return;
    }
    DesignPalette palette;
    palette.entries.reset(new (std::nothrow) PaletteEntry[colors]);
    palette.merged.reset(new (std::nothrow) signed char[colors]);
    if (palette.entries == nullptr || palette.merged == nullptr) {
        report(run.console, "Cannot allocate %d bytesof memory for color array\n",
               colors * static_cast<int>(pcs::palette_entry_size));
        return;
    }
    palette.count = colors;
    for (int i = 0; i < colors; ++i) {
        palette.merged[i] = -1;
    }
    if (!read_exact(in, reinterpret_cast<unsigned char *>(palette.entries.get()),
                    static_cast<std::size_t>(colors) * sizeof(PaletteEntry))) {
        report(run.console, "%s is not a valid .pcs file\n", path);
        return;
    }
    if (!read_exact(in, bytes, pcs::count_field_size)) {
        report(run.console, "%s is not a valid .pcs file\n", path);
        return;
    }
    const std::uint32_t stitches = read_u16le(bytes);
    report(run.console, "Stitches=%d\n", static_cast<int>(stitches));
    const std::uint64_t first_record = in.position();

    const FirstPass extent = measure(run, in, stitches);
    if (extent.counted < stitches) {
        report(run.console, "%s ends after %d of %d stitches\n", path,
               static_cast<int>(extent.counted), static_cast<int>(stitches));
    }
    if (static_cast<std::uint64_t>(run.output.stitch_count) + extent.stitch_records >
        pcs::stitch_limit) {
        report(run.console, "%s skipped: more than 65535 stitches in all\n", path);
        return;
    }
    Offsets offsets;
    MergedDesign merged{path, extent.stitch_records > 0, {}, records_written(run.output), 0};
    if (merged.placed) {
        if (!placement_in_range(run, extent.box)) {
            report(run.console, "%s skipped: coordinates out of range\n", path);
            return;
        }
        offsets = place_design(run, extent.box);
        merged.box = BoundingBox{static_cast<std::int32_t>(extent.box.min_x + offsets.dx),
                                 static_cast<std::int32_t>(extent.box.min_y + offsets.dy),
                                 static_cast<std::int32_t>(extent.box.max_x + offsets.dx),
                                 static_cast<std::int32_t>(extent.box.max_y + offsets.dy)};
    }
    if (run.output.stitch_count > 0) {
        select_design_color(run, palette, 0);
        if (run.output.failed) {
            return;
        }
    }
    if (rewind_to(in, first_record)) {
        copy_records(run, in, stitches, palette, offsets);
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
    InputStream in{run.storage, handle, run.input_buffer.get()};
    merge_design(run, path, in);
    run.storage->close_input(handle);
}
