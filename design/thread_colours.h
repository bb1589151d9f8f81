// Thread colours of the formats that name threads by number, and the
// placeholder threads of the formats that name none.
#pragma once

#include <cstdint>

#include "design/pcs_format.h"

constexpr int placeholder_count = 16;

// The colour of a PEC thread number (1 to 64); false for any other number.
bool pec_colour(int number, PaletteEntry *colour);
// The colour of a Janome thread number (1 to 78); false for any other number.
bool jef_colour(int number, PaletteEntry *colour);
// Colour block k's placeholder: the 16 placeholders in turn, again after 16.
PaletteEntry placeholder_colour(std::uint64_t block);
