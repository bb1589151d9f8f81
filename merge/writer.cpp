// The merged output: its header, records, palette and trailer.
#include <cstring>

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
    const bool ok = run.storage->write_output(out.buffer.get(), out.buffered);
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

// Creates the output at its first record and writes the header; the palette
// and the stitch count in it are filled in again when the run finishes.
bool ensure_output(Run &run) {
    OutputState &out = run.output;
    if (out.open) {
        return !out.failed;
    }
    out.name = run.options.output_name;
    if (!run.storage->create_output(out.name)) {
        output_failed(run);
        return false;
    }
    out.open = true;
    unsigned char header[pcs::merged_header_size] = {};
    header[pcs::kind_offset] = pcs::kind_byte;
    header[pcs::hoop_offset] = pcs::hoop_large;
    write_u16le(header + pcs::palette_count_offset, pcs::palette_size);
    encode_palette(out, header + pcs::palette_offset);
    put_bytes(run, header, sizeof header);
    return !out.failed;
}

void write_color_change(Run &run, int index) {
    if (ensure_output(run)) {
        put_record(run, StitchRecord{index, 0, pcs::command_colour_change});
        ++run.output.colour_changes;
    }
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
    if (index != out.current_color || change == Change::always) {
        write_color_change(run, index);
    }
    out.current_color = index;
}

int select_color(Run &run, const PaletteEntry &entry, Change change) {
    OutputState &out = run.output;
    for (int i = 0; i < out.palette_count; ++i) {
        if (same_colour(out.merged_palette[i], entry)) {
            use_color(run, i, change);
            return i;
        }
    }
    if (out.palette_count < pcs::palette_size) {
        int i = out.palette_count++;
        out.merged_palette[i] = entry;
        use_color(run, i, change);
        return i;
    }
    report(run.console, "Too many colors\n");
    // The machine will show another entry: the picture names the thread
    // that the design asked for beside it.
    out.wanted.push_back(WantedColour{records_written(out), entry});
    use_color(run, (out.current_color + 1) % pcs::palette_size, change);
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
    unsigned char trailer[pcs::trailer_size] = {};
    std::memcpy(trailer, pcs::trailer_name, sizeof pcs::trailer_name - 1);
    std::memcpy(trailer + pcs::trailer_field_size, pcs::trailer_name, sizeof pcs::trailer_name - 1);
    put_bytes(run, trailer, sizeof trailer);

    unsigned char patch[pcs::palette_bytes + pcs::count_field_size];
    encode_palette(out, patch);
    write_u16le(patch + pcs::palette_bytes, static_cast<std::uint16_t>(out.stitch_count));
    if (!out.failed && flush_output(run) &&
        !(run.storage->write_output_at(pcs::palette_offset, patch, sizeof patch) &&
          run.storage->commit_output())) {
        output_failed(run);
    }
    if (out.failed) {
        abandon_output(run);
        return false;
    }
    out.open = false;
    out.committed = true;
    return true;
}

void abandon_output(Run &run) {
    if (run.output.open) {
        run.storage->discard_output();
        run.output.open = false;
    }
    run.output.buffered = 0;
}
