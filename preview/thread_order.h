// Below the layout: its summary, the colours in the order they are first
// stitched, and beside them every stop of the machine in order, to thread
// and stitch by.
#pragma once

#include <cstdint>

#include "preview/layout_drawing.h"
#include "preview/stitch_plan.h"
#include "preview/svg_text.h"

namespace preview {

void draw_swatch(SvgOut &svg, std::int64_t x, std::int64_t y, const PaletteEntry &e);
// The panel with its top left corner at x, y (picture units); `hoops` is
// how many files the run wrote.
bool draw_panel(SvgOut &svg, InputStream &in, const HoopFile &hoop, int hoops,
                const PaletteEntry *palette, std::uint32_t stitches, const Summary &s,
                const HoopField &field, std::int64_t x, std::int64_t y);
std::int64_t panel_height(const Summary &s);

} // namespace preview
