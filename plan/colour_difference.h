// How far apart two thread colours look: sRGB to CIELAB under D65, and the
// CIEDE2000 difference (kL = kC = kH = 1). Used to show the nearest palette
// entry when the palette is full, and to name a colour by a thread chart.
#pragma once

#include "design/pcs_format.h"

struct Lab {
    double l, a, b;
};

Lab lab_of(const PaletteEntry &colour);
double ciede2000(const Lab &x, const Lab &y);

// The entry of `palette` (count entries) nearest to `colour`; the lowest
// on a tie.
int nearest_entry(const PaletteEntry *palette, int count, const PaletteEntry &colour);
