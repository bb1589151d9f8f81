// A hooping as the page draws it on screen: the merged file's records as
// the tool itself reads them, the jumps to cut by the rule the picture and
// the report use, and the hoop's sewing field where the picture puts it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "design/storage.h"
#include "merge/hoop_file.h"
#include "preview/layout_drawing.h"

struct ScreenDrawing {
    // Three numbers per record that moves the needle: x, y (file units, y
    // up) and the palette entry in force, or -1 for a jump.
    std::vector<std::int32_t> records;
    // Four numbers per jump to cut: from x, y to x, y.
    std::vector<std::int32_t> cuts;
    // The palette as red, green, blue for each of the 16 entries.
    std::vector<std::uint8_t> palette;
    // Known (1 or 0), then left, bottom, right and top of the sewing field.
    double field[5] = {};
    // The designs' labels as the picture places them, a line each: left,
    // top, width and font size (file units, y down), 1 where it stands on
    // a pale ground, and its words, apart by tabs.
    std::string labels;
};

// The field of a finished hoop file, as its picture draws it.
preview::HoopField screen_field(const HoopFile &hoop);
// Its designs' labels, as `ScreenDrawing::labels` holds them.
std::string screen_labels(const HoopFile &hoop);
// Reads the merged file `name` back, whose thread is cut before the records
// `trims` names; false when it cannot be read whole.
bool read_screen_drawing(Storage &storage, unsigned char *block, const char *name,
                         const std::vector<std::uint64_t> &trims, const preview::HoopField &field,
                         ScreenDrawing &out);
