// An SVG picture of each finished merged file at real size, drawn from the
// file itself and the list of its placed designs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "design/report.h"
#include "design/storage.h"
#include "merge/guarded_names.h"
#include "merge/hoop_file.h"
#include "plan/jumps.h"

// What the pictures are written with: the storage, the report for a
// refusal, the names no picture may take the place of (the run's designs
// and its merged files), and a block to read the merged files through.
struct PictureFiles {
    Storage &storage;
    Report &console;
    const GuardedNames &designs, &outputs;
    unsigned char *block;
};
// Writes one picture per merged file of a run that made all its files:
// `path` for the first, with "-N" before ".svg" (or after the name) for
// hoop N. False, after "Cannot create file", when a picture cannot be
// written.
namespace preview {
// What the person at the machine does for a file of a design sewn in parts:
// how it lines up with the part before it, and how the fabric moves for the
// next; none for a file of designs sewn whole.
std::vector<std::string> hooping_words(const std::vector<HoopFile> &all, const HoopFile &hoop);
} // namespace preview

bool write_previews(const PictureFiles &files, const std::vector<HoopFile> &hoops,
                    const char *path);

// One stop of a merged file's thread order, for a list beside the picture.
struct StopRow {
    int colour;
    PaletteEntry entry;         // the palette entry the machine shows
    const WantedColour *wanted; // the thread the design asked for, if another
    const MergedDesign *design;
    std::uint32_t other_designs, stitches;
    // The thread the machine shows where it is not the one to put on, in
    // words; empty otherwise.
    std::string machine;
};
// Every stop of the file in order, and the jumps a person cuts in it; false
// when it cannot be read back.
bool list_stops(Storage &storage, unsigned char *block, const HoopFile &hoop,
                std::vector<StopRow> &rows, JumpTally &jumps);
