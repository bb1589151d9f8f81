// A design's palette as it goes into a merged file: each entry mapped into
// the file's palette the first time it is sewn there.
#pragma once

#include <memory>
#include <vector>

#include "design/pcs_format.h"
#include "design/thread_colours.h"
#include "merge/writer.h"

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

// Ready for a new file: no entry has a place in its palette yet. False
// when there was no memory for it.
bool reset_for_file(DesignPalette &palette);

// Makes entry i the colour in force, as `change` says.
void select_design_colour(HoopWriter &writer, DesignPalette &palette, int i, Change change);
