// An SVG picture of each finished merged file at real size, drawn from the
// file itself and the list of its placed designs.
#pragma once

#include <cstdint>
#include <vector>

#include "merge/jumps.h"
#include "merge/merge.h"

// Writes one picture per merged file of the run: `path` for the first,
// with "-N" before ".svg" (or after the name) for hoop N. False, after
// "Cannot create file", when a picture cannot be written. `complete`: the
// run made all its files, so each picture can say how many there are.
bool write_previews(Run &run, const char *path, bool complete = true);

// One stop of a merged file's thread order, for a list beside the picture.
struct StopRow {
    int colour;
    PaletteEntry entry;         // the palette entry the machine shows
    const WantedColour *wanted; // the thread the design asked for, if another
    const MergedDesign *design;
    std::uint32_t other_designs, stitches;
};
// Every stop of the file in order, and the jumps a person cuts in it; false
// when it cannot be read back.
bool list_stops(Run &run, const HoopFile &hoop, std::vector<StopRow> &rows, JumpTally &jumps);
