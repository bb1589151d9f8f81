// The merged output: its header, records, palette and trailer.
#include <cstring>
#include <limits>

#include "merge/colour_difference.h"
#include "merge/layout.h"
#include "merge/merge.h"
#include "merge/writer.h"

namespace {

// Every way the output can fail ends the run with the same message.
void output_failed(Run &run) {
    report(run.console, "Cannot create file: %s\n", run.output.name);
    run.output.failed = true;
}

bool flush_output(Run &run) {
    OutputState &out = run.output;
    if (out.buffered == 0) {
        return true;
    }
    const bool ok = out.staged ? run.storage->write_scratch(out.buffer.get(), out.buffered)
                               : run.storage->write_output(out.buffer.get(), out.buffered);
    out.buffered = 0;
    if (!ok) {
        output_failed(run);
    }
    return ok;
}

void put_bytes(Run &run, const unsigned char *data, std::size_t n) {
    OutputState &out = run.output;
    while (n > 0 && !out.failed) {
        if (out.buffered == io_block_size && !flush_output(run)) {
            return;
        }
        std::size_t room = io_block_size - out.buffered;
        std::size_t part = n < room ? n : room;
        std::memcpy(out.buffer.get() + out.buffered, data, part);
        out.buffered += part;
        data += part;
        n -= part;
    }
}

void put_record(Run &run, const StitchRecord &record) {
    if (!append_record_fast(run.output, record)) {
        // The block is full: this record goes out through a flush.
        unsigned char bytes[pcs::record_size];
        encode_record(bytes, record);
        put_bytes(run, bytes, sizeof bytes);
    }
}

void encode_palette(const OutputState &out, unsigned char *p) {
    for (const PaletteEntry &entry : out.merged_palette) {
        std::memcpy(p, entry.bytes, pcs::palette_entry_size);
        p += pcs::palette_entry_size;
    }
}

// A merged file never takes the place of a design of the run.
bool may_write(Run &run) {
    return !names_a_design_of_the_run(run, run.output.name);
}

// A machine with only the small hoop takes a design marked for it.
unsigned char hoop_byte(const Options &o) {
    constexpr std::int32_t small_field = 80 * pcs::units_per_mm;
    return o.hoop_height > 0 && o.hoop_height <= small_field && o.hoop_width <= small_field
               ? pcs::hoop_small
               : pcs::hoop_large;
}

// Creates the output at its first record and writes the header; the palette
// and the stitch count in it are filled in again when the run finishes.
bool ensure_output(Run &run) {
    OutputState &out = run.output;
    if (out.open) {
        return !out.failed;
    }
    if (out.name == nullptr) {
        out.name = run.options.output_name;
    }
    fix_hoop(run);
    if (out.staged) {
        // Only records go to the scratch file; the header comes when the
        // output is created.
        if (!may_write(run) || !run.storage->create_scratch(out.name)) {
            output_failed(run);
            return false;
        }
        out.open = true;
        return true;
    }
    if (!may_write(run) || !run.storage->create_output(out.name)) {
        output_failed(run);
        return false;
    }
    out.open = true;
    unsigned char header[pcs::merged_header_size] = {};
    header[pcs::kind_offset] = pcs::kind_byte;
    header[pcs::hoop_offset] = out.hoop_byte;
    write_u16le(header + pcs::palette_count_offset, pcs::palette_size);
    encode_palette(out, header + pcs::palette_offset);
    put_bytes(run, header, sizeof header);
    return !out.failed;
}

void write_color_change(Run &run, int index) {
    if (ensure_output(run)) {
        put_record(run, StitchRecord{index, 0, pcs::command_colour_change});
        ++run.output.colour_changes;
        run.output.selections += run.output.stitch_count == 0;
    }
}

// Shifts the merged file as a whole so that the middle of its extent,
// rounded down, lies at 0, 0, the centre of the hoop.
Offsets centring_shift(const Run &run) {
    const LayoutExtent e = layout_extent(run.merged);
    const auto middle = [](std::int64_t low, std::int64_t high) {
        const std::int64_t sum = low + high;
        std::int64_t m = sum >= 0 ? sum / 2 : -((-sum + 1) / 2);
        // Only a layout that spans the whole 32-bit range would need this.
        if (high - m > std::numeric_limits<std::int32_t>::max()) {
            ++m;
        }
        return m;
    };
    return Offsets{-middle(e.box.min_x, e.box.max_x), -middle(e.box.min_y, e.box.max_y)};
}

// One pass over the finished records, block by block, read back from the
// file and written again in place.
bool shift_records(Run &run, Offsets shift) {
    OutputState &out = run.output;
    constexpr std::size_t per_block = io_block_size / pcs::record_size;
    unsigned char *block = out.buffer.get();
    std::uint64_t left = records_written(out);
    std::uint64_t at = pcs::merged_header_size;
    while (left > 0) {
        const std::size_t n = left < per_block ? static_cast<std::size_t>(left) : per_block;
        const std::size_t bytes = n * pcs::record_size;
        if (run.storage->read_output_at(at, block, bytes) != bytes) {
            return false;
        }
        for (unsigned char *p = block; p != block + bytes; p += pcs::record_size) {
            StitchRecord r = decode_record(p);
            if (r.command != pcs::command_colour_change) {
                r.x = static_cast<std::int32_t>(r.x + shift.dx);
                r.y = static_cast<std::int32_t>(r.y + shift.dy);
                encode_record(p, r);
            }
        }
        if (!run.storage->write_output_at(at, block, bytes)) {
            return false;
        }
        at += bytes;
        left -= n;
    }
    return true;
}

} // namespace

