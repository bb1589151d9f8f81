// How far apart two thread colours look: sRGB to CIELAB under D65, and the
// CIEDE2000 difference (kL = kC = kH = 1). Used to show the nearest palette
// entry when the palette is full, and to name a colour by a thread chart.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "design/pcs_format.h"

struct Lab {
    double l, a, b;
};

Lab lab_of(const PaletteEntry &colour);
double ciede2000(const Lab &x, const Lab &y);

// The entry of `palette` (count entries) nearest to `colour`; the lowest
// on a tie.
int nearest_entry(const PaletteEntry *palette, int count, const PaletteEntry &colour);

// The nearest entry of a fixed chart to a colour, other than one to avoid,
// as nearest_entry finds it; each colour's nearest and next nearest are
// found once, since a hoop file's blocks ask for the same few colours again
// and again.
class NearestInChart {
  public:
    explicit NearestInChart(std::vector<PaletteEntry> chart);
    // The index of the nearest entry other than `avoid` (-1: none avoided).
    int nearest(const PaletteEntry &colour, int avoid = -1);

  private:
    std::vector<PaletteEntry> chart_;
    std::vector<Lab> labs_;
    // By colour: its nearest entry and the nearest of the others.
    std::unordered_map<std::uint32_t, std::pair<int, int>> found_;
};
