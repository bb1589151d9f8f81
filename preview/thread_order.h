// Below the layout: its summary, the colours in the order they are first
// stitched, and beside them every stop of the machine in order, to thread
// and stitch by.
#pragma once

#include <cstdint>

#include "design/text.h"
#include "preview/layout_drawing.h"
#include "preview/stitch_plan.h"
#include "preview/svg_text.h"

namespace preview {

// The rates the sewing time is estimated at, stated on the sheet: a home
// machine's stitches a minute, and a minute for each thread change.
constexpr int stitches_per_minute = 600;
constexpr int minutes_per_change = 1;
struct SewingTime {
    std::uint64_t minutes;
};
SewingTime sewing_time(std::uint64_t stitches, std::uint64_t changes);
// "8,412": digits in groups of three, as the sheet writes counts.
// A length as a person reads it: "45 mm", "1.3 m".
std::string length_text(double units);

void draw_swatch(SvgOut &svg, std::int64_t x, std::int64_t y, const PaletteEntry &e);
// The panel with its top left corner at x, y (picture units); `hoops` is
// how many files the run wrote, `spools` every thread of the run.
bool draw_panel(SvgOut &svg, InputStream &in, const HoopFile &hoop, int hoops,
                const std::vector<Spool> &spools, const PaletteEntry *palette,
                std::uint32_t stitches, const Summary &s, const HoopField &field,
                const std::vector<std::string> &notes, std::int64_t x, std::int64_t y);
// The heading's lines: its parts, as many on a line as fit the panel, so
// that no part runs off the sheet whatever the hoop and its numbers.
std::vector<std::string> heading_lines(const HoopFile &hoop, int hoops, std::uint32_t stitches,
                                       const Summary &s);
// `notes`: what is said of the hooping under the hoop's line, each wrapped;
// `heading`: the heading's lines.
std::int64_t panel_height(const Summary &s, const std::vector<Spool> &spools,
                          const std::vector<std::string> &notes, std::size_t heading);

} // namespace preview