void write_stitch(Run &run, std::int32_t x, std::int32_t y, unsigned char command) {
    if (!ensure_output(run)) {
        return;
    }
    put_record(run, StitchRecord{x, y, command});
    ++run.output.stitch_count;
}

void use_color(Run &run, int index, Change change) {
    OutputState &out = run.output;
    if (index != out.current_color || change == Change::always || out.substitute_in_force) {
        write_color_change(run, index);
        out.substitute_in_force = false;
    }
    out.current_color = index;
}

int select_color(Run &run, const PaletteEntry &entry, Change change, const DesignThread &thread) {
    OutputState &out = run.output;
    for (int i = 0; i < out.palette_count; ++i) {
        if (same_colour(out.merged_palette[i], entry)) {
            // A name for a colour that had none, or that was made up.
            DesignThread &known = out.merged_threads[i];
            if (known.name.empty() && !thread.name.empty()) {
                known.name = thread.name;
            }
            known.made_up = known.made_up && thread.made_up;
            use_color(run, i, change);
            return i;
        }
    }
    if (out.palette_count < pcs::palette_size) {
        int i = out.palette_count++;
        out.merged_palette[i] = entry;
        out.merged_threads[i] = thread;
        use_color(run, i, change);
        return i;
    }
    report(run.console, "Too many colors\n");
    // The machine will show the entry that looks nearest, and the picture
    // names the thread the design asked for beside it. The change is
    // written even to the entry in force: the thread is another.
    out.wanted.push_back(WantedColour{records_written(out), entry, thread});
    use_color(run, nearest_entry(out.merged_palette, pcs::palette_size, entry), Change::always);
    out.substitute_in_force = true;
    return -1;
}

