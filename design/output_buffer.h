// The hot end of the merged writer: appending one record to the output's
// block buffer, inline, for the copying pass that calls it for every record.
#pragma once

#include "design/merge.h"

// Appends the record when the output is open and the block has room; false
// sends the caller to the general path, which creates or flushes the output.
inline bool append_record_fast(OutputState &out, const StitchRecord &record) {
    if (!out.open || io_block_size - out.buffered < pcs::record_size) {
        return false;
    }
    encode_record(out.buffer.get() + out.buffered, record);
    out.buffered += pcs::record_size;
    return true;
}

// Makes a known merged index the colour in force, writing the change.
inline void use_color_fast(Run &run, int index) {
    OutputState &out = run.output;
    if (index == out.current_color) {
        return;
    }
    if (append_record_fast(out, StitchRecord{index, 0, pcs::command_colour_change})) {
        out.current_color = index;
        ++out.colour_changes;
        return;
    }
    use_color(run, index);
}

inline void write_stitch_fast(Run &run, std::int32_t x, std::int32_t y, unsigned char command) {
    if (append_record_fast(run.output, StitchRecord{x, y, command})) {
        ++run.output.stitch_count;
        return;
    }
    write_stitch(run, x, y, command);
}
