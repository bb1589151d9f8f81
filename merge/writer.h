// The merged output: its palette, its records and its completion; and the
// hot end, appending one record to the block buffer inline, for the copying
// pass that calls it for every record.
#pragma once

#include <string>

#include "merge/merge.h"

// How a colour selection is written: a change only when the colour in force
// changes, or always, since a change to the colour in force is a stop.
enum class Change { when_new, always };

// Maps a design colour into the merged palette and makes it the colour in
// force. Returns the merged index when the colour is in the merged palette,
// which stays true for the rest of the run, or -1 when there was no room.
int select_color(Run &run, const PaletteEntry &entry, Change change = Change::when_new,
                 const DesignThread &thread = {});
// Makes a merged index found earlier the colour in force.
void use_color(Run &run, int index, Change change = Change::when_new);
void write_stitch(Run &run, std::int32_t x, std::int32_t y, unsigned char command);
// Completes the output and adds it to the run's finished hoops; false when
// it could not be written or moved into place.
bool finish_output(Run &run);
// Ends the staging of a merged file: its records stay in the scratch file
// (read_staged reads them), and the output itself is created, empty but for
// its header and the palette so far, to be written again. False when it
// cannot be created.
bool unstage_output(Run &run);
// Reads staged records from record `first` on; returns how many whole ones.
std::size_t read_staged(Run &run, std::uint64_t first, unsigned char *buf, std::size_t records);
// Makes the output state that of a new, empty merged file: hoop `number`,
// created under `name` at its first record.
void reset_output(Run &run, int number, const char *name);
// The name of file `number` of a run whose first file is `first`: "-N" before
// the extension when the name ends in it (any case), else after the name.
std::string numbered_name(const char *first, int number, const char *extension);
inline std::string hoop_file_name(const char *first, int number) {
    return numbered_name(first, number, ".pcs");
}
// Fixes the hoop in force as the one the merged file is filled for.
void fix_hoop(Run &run);
// Removes an unfinished output on a run that ends without one.
void abandon_output(Run &run);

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
inline void use_color_fast(Run &run, int index, Change change = Change::when_new) {
    OutputState &out = run.output;
    if (index == out.current_color && change == Change::when_new && !out.substitute_in_force) {
        return;
    }
    if (append_record_fast(out, StitchRecord{index, 0, pcs::command_colour_change})) {
        out.current_color = index;
        out.substitute_in_force = false;
        ++out.colour_changes;
        out.selections += out.stitch_count == 0;
        return;
    }
    use_color(run, index, change);
}

inline void write_stitch_fast(Run &run, std::int32_t x, std::int32_t y, unsigned char command) {
    if (append_record_fast(run.output, StitchRecord{x, y, command})) {
        ++run.output.stitch_count;
        return;
    }
    write_stitch(run, x, y, command);
}