bool finish_output(Run &run) {
    OutputState &out = run.output;
    if (!out.open) {
        return true;
    }
    if (out.stitch_count == 0) {
        // Colour changes alone make no design.
        abandon_output(run);
        return true;
    }
    const Offsets shift = run.options.center ? centring_shift(run) : Offsets{};
    if (shift.dx != 0 || shift.dy != 0) {
        if (flush_output(run) && !shift_records(run, shift)) {
            output_failed(run);
        }
    }
    unsigned char trailer[pcs::trailer_size] = {};
    std::memcpy(trailer, pcs::trailer_name, sizeof pcs::trailer_name - 1);
    std::memcpy(trailer + pcs::trailer_field_size, pcs::trailer_name, sizeof pcs::trailer_name - 1);
    put_bytes(run, trailer, sizeof trailer);

    unsigned char patch[pcs::palette_bytes + pcs::count_field_size];
    encode_palette(out, patch);
    write_u16le(patch + pcs::palette_bytes, static_cast<std::uint16_t>(out.stitch_count));
    if (!out.failed && flush_output(run) &&
        !(may_write(run) &&
          run.storage->write_output_at(pcs::palette_offset, patch, sizeof patch) &&
          run.storage->commit_output())) {
        output_failed(run);
    }
    if (out.failed) {
        abandon_output(run);
        return false;
    }
    out.open = false;
    run.storage->discard_scratch();
    guard_name(run.outputs, *run.storage, out.name);
    // Colours no design named, by the user's chart.
    for (int k = 0; k < out.palette_count; ++k) {
        name_by_chart(run.chart, out.merged_palette[k], out.merged_threads[k]);
    }
    for (WantedColour &w : out.wanted) {
        name_by_chart(run.chart, w.entry, w.thread);
    }
    HoopFile hoop{out.name,
                  out.hoop,
                  std::move(run.merged),
                  std::move(out.spans),
                  std::move(out.wanted),
                  out.hoop_width,
                  out.hoop_height};
    hoop.stitches = out.stitch_count;
    hoop.palette_count = out.palette_count;
    hoop.palette.assign(out.merged_palette, out.merged_palette + out.palette_count);
    hoop.threads.assign(out.merged_threads, out.merged_threads + out.palette_count);
    hoop.thread_changes = thread_changes(out);
    if (hoop.spans.empty()) {
        for (std::size_t k = 0; k < hoop.designs.size(); ++k) {
            hoop.spans.push_back(
                RecordSpan{hoop.designs[k].first_record, hoop.designs[k].end_record, k});
        }
    }
    for (MergedDesign &d : hoop.designs) {
        d.box = shifted(d.box, shift);
    }
    run.hoops.push_back(std::move(hoop));
    run.merged.clear();
    return true;
}

bool unstage_output(Run &run) {
    OutputState &out = run.output;
    if (!out.open || !out.staged || !flush_output(run)) {
        return false;
    }
    out.staged = false;
    out.open = false;
    out.stitch_count = 0;
    out.colour_changes = 0;
    out.selections = 0;
    out.current_color = 0;
    out.substitute_in_force = false;
    out.needle_x = out.needle_y = 0;
    out.wanted.clear();
    return ensure_output(run);
}

std::size_t read_staged(Run &run, std::uint64_t first, unsigned char *buf, std::size_t records) {
    const std::size_t got =
        run.storage->read_scratch_at(first * pcs::record_size, buf, records * pcs::record_size);
    return got / pcs::record_size;
}

void fix_hoop(Run &run) {
    OutputState &out = run.output;
    if (!out.hoop_fixed) {
        out.hoop_fixed = true;
        out.hoop_byte = hoop_byte(run.options);
        out.hoop_width = run.options.hoop_width;
        out.hoop_height = run.options.hoop_height;
    }
}

void reset_output(Run &run, int number, const char *name) {
    OutputState &out = run.output;
    std::unique_ptr<unsigned char[]> buffer = std::move(out.buffer);
    out = OutputState{};
    out.buffer = std::move(buffer);
    out.hoop = number;
    out.name = name;
    out.staged = run.options.color_sort;
}

std::string numbered_name(const char *first, int number, const char *extension) {
    const std::string name = first;
    std::string suffix(1, '-');
    suffix += std::to_string(number);
    const std::size_t n = name.size(), m = std::strlen(extension);
    bool has_extension = n >= m;
    for (std::size_t i = 0; has_extension && i < m; ++i) {
        const char c = name[n - m + i];
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        has_extension = lower == extension[i];
    }
    return has_extension ? name.substr(0, n - m) + suffix + name.substr(n - m) : name + suffix;
}

void abandon_output(Run &run) {
    run.storage->discard_scratch();
    if (run.output.open) {
        if (!run.output.staged) {
            run.storage->discard_output();
        }
        run.output.open = false;
    }
    run.output.buffered = 0;
}
